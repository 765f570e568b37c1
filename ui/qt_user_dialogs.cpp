#include "qt_user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "name_filters.h"

QString QtUserDialogs::OpenFile(QWidget& owner, const QString& strFilterList)
{
    if (!m_dlgOpen) {
        m_dlgOpen = new QFileDialog(&owner);
        m_dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
        m_dlgOpen->setFileMode(QFileDialog::ExistingFile);
        // Show each description as written, without Qt's pattern suffix.
        m_dlgOpen->setOption(QFileDialog::HideNameFilterDetails);
    }
    m_dlgOpen->setNameFilters(QtNameFilters(strFilterList));
    if (m_dlgOpen->exec() != QDialog::Accepted)
        return {};
    return m_dlgOpen->selectedFiles().value(0);
}

void QtUserDialogs::ShowMessage(QWidget& owner, const QString& strPrompt, const QString& strTitle,
                                MessageIcon icon)
{
    const auto qtIcon = icon == MessageIcon::Information ? QMessageBox::Information
                                                         : QMessageBox::Critical;
    QMessageBox box(qtIcon, strTitle, strPrompt, QMessageBox::Ok, &owner);
    box.exec();
}
