#pragma once

#include <QIdentityProxyModel>

// Shows the file dialog's sizes and dates in the application's locale.
// Qt's file model formats them in the system's locale, so a window that
// speaks Chinese on an English system would list "30 bytes" and English
// dates; this proxy formats them again and passes everything else on.
class FileListFormats final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override;
};
