#include "qt_user_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyleOptionTitleBar>

#include "file_dialog_columns.h"
#include "file_list_formats.h"
#include "name_filters.h"

namespace {

// The width a window needs for its whole title beside the title bar's
// buttons. Window managers draw their own title bars, so this takes the
// style's room for the window icon and all three buttons (some managers
// draw them whatever the window asks for) and the title in a bold title font.
int TitleBarWidth(const QWidget& window)
{
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    bar.subControls = QStyle::SC_All;
    QStyle* style = window.style();
    const int iHeight = style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window);
    bar.rect = QRect(0, 0, 1000, iHeight);
    const int iButtons =
        bar.rect.width() -
        style->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, &window).width();

    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    // A title bar's height again, as the margins a title gets before it is cut.
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + iButtons + iHeight;
}

}  // namespace

QtUserDialogs::QtUserDialogs() : QtUserDialogs(QCoreApplication::applicationDirPath()) {}

QtUserDialogs::QtUserDialogs(QString strProgramDir) : m_strProgramDir(std::move(strProgramDir)) {}

QString QtUserDialogs::OpenFile(QWidget& owner, const QString& strFilterList,
                               const QString& strNearFile)
{
    if (!m_dlgOpen) {
        m_dlgOpen = new QFileDialog(&owner);
        m_dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
        m_dlgOpen->setFileMode(QFileDialog::ExistingFile);
        // Show each description as written, without Qt's pattern suffix.
        m_dlgOpen->setOption(QFileDialog::HideNameFilterDetails);
        m_dlgOpen->setProxyModel(new FileListFormats(m_dlgOpen));
        FitFileListColumns(*m_dlgOpen);
    }
    m_dlgOpen->setNameFilters(QtNameFilters(strFilterList));
    m_dlgOpen->setDirectory(StartFolder(strNearFile));
    const bool bChosen = m_dlgOpen->exec() == QDialog::Accepted;
    // Enter pressed while the file name's completion list is up accepts the
    // dialog but leaves the list on screen, where it eats the next click.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (!bChosen)
        return QString();
    const QString strChosen = m_dlgOpen->selectedFiles().value(0);
    m_strLastFolder = QFileInfo(strChosen).absolutePath();
    return strChosen;
}

QString QtUserDialogs::StartFolder(const QString& strNearFile) const
{
    if (!m_strLastFolder.isEmpty() && QFileInfo(m_strLastFolder).isDir())
        return m_strLastFolder;
    if (!strNearFile.isEmpty()) {
        const QFileInfo folder(QFileInfo(strNearFile).absolutePath());
        const QString strOwn = QFileInfo(m_strProgramDir).canonicalFilePath();
        if (folder.isDir() && (strOwn.isEmpty() || folder.canonicalFilePath() != strOwn))
            return folder.absoluteFilePath();
    }
    return QDir::homePath();
}

void QtUserDialogs::ShowMessage(QWidget& owner, const QString& strPrompt, const QString& strTitle,
                                MessageIcon icon)
{
    const auto qtIcon = icon == MessageIcon::Information ? QMessageBox::Information
                                                         : QMessageBox::Critical;
    QMessageBox box(qtIcon, strTitle, strPrompt, QMessageBox::Ok, &owner);
    // A box sizes itself to its prompt, so a short one would cut the title.
    // It fixes its own size when shown; a row as wide as the title bar needs
    // is what makes it take that width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(TitleBarWidth(box), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}
