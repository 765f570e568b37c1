#pragma once

#include <QString>

#include "frmsplit_form.h"

class QWidget;

using form::MessageIcon;

// Everything modal the window asks of the user. The window receives one of
// these, so tests can answer in place of a person.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Shows the file-open dialog with a filter list of the form
    // "description|pattern|description|pattern"; strNearFile is the file the
    // box names, where the dialog may open before the user has picked one.
    // Returns the chosen file's full path, or an empty text when the user
    // chose nothing.
    virtual QString OpenFile(QWidget& owner, const QString& strFilterList,
                             const QString& strNearFile) = 0;

    // A modal box with the prompt, the title, the icon and one OK button.
    virtual void ShowMessage(QWidget& owner, const QString& strPrompt, const QString& strTitle,
                             MessageIcon icon) = 0;
};
