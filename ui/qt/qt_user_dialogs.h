#pragma once

#include <QPointer>

#include "user_dialogs.h"

class QFileDialog;

// The real dialogs: the one place that shows a QFileDialog or a QMessageBox.
class QtUserDialogs final : public UserDialogs {
public:
    QString OpenFile(QWidget& owner, const QString& strFilterList,
                     const QString& strNearFile) override;
    void ShowMessage(QWidget& owner, const QString& strPrompt, const QString& strTitle,
                     MessageIcon icon) override;

private:
    // Created on first use as a child of the window and kept.
    QPointer<QFileDialog> m_dlgOpen;
};
