#pragma once

#include <string>
#include <string_view>

#include "control_table.h"

// What the window does, whatever toolkit draws it: the defaults at start-up
// and the four buttons' handlers. Each reads the boxes, makes one call and
// shows one box, through the toolkit's FormView.
namespace form {

enum class MessageIcon { Information, Error };

class FormView {
public:
    virtual ~FormView() = default;

    virtual std::u16string Text(Control box) const = 0;
    virtual void SetText(Control box, std::u16string_view strText) = 0;

    // The file-open dialog with a filter list "description|pattern|...",
    // opened beside strNearFile; the chosen file's full path, or an empty
    // text when the user chose nothing.
    virtual std::u16string OpenFile(std::u16string_view strFilterList,
                                    std::u16string_view strNearFile) = 0;

    // A modal box with the prompt, the title, the icon and one OK button.
    virtual void ShowMessage(std::u16string_view strPrompt, std::u16string_view strTitle,
                             MessageIcon icon) = 0;
};

// Fills the three path boxes with the sample's files in strProgramDir, the
// folder as the system reports it, joined with chSeparator.
void Form_Load(FormView& view, std::u16string_view strProgramDir, char16_t chSeparator);

void cmdOpen_Click(FormView& view);
void cmdSelect_Click(FormView& view);
void cmdSplit_Click(FormView& view);
void cmdAssemble_Click(FormView& view);

}  // namespace form
