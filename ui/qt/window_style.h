#pragma once

#include <QProxyStyle>

// The window's look: the application's style, with two changes to make the
// layout read as it was drawn.
// - A group frame draws its caption on its top border line, the line broken
//   behind the caption, so the controls of the first row sit below both.
//   Qt's default style puts the caption above the frame and the line lower
//   down, where it would run through that row.
// - A read-only text box is filled with the window's colour instead of the
//   colour of a box that takes typing.
// Colours come from the palette and the caption's font is the frame's own.
class WindowStyle final : public QProxyStyle {
public:
    // The look of the application's style, in a style object of its own.
    WindowStyle();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};
