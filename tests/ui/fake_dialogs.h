#pragma once

#include <vector>

#include <QStringList>

#include "user_dialogs.h"

// Answers the window's dialogs in place of a person and records every call.
class FakeDialogs final : public UserDialogs {
public:
    struct Message {
        QString strPrompt;
        QString strTitle;
        MessageIcon icon;
    };

    QStringList filterLists;     // one per file dialog shown
    QStringList nearFiles;       // the file each one was to open beside
    QStringList answers;         // the chosen files, in order; then cancel
    std::vector<Message> messages;

    QString OpenFile(QWidget&, const QString& strFilterList, const QString& strNearFile) override
    {
        filterLists << strFilterList;
        nearFiles << strNearFile;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    void ShowMessage(QWidget&, const QString& strPrompt, const QString& strTitle,
                     MessageIcon icon) override
    {
        messages.push_back({strPrompt, strTitle, icon});
    }
};
