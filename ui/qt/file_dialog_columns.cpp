#include "file_dialog_columns.h"

#include <algorithm>

#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace {

// The columns of QFileSystemModel.
constexpr int kNameColumn = 0;

// Room the name keeps beside the other columns, in Chinese characters.
constexpr int kNameCharacters = 16;

// Widens the dialog by what the columns lack, never beyond its screen.
void Widen(QFileDialog& dialog, const QTreeView& details)
{
    const QHeaderView& header = *details.header();
    int iOthers = 0;
    for (int i = 0; i < header.count(); ++i)
        if (i != kNameColumn && !header.isSectionHidden(i))
            iOthers += header.sectionSize(i);
    const int iName = details.fontMetrics().horizontalAdvance(QChar(u'文')) * kNameCharacters;
    const int iLacking = iOthers + iName - details.viewport()->width();
    if (iLacking <= 0)
        return;
    int iWidth = dialog.width() + iLacking;
    if (const QScreen* screen = dialog.screen())
        iWidth = std::min(iWidth, screen->availableGeometry().width());
    if (iWidth > dialog.width())
        dialog.resize(iWidth, dialog.height());
}

}  // namespace

void FitFileListColumns(QFileDialog& dialog)
{
    auto* details = dialog.findChild<QTreeView*>();
    if (!details)
        return;
    QHeaderView* header = details->header();
    // Qt measures size, type and date by English samples ("128.88 GB"),
    // shorter than the Chinese ones, and cuts them.
    header->setStretchLastSection(false);
    for (int i = 0; i < header->count(); ++i)
        header->setSectionResizeMode(i, i == kNameColumn ? QHeaderView::Stretch
                                                         : QHeaderView::ResizeToContents);
    details->setTextElideMode(Qt::ElideMiddle);
    // The columns take their widths as Qt reads a folder, in the background.
    QObject::connect(header, &QHeaderView::sectionResized, &dialog,
                     [&dialog, details](int iSection) {
                         if (iSection != kNameColumn)
                             Widen(dialog, *details);
                     });
}
