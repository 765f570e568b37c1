#pragma once

class QLineEdit;

// A path box that loses the focus shows the end of its path, where the
// file's name is, whatever part of it the user last looked at.
void ShowEndOnFocusOut(QLineEdit& box);
