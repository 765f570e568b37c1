#pragma once

#include <array>

#include "control_table.h"

// Where the controls go in pixels: the drawn table scaled to the default
// font, then moved and widened where a caption in that font needs the room,
// boxes made as high as a line of it needs, and each label centred on the
// height of its box.
namespace form {

struct Rect {
    int iLeft, iTop, iWidth, iHeight;

    int Right() const { return iLeft + iWidth; }
    int Bottom() const { return iTop + iHeight; }
    bool operator==(const Rect&) const = default;
};

// What the toolkit measures in its own font and look.
class LayoutMetrics {
public:
    virtual ~LayoutMetrics() = default;

    // The width of a Chinese character in the default font.
    virtual int CharacterWidth() const = 0;
    // The width and height a label takes for its caption.
    virtual Rect LabelSize(Control label) const = 0;
    // The width a button needs to show its whole caption.
    virtual int ButtonCaptionWidth(Control button) const = 0;
    // How far below a frame's top edge its caption leaves room for controls.
    virtual int ContentTop(Control frame) const = 0;
    // The height a one-line box needs: a line of the font and its borders.
    virtual int BoxLeastHeight() const = 0;
};

struct FormLayout {
    std::array<Rect, kControlCount> rects;  // in their containers, as the table's
    int iClientWidth;
    int iClientHeight;

    const Rect& operator[](Control id) const { return rects[static_cast<std::size_t>(id)]; }
    // In the window's client area, for toolkits whose controls all stand in it.
    Rect InWindow(Control id) const;
};

// iLeastCharacterPixels is the character width the table is never scaled
// below: 12 at 96 dpi, more at a higher one.
FormLayout LayOut(const LayoutMetrics& metrics, int iLeastCharacterPixels = 12);

}  // namespace form
