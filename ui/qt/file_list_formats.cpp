/*
 * Formats sizes and dates from the file model's raw values with the default QLocale; every other
 * request goes to the base proxy unchanged.
 */
#include "file_list_formats.h"

#include <QFileSystemModel>
#include <QLocale>

namespace {

// The columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

}  // namespace

QVariant FileListFormats::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole ||
        (index.column() != kSizeColumn && index.column() != kDateColumn))
        return QIdentityProxyModel::data(index, role);

    // The file model accepts only its own indexes, so the proxy's index is mapped back first.
    const QModelIndex source = mapToSource(index);
    if (index.column() == kSizeColumn)  // a folder shows no size, as in Qt's own list
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
    return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
}
