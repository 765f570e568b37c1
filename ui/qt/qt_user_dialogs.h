#pragma once

#include <QPointer>
#include <QString>

#include "user_dialogs.h"

class QFileDialog;

// The real dialogs: the one place that shows a QFileDialog or a QMessageBox.
class QtUserDialogs final : public UserDialogs {
public:
    QtUserDialogs();  // the program's own folder is the running program's
    explicit QtUserDialogs(QString strProgramDir);

    QString OpenFile(QWidget& owner, const QString& strFilterList,
                     const QString& strNearFile) override;
    void ShowMessage(QWidget& owner, const QString& strPrompt, const QString& strTitle,
                     MessageIcon icon) override;

private:
    // Where the user last picked a file, with either button, as a system's
    // own dialog remembers it; until then beside the box's file, unless that
    // is the program's own folder, which holds nothing of the user's; else
    // the home folder.
    QString StartFolder(const QString& strNearFile) const;

    QString m_strProgramDir;
    QString m_strLastFolder;  // empty until a file is picked
    // Created on first use as a child of the window and kept.
    QPointer<QFileDialog> m_dlgOpen;
};
