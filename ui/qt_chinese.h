#pragma once

class QCoreApplication;

// Installs Qt's own Simplified Chinese texts (buttons, file dialog) into app.
// False when the translation is not installed on this system.
bool InstallQtChineseTexts(QCoreApplication& app);
