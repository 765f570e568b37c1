#include "qt_user_dialogs.h"

#include <QApplication>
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
    const bool bChosen = m_dlgOpen->exec() == QDialog::Accepted;
    // Enter pressed while the file name's completion list is up accepts the
    // dialog but leaves the list on screen, where it eats the next click.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    return bChosen ? m_dlgOpen->selectedFiles().value(0) : QString();
}

void QtUserDialogs::ShowMessage(QWidget& owner, const QString& strPrompt, const QString& strTitle,
                                MessageIcon icon)
{
    const auto qtIcon = icon == MessageIcon::Information ? QMessageBox::Information
                                                         : QMessageBox::Critical;
    QMessageBox box(qtIcon, strTitle, strPrompt, QMessageBox::Ok, &owner);
    box.exec();
}
