#include "form_layout.h"

#include <algorithm>

#include "twips.h"

namespace form {

namespace {

// The room the table leaves: after the longest label, right of and below a
// frame's controls, between the frames, and in the window beyond them.
constexpr int kLabelLeft = 120;
constexpr int kBoxLeft = 1080;
constexpr int kAfterLabel = 60;
constexpr int kFrameMargin = 120;
constexpr int kBetweenFrames = 105;
constexpr int kWindowRight = 1620;
constexpr int kWindowBelow = 135;

constexpr Control kFrames[] = {Control::fraSplit, Control::fraAssemble};

}  // namespace

Rect FormLayout::InWindow(Control id) const
{
    Rect rect = (*this)[id];
    const Control container = Row(id).container;
    if (container != id) {
        rect.iLeft += (*this)[container].iLeft;
        rect.iTop += (*this)[container].iTop;
    }
    return rect;
}

FormLayout LayOut(const LayoutMetrics& metrics, int iLeastCharacterPixels)
{
    const twips::Scale s(std::max(metrics.CharacterWidth(), iLeastCharacterPixels));
    FormLayout layout{};
    auto rect = [&](Control id) -> Rect& { return layout.rects[static_cast<std::size_t>(id)]; };

    // The four boxes stand in one column, right of the longest label; what
    // stands right of them or below them moves with them.
    int iColumn = s(kBoxLeft);
    for (const ControlRow& row : Controls())
        if (row.kind == Kind::Label)
            iColumn = std::max(iColumn, s(kLabelLeft) + metrics.LabelSize(row.id).iWidth + s(kAfterLabel));
    const int dx = iColumn - s(kBoxLeft);

    int iFrameWidth = 0;
    for (Control frame : kFrames) {
        // The first row, a label and its box, stands below the frame's caption.
        int iFirstRow = Row(frame).rect.iHeight;
        for (const ControlRow& row : Controls())
            if (row.container == frame && row.kind == Kind::Label)
                iFirstRow = std::min(iFirstRow, row.rect.iTop);
        const int dy = std::max(0, metrics.ContentTop(frame) - s(iFirstRow));
        const TwipsRect& drawn = Row(frame).rect;
        int iWidth = s(drawn.iWidth), iHeight = s(drawn.iHeight);
        for (const ControlRow& row : Controls()) {
            if (row.container != frame || row.id == frame)
                continue;
            const TwipsRect& t = row.rect;
            Rect& r = rect(row.id);
            switch (row.kind) {
            case Kind::Label: {
                const Rect size = metrics.LabelSize(row.id);
                r = {s(kLabelLeft), s(t.iTop) + dy, size.iWidth, size.iHeight};
                break;
            }
            case Kind::Box:
                r = {s(t.iLeft) + dx, s(t.iTop) + dy, s(t.iWidth), std::max(s(t.iHeight), metrics.BoxLeastHeight())};
                break;
            case Kind::Button:
                r = {s(t.iLeft) + dx, s(t.iTop) + dy,
                     std::max(s(t.iWidth), metrics.ButtonCaptionWidth(row.id)), s(t.iHeight)};
                break;
            default:
                r = {s(t.iLeft) + dx, s(t.iTop) + dy, s(t.iWidth), s(t.iHeight)};
                break;
            }
            iWidth = std::max(iWidth, r.Right() + s(kFrameMargin));
            iHeight = std::max(iHeight, r.Bottom() + s(kFrameMargin));
        }
        // A label's text on the line of its box's, however tall each is.
        for (const ControlRow& row : Controls())
            if (row.container == frame && row.kind == Kind::Box) {
                const Rect& box = rect(row.id);
                Rect& label = rect(LabelOf(row.id));
                label.iTop = box.iTop + (box.iHeight - label.iHeight) / 2;
            }
        rect(frame) = {0, 0, iWidth, iHeight};
        iFrameWidth = std::max(iFrameWidth, iWidth);
    }

    // Both frames as wide as the wider one, the second below the first.
    Rect& split = rect(Control::fraSplit);
    Rect& assemble = rect(Control::fraAssemble);
    split = {s(Row(Control::fraSplit).rect.iLeft), s(Row(Control::fraSplit).rect.iTop), iFrameWidth,
             split.iHeight};
    assemble = {s(Row(Control::fraAssemble).rect.iLeft),
                std::max(s(Row(Control::fraAssemble).rect.iTop), split.Bottom() + s(kBetweenFrames)),
                iFrameWidth, assemble.iHeight};
    layout.iClientWidth = std::max(s(kWindowWidth), assemble.Right() + s(kWindowRight));
    layout.iClientHeight = std::max(s(kWindowHeight), assemble.Bottom() + s(kWindowBelow));
    return layout;
}

}  // namespace form
