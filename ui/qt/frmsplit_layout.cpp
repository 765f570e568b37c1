// Where the controls go: the drawn table in twips, scaled to the default
// font, then moved and widened where a caption in that font needs the room.
#include <algorithm>
#include <utility>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "frmsplit.h"
#include "twips.h"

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

// One frame and its controls, where the table draws them in twips. Each
// label stands at the top of the box beside it.
struct FramePlan {
    QGroupBox* frame;
    QRect rect;
    struct Row {
        QLabel* label;
        QLineEdit* box;
        QRect rect;
    } rows[2];
    QPushButton* browse;
    QRect browseRect;
    QPushButton* start;
    QRect startRect;
};

// The width a push button needs for its whole caption: the caption with the
// style's margins, without the least width the style gives any button.
int CaptionWidth(const QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    const QStyle* style = button.style();
    return button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width() +
           style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
}

int Right(const QWidget& widget) { return widget.x() + widget.width(); }
int Bottom(const QWidget& widget) { return widget.y() + widget.height(); }

}  // namespace

void frmSplit::LayOut()
{
    const twips::Scale s(fontMetrics().horizontalAdvance(QChar(u'文')));
    const FramePlan plans[] = {
        {fraSplit, {120, 120, 5175, 1815},
         {{Label1[0], txtFileName, {1080, 240, 2535, 285}},
          {Label1[1], txtFileLength, {1080, 720, 1215, 285}}},
         cmdOpen, {3840, 195, 1095, 375}, cmdSplit, {1440, 1200, 1455, 495}},
        {fraAssemble, {120, 2040, 5175, 1695},
         {{Label1[3], txtTemplateName, {1080, 240, 2415, 285}},
          {Label1[2], txtOutputFile, {1080, 720, 3735, 285}}},
         cmdSelect, {3960, 195, 1095, 375}, cmdAssemble, {1440, 1080, 1335, 495}},
    };

    // The four boxes stand in one column, right of the longest label; what
    // stands right of them or below them moves with them.
    int iColumn = s(kBoxLeft);
    for (QLabel* label : Label1) {
        label->adjustSize();
        iColumn = std::max(iColumn, s(kLabelLeft) + label->width() + s(kAfterLabel));
    }
    const int dx = iColumn - s(kBoxLeft);

    QSize frames[2];
    for (int i = 0; i < 2; ++i) {
        const FramePlan& plan = plans[i];
        // The first row stands below the frame's caption.
        const int dy = std::max(0, plan.frame->contentsRect().top() - s(plan.rows[0].rect.top()));
        auto place = [&](QWidget& control, const QRect& rect, int iWidth) {
            control.setGeometry(s(rect.left()) + dx, s(rect.top()) + dy, iWidth, s(rect.height()));
        };
        for (const FramePlan::Row& row : plan.rows) {
            row.label->move(s(kLabelLeft), s(row.rect.top()) + dy);
            place(*row.box, row.rect, s(row.rect.width()));
        }
        for (const auto& [button, rect] : {std::pair(plan.browse, plan.browseRect),
                                           std::pair(plan.start, plan.startRect)})
            place(*button, rect, std::max(s(rect.width()), CaptionWidth(*button)));

        QSize size(s(plan.rect.width()), s(plan.rect.height()));
        for (const QWidget* control : plan.frame->findChildren<QWidget*>()) {
            size.setWidth(std::max(size.width(), Right(*control) + s(kFrameMargin)));
            size.setHeight(std::max(size.height(), Bottom(*control) + s(kFrameMargin)));
        }
        frames[i] = size;
    }

    // Both frames as wide as the wider one, the second below the first.
    const int iWidth = std::max(frames[0].width(), frames[1].width());
    fraSplit->setGeometry(s(plans[0].rect.left()), s(plans[0].rect.top()), iWidth,
                          frames[0].height());
    fraAssemble->setGeometry(s(plans[1].rect.left()),
                             std::max(s(plans[1].rect.top()), Bottom(*fraSplit) + s(kBetweenFrames)),
                             iWidth, frames[1].height());
    setFixedSize(std::max(s(6915), Right(*fraAssemble) + s(kWindowRight)),
                 std::max(s(3870), Bottom(*fraAssemble) + s(kWindowBelow)));
}
