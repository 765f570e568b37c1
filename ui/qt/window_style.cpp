/*
 * Draws plain group boxes as an etched border with the caption set into its top line, and gives
 * read-only line edits the window's background; other drawing goes to the base style.
 * subControlRect holds the group box geometry: Qt asks it where the contents start, and
 * drawComplexControl asks it where to paint, so layout and drawing agree. PlainFrame makes the
 * same choice for both, which keeps a frame from being measured one way and drawn another.
 */
#include "window_style.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

namespace {

// The caption starts this far in from the frame's left edge, with a little
// room on each side where the border line stops.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionPadding = 2;

// Checkable and flat frames keep the application's style.
const QStyleOptionGroupBox* PlainFrame(QStyle::ComplexControl control,
                                       const QStyleOptionComplex* option)
{
    if (control != QStyle::CC_GroupBox)
        return nullptr;
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box || (box->subControls & QStyle::SC_GroupBoxCheckBox) ||
        (box->features & QStyleOptionFrame::Flat))
        return nullptr;
    return box;
}

// What an etched border of these line widths takes up on each side.
int BorderWidth(const QStyleOptionGroupBox& box)
{
    return 2 * box.lineWidth + box.midLineWidth;
}

}  // namespace

// The proxy takes ownership of its base style, so it gets a new instance by name and not the
// application's own object.
WindowStyle::WindowStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

QRect WindowStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl subControl, const QWidget* widget) const
{
    const QStyleOptionGroupBox* box = PlainFrame(control, option);
    if (!box)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const QSize text = box->text.isEmpty()
                           ? QSize(0, 0)
                           : box->fontMetrics.size(Qt::TextShowMnemonic, box->text);
    // A text 60 wide gives a caption 64 wide, starting 6 in from the left; visualRect mirrors it
    // for right-to-left layouts.
    const QRect caption =
        box->text.isEmpty()
            ? QRect()
            : visualRect(box->direction, box->rect,
                         QRect(box->rect.left() + kCaptionIndent, box->rect.top(),
                               text.width() + 2 * kCaptionPadding, text.height()));
    // The top line runs through the middle of the caption.
    QRect frame = box->rect;
    // A text 17 high lowers the line by 8; without a caption the height is 0 and the border fills
    // the whole rectangle.
    frame.setTop(box->rect.top() + text.height() / 2);

    switch (subControl) {
    case SC_GroupBoxLabel:
        return caption;
    case SC_GroupBoxFrame:
        return frame;
    case SC_GroupBoxContents: {
        const int iBorder = BorderWidth(*box);
        QRect inside = frame.adjusted(iBorder, iBorder, -iBorder, -iBorder);
        // The contents must clear both border and caption. With a top of 0, a caption 17 high and
        // a border of 2, the border ends at 8 + 2 = 10 but the caption's bottom() is 16, so the
        // contents start at 17.
        if (!caption.isEmpty())
            inside.setTop(std::max(inside.top(), caption.bottom() + 1));
        return inside;
    }
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

void WindowStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const
{
    const QStyleOptionGroupBox* box = PlainFrame(control, option);
    if (!box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }

    const QRect caption = subControlRect(control, box, SC_GroupBoxLabel, widget);
    if (box->subControls & SC_GroupBoxFrame) {
        painter->save();
        // Cutting the caption out of the clip leaves the gap in the top line, so no background has
        // to be painted behind the text. The save and restore around it keep the clip from
        // reaching the caption drawn next.
        painter->setClipRegion(QRegion(box->rect).subtracted(QRegion(caption)));
        qDrawShadeRect(painter, subControlRect(control, box, SC_GroupBoxFrame, widget),
                       box->palette, true, box->lineWidth, box->midLineWidth);
        painter->restore();
    }
    if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
        int iFlags = Qt::AlignCenter | Qt::TextShowMnemonic;
        // The mnemonic's underline is hidden while the style asks for none; the '&' itself is not
        // shown in either case.
        if (!styleHint(SH_UnderlineShortcut, box, widget))
            iFlags |= Qt::TextHideMnemonic;
        drawItemText(painter, caption, iFlags, box->palette, box->state & State_Enabled, box->text,
                     QPalette::WindowText);
    }
}

void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_PanelLineEdit && frame && (frame->state & State_ReadOnly)) {
        // The option belongs to the caller and is const, so the changed palette goes into a copy.
        QStyleOptionFrame readOnly = *frame;
        readOnly.palette.setBrush(QPalette::Base, frame->palette.window());
        QProxyStyle::drawPrimitive(element, &readOnly, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
