/*
 * Keeps the window's controls in one constexpr table and answers lookups on it. Row indexes the
 * table directly with the Control value, which works because a static_assert ties the row order to
 * the enum. The tab order is worked out from the same rows at compile time, so the spans handed
 * out refer to static data and stay valid for the whole run. The two caption functions use no
 * table and only look for the first '&' in the text given.
 */
#include "control_table.h"

#include <algorithm>
#include <array>
#include <string>

#include "frmsplit_texts.h"

namespace form {

namespace {

using enum Control;
using enum Kind;

// The labels are 180 twips a character: their captions in the font the
// table was drawn for.
constexpr std::array<ControlRow, kControlCount> kControls = {{
    {fraSplit, Frame, "fraSplit", texts::kSplitFrame, fraSplit, {120, 120, 5175, 1815}, 0, false},
    {Label1_0, Label, "Label1_0", texts::kFileNameLabel, fraSplit, {120, 240, 720, 180}, 4, false},
    {txtFileName, Box, "txtFileName", {}, fraSplit, {1080, 240, 2535, 285}, 3, true},
    {cmdOpen, Button, "cmdOpen", texts::kOpenButton, fraSplit, {3840, 195, 1095, 375}, 12, false},
    {Label1_1, Label, "Label1_1", texts::kPieceSizeLabel, fraSplit, {120, 720, 900, 180}, 5, false},
    {txtFileLength, Box, "txtFileLength", texts::kDefaultPieceSize, fraSplit, {1080, 720, 1215, 285}, 1, false},
    {cmdSplit, Button, "cmdSplit", texts::kSplitButton, fraSplit, {1440, 1200, 1455, 495}, 2, false},
    {fraAssemble, Frame, "fraAssemble", texts::kAssembleFrame, fraAssemble, {120, 2040, 5175, 1695}, 6, false},
    {Label1_3, Label, "Label1_3", texts::kTemplateLabel, fraAssemble, {120, 240, 900, 180}, 9, false},
    {txtTemplateName, Box, "txtTemplateName", {}, fraAssemble, {1080, 240, 2415, 285}, 7, true},
    {cmdSelect, Button, "cmdSelect", texts::kSelectButton, fraAssemble, {3960, 195, 1095, 375}, 13, false},
    {Label1_2, Label, "Label1_2", texts::kOutputLabel, fraAssemble, {120, 720, 900, 180}, 11, false},
    {txtOutputFile, Box, "txtOutputFile", {}, fraAssemble, {1080, 720, 3735, 285}, 10, false},
    {cmdAssemble, Button, "cmdAssemble", texts::kAssembleButton, fraAssemble, {1440, 1080, 1335, 495}, 8, false},
}};

// Row does no search and no range check, so a row out of place would hand back another control's
// data. This stops the build instead.
static_assert([] {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (static_cast<std::size_t>(kControls[i].id) != i)
            return false;
    return true;
}(), "the table is in the order of the Control values");

// Frames and labels take no focus, so they drop out of the tab indices.
constexpr std::array<Control, 8> kTabOrder = [] {
    // A copy is sorted because kControls has to keep the enum order. The indices are distinct, so
    // the unstable sort still gives one fixed result: txtFileLength (1), cmdSplit (2), txtFileName
    // (3) and so on up to cmdSelect (13).
    std::array<ControlRow, kControlCount> sorted = kControls;
    std::sort(sorted.begin(), sorted.end(),
              [](const ControlRow& a, const ControlRow& b) { return a.iTabIndex < b.iTabIndex; });
    std::array<Control, 8> order{};
    // A ninth box or button would write past the array, which fails the build in a constant
    // expression. One fewer would leave a trailing fraSplit, the value 0.
    std::size_t n = 0;
    for (const ControlRow& row : sorted)
        if (row.kind == Box || row.kind == Button)
            order[n++] = row.id;
    return order;
}();

}  // namespace

std::span<const ControlRow> Controls() { return kControls; }

const ControlRow& Row(Control id) { return kControls[static_cast<std::size_t>(id)]; }

// Matches on the container and an equal iTop, so moving a label or its box vertically in the table
// breaks the pairing. txtFileLength at 720 in fraSplit finds Label1_1, also at 720. Without a
// match the box itself comes back.
Control LabelOf(Control box)
{
    const ControlRow& row = Row(box);
    for (const ControlRow& label : kControls)
        if (label.kind == Label && label.container == row.container && label.rect.iTop == row.rect.iTop)
            return label.id;
    return box;
}

std::span<const Control> TabOrder() { return kTabOrder; }

char16_t AccessKey(std::u16string_view caption)
{
    const std::size_t i = caption.find(u'&');
    // An '&' at the very end has no character behind it and counts as no access key.
    return i == std::u16string_view::npos || i + 1 == caption.size() ? u'\0' : caption[i + 1];
}

std::u16string ShownCaption(std::u16string_view caption)
{
    std::u16string shown(caption);
    if (const std::size_t i = shown.find(u'&'); i != std::u16string::npos)
        shown.erase(i, 1);
    return shown;
}

}  // namespace form
