// The shared layout rules, measured in the window's font and style.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include "form_layout.h"
#include "frmsplit.h"

namespace {

class QtMetrics final : public form::LayoutMetrics {
public:
    explicit QtMetrics(const frmSplit& window, const std::array<QWidget*, form::kControlCount>& controls)
        : m_window(window), m_controls(controls)
    {
    }

    int CharacterWidth() const override { return m_window.fontMetrics().horizontalAdvance(QChar(u'文')); }

    form::Rect LabelSize(form::Control label) const override
    {
        const QSize size = Get(label)->sizeHint();
        return {0, 0, size.width(), size.height()};
    }

    // The caption with the style's margins, without the least width the
    // style gives any button.
    int ButtonCaptionWidth(form::Control id) const override
    {
        const auto& button = static_cast<const QPushButton&>(*Get(id));
        QStyleOptionButton option;
        option.initFrom(&button);
        const QStyle* style = button.style();
        // The frame is counted on both sides: a 60 pixel caption with margin 8 and frame 2 gives
        // 60 + 8 + 2 * 2 = 72.
        return button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width() +
               style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    }

    // A group box takes its contents margins from the style's SC_GroupBoxContents, so this follows
    // WindowStyle::subControlRect.
    int ContentTop(form::Control frame) const override { return Get(frame)->contentsRect().top(); }

    // The line, the margin a line edit keeps above and below it, and the frame.
    int BoxLeastHeight() const override
    {
        const QWidget* box = Get(form::Control::txtFileName);
        QStyleOptionFrame option;
        option.initFrom(box);
        return box->fontMetrics().height() + 2 +
               2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    }

private:
    const QWidget* Get(form::Control id) const { return m_controls[static_cast<std::size_t>(id)]; }

    const frmSplit& m_window;
    const std::array<QWidget*, form::kControlCount>& m_controls;
};

}  // namespace

void frmSplit::LayOut()
{
    const form::FormLayout layout = form::LayOut(QtMetrics(*this, m_controls));
    for (const form::ControlRow& row : form::Controls()) {
        const form::Rect& r = layout[row.id];
        // Geometry is relative to the parent widget, so a control inside a frame is placed from
        // that frame's corner.
        Widget(row.id)->setGeometry(r.iLeft, r.iTop, r.iWidth, r.iHeight);
    }
    // Positions are computed once, so the window is kept from being resized.
    setFixedSize(layout.iClientWidth, layout.iClientHeight);
}
