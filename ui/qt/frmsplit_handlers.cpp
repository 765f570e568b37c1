// The shared handlers' view of the Qt window: the boxes' texts, the file
// dialog and the message boxes.
#include <QLineEdit>

#include "frmsplit.h"
#include "qt_text.h"
#include "user_dialogs.h"

std::u16string frmSplit::Text(form::Control box) const
{
    return static_cast<const QLineEdit*>(Widget(box))->text().toStdU16String();
}

void frmSplit::SetText(form::Control box, std::u16string_view strText)
{
    // setText leaves the cursor at the end, so the box shows the file's name.
    static_cast<QLineEdit*>(Widget(box))->setText(ToQString(strText));
}

std::u16string frmSplit::OpenFile(std::u16string_view strFilterList, std::u16string_view strNearFile)
{
    return m_dialogs.OpenFile(*this, ToQString(strFilterList), ToQString(strNearFile))
        .toStdU16String();
}

void frmSplit::ShowMessage(std::u16string_view strPrompt, std::u16string_view strTitle,
                           form::MessageIcon icon)
{
    m_dialogs.ShowMessage(*this, ToQString(strPrompt), ToQString(strTitle), icon);
}
