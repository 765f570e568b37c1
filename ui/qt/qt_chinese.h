#pragma once

class QCoreApplication;

// Makes Qt's own widgets (buttons, the file dialog) speak Simplified Chinese
// whatever the system's language: Qt's translation, the few texts it lacks,
// and Chinese formats for numbers, sizes and dates.
// False when Qt's translation is not installed on this system.
bool InstallQtChinese(QCoreApplication& app);
