#pragma once

#include <span>
#include <string_view>

// The window's controls as they were drawn: what each is, where it stands
// in twips inside its container, its caption and its place in the tab order.
// Both toolkits create their controls from this table.
namespace form {

enum class Control {
    fraSplit, Label1_0, txtFileName, cmdOpen, Label1_1, txtFileLength, cmdSplit,
    fraAssemble, Label1_3, txtTemplateName, cmdSelect, Label1_2, txtOutputFile, cmdAssemble,
};
inline constexpr int kControlCount = 14;

enum class Kind { Frame, Label, Box, Button };

struct TwipsRect {
    int iLeft, iTop, iWidth, iHeight;
};

struct ControlRow {
    Control id;
    Kind kind;
    std::string_view name;          // the object name tests find it by
    std::u16string_view caption;    // an '&' marks the access key
    Control container;              // a frame is its own container: the window's
    TwipsRect rect;                 // from the container's top-left corner
    int iTabIndex;
    bool bReadOnly;                 // boxes filled by the program and the browse buttons
};

// Every control, frames before what they hold.
std::span<const ControlRow> Controls();
const ControlRow& Row(Control id);

// The label that stands at the top of a box, beside it.
Control LabelOf(Control box);

// The controls that take the focus, in the order Tab visits them.
std::span<const Control> TabOrder();

// The character behind the '&' of a caption, or 0 when it has none.
char16_t AccessKey(std::u16string_view caption);

// The caption as shown, without the '&'.
std::u16string ShownCaption(std::u16string_view caption);

// The client area as drawn.
inline constexpr int kWindowWidth = 6915;
inline constexpr int kWindowHeight = 3870;

}  // namespace form
