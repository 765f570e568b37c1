#pragma once

class QFileDialog;

// Makes the details list of Qt's own file dialog show every column whole at
// any font: size, type and date as wide as their texts, the name in what is
// left, shortened in its middle so a piece's number stays in view, and the
// dialog widened, within the screen, when what is left would be too narrow.
// A desktop's own dialog has no such list and is left alone.
void FitFileListColumns(QFileDialog& dialog);
