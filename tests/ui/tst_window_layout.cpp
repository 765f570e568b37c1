// The window as it starts: controls, geometry, focus, keys and default paths.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTest>

#include "fake_dialogs.h"
#include "frmsplit.h"

namespace {

// The option a group box paints itself with; Qt keeps its filling protected.
struct GroupBoxOption : QGroupBox {
    // Naming the protected member through the derived struct satisfies the access check, yet the
    // resulting pointer belongs to QGroupBox. It can therefore be applied to any plain group box
    // without a cast, and no GroupBoxOption is ever created.
    static QStyleOptionGroupBox Of(const QGroupBox& frame)
    {
        QStyleOptionGroupBox option;
        (frame.*(&GroupBoxOption::initStyleOption))(&option);
        return option;
    }
};

// The option a push button paints itself with.
struct ButtonOption : QPushButton {
    // Works as GroupBoxOption does; the option is needed to ask the style how much room a caption
    // has inside the button.
    static QStyleOptionButton Of(const QPushButton& button)
    {
        QStyleOptionButton option;
        (button.*(&ButtonOption::initStyleOption))(&option);
        return option;
    }
};

// Where the table draws each control with 12-pixel Chinese characters, in
// pixels; of a label only the position counts, since it sizes itself.
QRect Drawn(const QString& strName)
{
    // Positions are relative to the parent: the two frames to the window, the controls to their
    // frame. Labels carry a zero size because only their position is used.
    static const QHash<QString, QRect> kDrawn = {
        {u"fraSplit"_qs, {8, 8, 345, 121}},         {u"Label1_0"_qs, {8, 16, 0, 0}},
        {u"txtFileName"_qs, {72, 16, 169, 19}},     {u"cmdOpen"_qs, {256, 13, 73, 25}},
        {u"Label1_1"_qs, {8, 48, 0, 0}},            {u"txtFileLength"_qs, {72, 48, 81, 19}},
        {u"cmdSplit"_qs, {96, 80, 97, 33}},         {u"fraAssemble"_qs, {8, 136, 345, 113}},
        {u"Label1_3"_qs, {8, 16, 0, 0}},            {u"txtTemplateName"_qs, {72, 16, 161, 19}},
        {u"cmdSelect"_qs, {264, 13, 73, 25}},       {u"Label1_2"_qs, {8, 48, 0, 0}},
        {u"txtOutputFile"_qs, {72, 48, 249, 19}},   {u"cmdAssemble"_qs, {96, 72, 89, 33}},
    };
    // An unknown name gives a null rectangle, which then fails the geometry comparison instead of
    // stopping the test here.
    return kDrawn.value(strName);
}

// A default font of the given size in points, or in pixels when iPixels is set.
// A label stands centred on the height of the box it names, and that box
// shows a whole line of its font between its frame's margins.
void CheckOnTheLineOfItsBox(const QLabel& label)
{
    QLineEdit* box = nullptr;
    // Label and box are paired by text: the box's accessible name plus a full-width colon must
    // equal the caption, as 文件名 and 文件名：. Changing one without the other leaves the label without
    // a box.
    for (QLineEdit* candidate : label.parentWidget()->findChildren<QLineEdit*>())
        if (candidate->accessibleName() + u'：' == label.text())
            box = candidate;
    QVERIFY2(box, qPrintable(label.objectName()));
    // Middles are kept doubled to stay in whole numbers. A box at y 48 with height 19 gives 115; a
    // label at y 50 with height 14 gives 114, half a pixel off, which is the most allowed.
    const int iLabelMiddle2 = 2 * label.y() + label.height(), iBoxMiddle2 = 2 * box->y() + box->height();
    QVERIFY2(qAbs(iLabelMiddle2 - iBoxMiddle2) <= 1,
             qPrintable(label.objectName() + u" at "_qs + QString::number(label.y())));
    QStyleOptionFrame option;
    option.initFrom(box);
    // initFrom does not set the frame's width. Left at zero, it would make the style report the
    // text area without taking off the frame, and the height check below would be too lenient.
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect text = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    // A line edit keeps a pixel above and below its line.
    QVERIFY2(text.height() - 2 >= box->fontMetrics().height(), qPrintable(box->objectName()));
}

// A positive iPixels wins and iPoints is then ignored: DefaultFont(0, 12) is 12 pixels high,
// DefaultFont(11) is 11 points. The family stays that of the application.
QFont DefaultFont(int iPoints, int iPixels = 0)
{
    QFont font = QApplication::font();
    if (iPixels > 0)
        font.setPixelSize(iPixels);
    else
        font.setPointSize(iPoints);
    return font;
}

// How many pixels of rect differ from the colour blank.
int Ink(const QImage& image, const QRect& rect, QRgb blank)
{
    int iInk = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=. The
    // rectangle must lie within the image.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            iInk += image.pixel(x, y) != blank;
    return iInk;
}

// A widget as it paints itself on its background, without its children.
QImage Rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted on it.
    image.fill(Qt::transparent);
    // Leaving DrawChildren out of the flags is what keeps the child controls out of the picture.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

// A frame's caption lies on its top border, and no control of the frame
// touches the border line or the caption: by the style's own geometry, and
// in what the frame paints.
void CheckFrameBorders(QGroupBox* frame)
{
    const QStyleOptionGroupBox option = GroupBoxOption::Of(*frame);
    const QStyle* style = frame->style();
    const QRect border =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, frame);
    const QRect caption =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    // The line is drawn as an outer and an inner stroke with an optional middle one. With
    // lineWidth 1 and midLineWidth 0 it is 2 pixels thick.
    const int iLine = 2 * option.lineWidth + option.midLineWidth;
    // The border rectangle minus itself shrunk by the line's thickness leaves just the ring that
    // the line covers, so controls inside the ring do not count as touching it.
    const QRegion line =
        QRegion(border).subtracted(border.adjusted(iLine, iLine, -iLine, -iLine));

    QVERIFY(frame->rect().contains(border));
    // The caption has to start no lower than the line and reach below it, so that it sits across
    // the top border.
    QVERIFY(caption.top() <= border.top() && caption.bottom() >= border.top() + iLine);
    QVERIFY(caption.left() > border.left() + iLine);
    QVERIFY(caption.width() >= option.fontMetrics.horizontalAdvance(frame->title()));
    const QList<QWidget*> children = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Each frame holds two labels, two boxes and two buttons. A control added to a frame needs
    // this count changed, and the one in window() as well.
    QCOMPARE(children.size(), 6);
    for (QWidget* child : children) {
        // Child geometry and the style's rectangles both use the frame's own coordinates, so they
        // can be compared directly.
        QVERIFY2(!line.intersects(child->geometry()), qPrintable(child->objectName()));
        QVERIFY2(!caption.intersects(child->geometry()), qPrintable(child->objectName()));
    }

    // From here on the painted pixels are checked, since a style could draw outside the rectangles
    // it reports.
    const QImage image = Rendered(*frame);
    const QRgb blank = frame->palette().color(QPalette::Window).rgb();
    // The children are not in the picture, so any ink in their places comes from the frame itself.
    for (QWidget* child : children)
        QVERIFY2(Ink(image, child->geometry(), blank) == 0, qPrintable(child->objectName()));
    QVERIFY(Ink(image, caption, blank) > 0);
    // The left line is checked from just below the caption to the bottom. With inclusive edges, a
    // caption ending at row 13 and a border ending at row 120 give rows 14 to 120, which is 107.
    const QRect leftLine(border.left(), caption.bottom() + 1, iLine,
                         border.bottom() - caption.bottom());
    // Every pixel of the strip must differ from the background, so even a one-pixel gap in the
    // line fails.
    QCOMPARE(Ink(image, leftLine, blank), leftLine.width() * leftLine.height());
    const QRect topLine(caption.right() + 1, border.top(), border.right() - caption.right(),
                        iLine);
    QCOMPARE(Ink(image, topLine, blank), topLine.width() * topLine.height());
    // The line breaks for the caption instead of crossing it.
    const QRect behindCaption(caption.left(), border.top(), caption.width(), iLine);
    // An unbroken line would ink the whole strip behind the caption; at least one blank pixel
    // shows that it was interrupted.
    QVERIFY(Ink(image, behindCaption, blank) < behindCaption.width() * behindCaption.height());
}

}  // namespace

// Besides the window that init() shows for each row, fonts() and defaults() build their own,
// because they vary the font or the program folder that the constructor takes in.
class WindowLayout : public QObject {
    Q_OBJECT

private:
    template <typename T = QWidget>
    T* Find(const QString& strName) const
    {
        return m_window->findChild<T*>(strName);
    }

    QString FocusName() const
    {
        // Without a focused widget the name is empty, so a lost focus shows up as a failed
        // comparison rather than a null access.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    FakeDialogs m_dialogs;
    std::unique_ptr<frmSplit> m_window;

private slots:
    void init()
    {
        m_dialogs = FakeDialogs();
        // The program folder is used here only as text for the default paths.
        m_window = std::make_unique<frmSplit>(m_dialogs, QStringLiteral("/opt/tools"));
        m_window->show();
        // The focus and key tests need an active window, because Qt delivers neither focus nor
        // shortcuts properly to an inactive one.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void window()
    {
        QCOMPARE(m_window->objectName(), QStringLiteral("frmSplit"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("澄岚文件分割合并工具1.0 https://example.com"));
        QCOMPARE(m_window->size(), QSize(461, 258));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(m_window->minimumSize(), QSize(461, 258));
        QCOMPARE(m_window->maximumSize(), QSize(461, 258));
        const Qt::WindowFlags flags = m_window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // A dialog would give Enter and Escape to its buttons.
        QVERIFY(!qobject_cast<QDialog*>(m_window.get()));
        // A screen reader meets a frame named by the title.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_window.get());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Window);
        QCOMPARE(accessible->text(QAccessible::Name), m_window->windowTitle());

        const QList<QWidget*> children = m_window->findChildren<QWidget*>();
        // Two frames and twelve controls; the search goes through all levels, so a helper widget
        // added anywhere changes the count.
        QCOMPARE(children.size(), 14);
        for (QWidget* child : children) {
            // The attribute is set once a widget is given a font of its own. Such a widget would
            // no longer simply follow the default font, which the layout for larger fonts depends
            // on.
            QVERIFY2(!child->testAttribute(Qt::WA_SetFont), qPrintable(child->objectName()));
            QVERIFY2(!child->testAttribute(Qt::WA_SetPalette), qPrintable(child->objectName()));
            QVERIFY2(child->isVisible() && child->isEnabled(), qPrintable(child->objectName()));
        }
        // Enter and Escape belong to no button of the window.
        for (QPushButton* button : m_window->findChildren<QPushButton*>()) {
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
            QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
        }
    }

    // The project's own icon, in the sizes title bars and task bars take,
    // drawn as its SVG source says.
    void icon()
    {
        const QIcon icon = m_window->windowIcon();
        for (int iSize : {16, 32, 48, 64})
            QVERIFY2(icon.availableSizes().contains(QSize(iSize, iSize)),
                     qPrintable(QString::number(iSize)));
        // At 64 pixels one pixel is one unit of the SVG's 64-unit view box.
        const QImage image = icon.pixmap(QSize(64, 64), 1.0).toImage();
        // Checked before the samples, so that the coordinates below lie inside the image and match
        // the drawing's units.
        QCOMPARE(image.size(), QSize(64, 64));
        // qRgb gives full opacity, so this and the next three comparisons also require the sampled
        // spots to be opaque.
        QCOMPARE(image.pixel(17, 43), qRgb(0xfa, 0xfa, 0xf5));  // the file being cut
        QCOMPARE(image.pixel(20, 30), qRgb(0xdc, 0x32, 0x32));  // the red cut line
        QCOMPARE(image.pixel(40, 32), qRgb(0xf0, 0x96, 0x28));  // the arrow
        QCOMPARE(image.pixel(56, 49), qRgb(0xf5, 0xd7, 0x46));  // the last piece
        QCOMPARE(qAlpha(image.pixel(45, 5)), 0);                // nothing behind
    }

    void controls_data()
    {
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QString>("strKind");
        QTest::addColumn<QString>("strContainer");
        QTest::addColumn<QString>("strCaption");
        QTest::addColumn<QRect>("rect");  // pixels; of a label only the position counts

        // The name serves three times: as the row's tag, as the object name to look up and as the
        // key into Drawn().
        auto row = [](const char* pszName, const char* pszKind, const char* pszContainer,
                       const QString& strCaption) {
            QTest::newRow(pszName) << QString::fromLatin1(pszName) << QString::fromLatin1(pszKind)
                                   << QString::fromLatin1(pszContainer) << strCaption
                                   << Drawn(QString::fromLatin1(pszName));
        };
        row("fraSplit", "QGroupBox", "frmSplit", u"分割"_qs);
        row("Label1_0", "QLabel", "fraSplit", u"文件名："_qs);
        // An empty caption on a box means that its text is not compared here; defaults() checks
        // the paths.
        row("txtFileName", "QLineEdit", "fraSplit", {});
        row("cmdOpen", "QPushButton", "fraSplit", u"打开(&O)..."_qs);
        row("Label1_1", "QLabel", "fraSplit", u"分割单位："_qs);
        row("txtFileLength", "QLineEdit", "fraSplit", u"512"_qs);
        row("cmdSplit", "QPushButton", "fraSplit", u"开始分割（&S）"_qs);
        row("fraAssemble", "QGroupBox", "frmSplit", u"合并"_qs);
        row("Label1_3", "QLabel", "fraAssemble", u"模版文件："_qs);
        row("txtTemplateName", "QLineEdit", "fraAssemble", {});
        row("cmdSelect", "QPushButton", "fraAssemble", u"选择(&S)..."_qs);
        row("Label1_2", "QLabel", "fraAssemble", u"输出文件："_qs);
        row("txtOutputFile", "QLineEdit", "fraAssemble", {});
        row("cmdAssemble", "QPushButton", "fraAssemble", u"开始合并（&S）"_qs);
    }
    void controls()
    {
        QFETCH(QString, strName);
        QFETCH(QString, strKind);
        QFETCH(QString, strContainer);
        QFETCH(QString, strCaption);
        QFETCH(QRect, rect);

        QWidget* control = Find(strName);
        QVERIFY(control);
        // className() gives the exact class known to the meta-object system, so a subclass with
        // its own Q_OBJECT would not pass as the plain Qt control.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), strKind);
        QCOMPARE(control->parentWidget()->objectName(), strContainer);

        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), strCaption);
            QCOMPARE(label->x(), rect.x());
            CheckOnTheLineOfItsBox(*label);
            // A label sizes itself to its caption, so its size is held against its own hint and
            // not against the table.
            QCOMPARE(label->size(), label->sizeHint());
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(strCaption));
            return;
        }
        // The window's measures follow the font, so these exact rectangles hold only when the
        // default font has characters 12 pixels wide.
        QCOMPARE(control->geometry(), rect);
        if (auto* button = qobject_cast<QPushButton*>(control))
            QCOMPARE(button->text(), strCaption);
        else if (auto* frame = qobject_cast<QGroupBox*>(control))
            QCOMPARE(frame->title(), strCaption);
        else if (!strCaption.isEmpty())
            QCOMPARE(qobject_cast<QLineEdit*>(control)->text(), strCaption);
    }

    void frameBorders_data()
    {
        QTest::addColumn<QString>("strFrame");
        QTest::newRow("fraSplit") << u"fraSplit"_qs;
        QTest::newRow("fraAssemble") << u"fraAssemble"_qs;
    }
    void frameBorders()
    {
        QFETCH(QString, strFrame);
        // Runs with the default font; fonts() repeats the same check under larger ones.
        CheckFrameBorders(Find<QGroupBox>(strFrame));
    }

    // With 12-pixel Chinese characters every control stands where the table
    // draws it. With a larger default font the window grows with the font and
    // every caption still fits: labels end before their boxes, buttons are as
    // wide as their captions, no two controls overlap, and every control
    // stays inside its frame, clear of its caption and border.
    void fonts_data()
    {
        QTest::addColumn<QFont>("font");
        // True only where the exact table applies; the other rows are held to the relations
        // between controls.
        QTest::addColumn<bool>("bDrawn");
        QTest::newRow("12-pixel characters") << DefaultFont(0, 12) << true;
        QTest::newRow("11 pt") << DefaultFont(11) << false;
        QTest::newRow("12 pt") << DefaultFont(12) << false;
        QTest::newRow("14 pt") << DefaultFont(14) << false;
        // A font whose line is taller than WenQuanYi's at the same size.
        if (QFontDatabase::hasFamily(u"Noto Sans CJK SC"_qs)) {
            QFont noto(u"Noto Sans CJK SC"_qs);
            noto.setPixelSize(12);
            // Not held to the table despite its 12 pixels, because a taller line may need more
            // height.
            QTest::newRow("Noto Sans CJK SC 12 px") << noto << false;
        }
    }
    void fonts()
    {
        QFETCH(QFont, font);
        QFETCH(bool, bDrawn);
        const QFont before = QApplication::font();
        QApplication::setFont(font);
        // The checks below return on failure, so the old font is restored by a guard; otherwise
        // one failed row would change the font for all later tests. The window, declared after it,
        // is gone by then.
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        FakeDialogs dialogs;
        // m_window was built under the earlier font, so a new window is made after the font is
        // set.
        frmSplit window(dialogs, u"/opt/tools"_qs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const int iCharacter = window.fontMetrics().horizontalAdvance(QChar(u'文'));
        QVERIFY2(bDrawn ? iCharacter == 12 : iCharacter >= 12, qPrintable(QString::number(iCharacter)));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        // The drawn size scaled by the character's width is a lower bound. For 15-pixel
        // characters, integer division gives at least 576 by 322.
        QVERIFY(window.width() >= 461 * iCharacter / 12);
        QVERIFY(window.height() >= 258 * iCharacter / 12);

        const QList<QGroupBox*> frames = window.findChildren<QGroupBox*>();
        QCOMPARE(frames.size(), 2);
        QVERIFY(!frames[0]->geometry().intersects(frames[1]->geometry()));
        for (QGroupBox* frame : frames) {
            QVERIFY(window.rect().contains(frame->geometry()));
            if (bDrawn)
                QCOMPARE(frame->geometry(), Drawn(frame->objectName()));
            CheckFrameBorders(frame);
            // A failed check inside the helper returns only from the helper, so the failure has to
            // be asked for here to stop this test too.
            if (QTest::currentTestFailed())
                return;

            const QList<QWidget*> controls =
                frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* control : controls) {
                const QByteArray name = control->objectName().toLatin1();
                // Every control is compared with every other one in its frame; the first condition
                // skips the pair of a control with itself.
                for (QWidget* other : controls)
                    QVERIFY2(other == control || !other->geometry().intersects(control->geometry()),
                             name + " and " + other->objectName().toLatin1());
                if (auto* label = qobject_cast<QLabel*>(control)) {
                    QCOMPARE(label->size(), label->sizeHint());
                    QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                             name);
                    // The box beside a label is named by its caption.
                    QLineEdit* box = nullptr;
                    for (QLineEdit* candidate : frame->findChildren<QLineEdit*>())
                        if (candidate->accessibleName() + u'：' == label->text())
                            box = candidate;
                    QVERIFY2(box, name);
                    CheckOnTheLineOfItsBox(*label);
                    // The sum is the first column past the label, so the strict comparison demands
                    // at least one blank column before the box.
                    QVERIFY2(label->x() + label->width() < box->x(), name);
                    // Only x is held to the table; the vertical place depends on the label's
                    // height and is covered by CheckOnTheLineOfItsBox.
                    if (bDrawn)
                        QCOMPARE(label->x(), Drawn(control->objectName()).x());
                    continue;
                }
                if (auto* button = qobject_cast<QPushButton*>(control)) {
                    const QStyleOptionButton option = ButtonOption::Of(*button);
                    const QRect inside = button->style()->subElementRect(
                        QStyle::SE_PushButtonContents, &option, button);
                    // TextShowMnemonic measures the caption as drawn, with the & turned into an
                    // underline and taking no width: 打开(&O)... is measured as 打开(O)... with its O
                    // underlined.
                    QVERIFY2(inside.width() >= button->fontMetrics()
                                                   .size(Qt::TextShowMnemonic, button->text())
                                                   .width(),
                             name);
                }
                if (bDrawn)
                    QCOMPARE(control->geometry(), Drawn(control->objectName()));
            }
        }
    }

    void boxes_data()
    {
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QString>("strAccessibleName");
        QTest::addColumn<bool>("bReadOnly");
        // The two boxes filled through file dialogs are read-only; the piece size and the output
        // file are typed.
        QTest::newRow("txtFileName") << u"txtFileName"_qs << u"文件名"_qs << true;
        QTest::newRow("txtFileLength") << u"txtFileLength"_qs << u"分割单位"_qs << false;
        QTest::newRow("txtTemplateName") << u"txtTemplateName"_qs << u"模版文件"_qs << true;
        QTest::newRow("txtOutputFile") << u"txtOutputFile"_qs << u"输出文件"_qs << false;
    }
    void boxes()
    {
        QFETCH(QString, strName);
        QFETCH(QString, strAccessibleName);
        QFETCH(bool, bReadOnly);

        auto* box = Find<QLineEdit>(strName);
        QCOMPARE(box->accessibleName(), strAccessibleName);
        QCOMPARE(box->isReadOnly(), bReadOnly);
        QCOMPARE(box->echoMode(), QLineEdit::Normal);

        // A read-only box is filled with the window's colour, a box that
        // takes typing with the colour for entry fields.
        box->clear();
        // The box was emptied first so that the pixel sampled at its centre is fill and not part
        // of a character.
        const QImage image = Rendered(*box);
        const QPalette::ColorRole fill = bReadOnly ? QPalette::Window : QPalette::Base;
        QCOMPARE(image.pixel(box->rect().center()), box->palette().color(fill).rgb());
        // If the palette used one colour for both roles, the comparison above could not tell the
        // two kinds of box apart.
        QVERIFY(box->palette().color(QPalette::Window) != box->palette().color(QPalette::Base));
        box->setText(u"/data/文件.bin"_qs);

        // Read-only or not, the text can be selected and copied.
        box->setFocus();
        box->selectAll();
        // Goes through the real key handling, so it also shows that read-only boxes still accept
        // the copy shortcut.
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), box->text());
    }

    void defaults_data()
    {
        QTest::addColumn<QString>("strProgramDir");
        QTest::addColumn<QString>("strPrefix");
        QTest::newRow("folder") << u"/opt/tools"_qs << u"/opt/tools/"_qs;
        // A separator is added only when the folder does not already end in one, so the root gives
        // /sample.gif and not //sample.gif.
        QTest::newRow("root, no doubled /") << u"/"_qs << u"/"_qs;
        QTest::newRow("trailing /") << u"/opt/tools/"_qs << u"/opt/tools/"_qs;
        QTest::newRow("Chinese, blank") << u"/软件/分割 工具"_qs << u"/软件/分割 工具/"_qs;
    }
    void defaults()
    {
        QFETCH(QString, strProgramDir);
        QFETCH(QString, strPrefix);

        FakeDialogs dialogs;
        // Never shown: the default texts must be in place as soon as the constructor is done.
        frmSplit window(dialogs, strProgramDir);
        auto text = [&](const char* pszName) {
            return window.findChild<QLineEdit*>(QLatin1String(pszName))->text();
        };
        QCOMPARE(text("txtFileName"), strPrefix + u"sample.gif"_qs);
        QCOMPARE(text("txtTemplateName"), strPrefix + u"sample.gif.tpl"_qs);
        QCOMPARE(text("txtOutputFile"), strPrefix + u"sample_a.gif"_qs);
        QCOMPARE(text("txtFileLength"), u"512"_qs);
        // Building the window must neither open a file dialog nor show a message.
        QVERIFY(dialogs.filterLists.isEmpty() && dialogs.messages.empty());
    }

    void tabOrderStartsInPieceSize()
    {
        QCOMPARE(FocusName(), u"txtFileLength"_qs);
        QStringList visited;
        // Four boxes and four buttons take the focus, so the eighth Tab has to arrive back where
        // the round began.
        for (int i = 0; i < 8; ++i) {
            // The focused widget is asked for again in each round, since a key event must go to
            // the widget that has the focus at that moment.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << FocusName();
        }
        QCOMPARE(visited, QStringList({u"cmdSplit"_qs, u"txtFileName"_qs, u"txtTemplateName"_qs,
                                       u"cmdAssemble"_qs, u"txtOutputFile"_qs, u"cmdOpen"_qs,
                                       u"cmdSelect"_qs, u"txtFileLength"_qs}));
    }

    // Enter and the keypad's Enter click the focused button, as Space does;
    // elsewhere, and for Escape, nothing happens.
    void keysOnFocus_data()
    {
        QTest::addColumn<QString>("strFocus");
        QTest::addColumn<int>("iKey");
        QTest::addColumn<int>("iModifiers");
        QTest::addColumn<bool>("bHeld");     // the key repeats before it is let go
        QTest::addColumn<QString>("strRan"); // the handlers that ran, in order

        const int kNone = Qt::NoModifier, kKeypad = Qt::KeypadModifier;
        for (const char* pszButton : {"cmdOpen", "cmdSplit", "cmdSelect", "cmdAssemble"}) {
            const QString strButton = QString::fromLatin1(pszButton);
            // Every button is tried with both Enter keys, and its own name is the expected result,
            // because only its handler may run.
            QTest::addRow("Enter on %s", pszButton) << strButton << int(Qt::Key_Return) << kNone
                                                    << false << strButton;
            QTest::addRow("keypad Enter on %s", pszButton)
                << strButton << int(Qt::Key_Enter) << kKeypad << false << strButton;
        }
        // Key repeat must not start a second split while the key is still down.
        QTest::newRow("Enter held on cmdSplit clicks once")
            << u"cmdSplit"_qs << int(Qt::Key_Return) << kNone << true << u"cmdSplit"_qs;
        QTest::newRow("Space on cmdAssemble")
            << u"cmdAssemble"_qs << int(Qt::Key_Space) << kNone << false << u"cmdAssemble"_qs;
        QTest::newRow("Escape on cmdSplit")
            << u"cmdSplit"_qs << int(Qt::Key_Escape) << kNone << false << QString();
        QTest::newRow("Enter in txtFileLength")
            << u"txtFileLength"_qs << int(Qt::Key_Return) << kNone << false << QString();
        QTest::newRow("keypad Enter in txtOutputFile")
            << u"txtOutputFile"_qs << int(Qt::Key_Enter) << kKeypad << false << QString();
        QTest::newRow("Enter in read-only txtFileName")
            << u"txtFileName"_qs << int(Qt::Key_Return) << kNone << false << QString();
        QTest::newRow("Escape in txtFileLength")
            << u"txtFileLength"_qs << int(Qt::Key_Escape) << kNone << false << QString();
    }
    void keysOnFocus()
    {
        QFETCH(QString, strFocus);
        QFETCH(int, iKey);
        QFETCH(int, iModifiers);
        QFETCH(bool, bHeld);
        QFETCH(QString, strRan);

        // A unit that is no number lets the split answer without the engine.
        Find<QLineEdit>(u"txtFileLength"_qs)->setText(u"x"_qs);
        QWidget* focus = Find(strFocus);
        focus->setFocus();
        // Events are sent straight to this widget below, so it is first confirmed that it really
        // took the focus.
        QCOMPARE(QApplication::focusWidget(), focus);
        const auto key = Qt::Key(iKey);
        const auto modifiers = Qt::KeyboardModifiers(iModifiers);
        for (int i = 0; i < (bHeld ? 3 : 1); ++i) {
            // From the second round on the press is marked as a repeat, as a held key sends it. A
            // held key thus gives three presses and one release.
            QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), i > 0);
            QApplication::sendEvent(focus, &press);
        }
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(focus, &release);

        QStringList ran;
        // The filter list tells which of the two browsing buttons asked, as each passes its own.
        for (const QString& strFilters : m_dialogs.filterLists)
            ran << (strFilters == u"所有文件(*.*)|*.*"_qs ? u"cmdOpen"_qs : u"cmdSelect"_qs);
        // Messages are traced back to a button by their text; an unknown one is listed as it
        // stands, so it shows in the failed comparison. The assembly uses the default paths, so
        // its rows count on there being no usable template under /opt/tools.
        for (const FakeDialogs::Message& message : m_dialogs.messages)
            ran << (message.strPrompt == u"组合错误"_qs                    ? u"cmdAssemble"_qs
                    : message.strPrompt.startsWith(u"分割单位不是整数"_qs) ? u"cmdSplit"_qs
                                                                           : message.strPrompt);
        // Joined by commas, a handler that ran twice reads cmdSplit,cmdSplit and does not match
        // the single name expected.
        QCOMPARE(ran.join(u','), strRan);
        // Escape must not close or hide the window, as it would with a dialog.
        QVERIFY(m_window->isVisible());
    }

    void accessKeyOClicksOpen()
    {
        // Sent to the window while the focus is in another control; O is marked in one caption
        // only, so the shortcut is unambiguous and clicks.
        QTest::keyClick(m_window.get(), Qt::Key_O, Qt::AltModifier);
        // A mnemonic animates the press before it clicks.
        QTRY_COMPARE(m_dialogs.filterLists, QStringList({u"所有文件(*.*)|*.*"_qs}));
    }

    // A click by mnemonic presses the button at once and lets it go later,
    // so a button that was never pressed proves no click is on its way.
    void sharedAccessKeySMovesFocusOnly()
    {
        QStringList pressed;
        // The presses are recorded through the signal, which also catches a button that was
        // pressed and let go again between two looks at isDown().
        for (QPushButton* button : m_window->findChildren<QPushButton*>())
            connect(button, &QPushButton::pressed, this,
                    [&pressed, button] { pressed << button->objectName(); });
        // A set, because the order in which the focus goes round the three buttons is left open;
        // only that three key presses reach three different ones matters.
        QSet<QString> visited;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(m_window.get(), Qt::Key_S, Qt::AltModifier);
            visited << FocusName();
            const auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
            // The focus must be on a button that is not held down, which rules out a click still
            // in its animation.
            QVERIFY(focus && !focus->isDown());
        }
        // These are the three captions that mark S. Qt treats a shortcut shared by several buttons
        // as ambiguous and only moves the focus among them.
        QCOMPARE(visited, QSet<QString>({u"cmdSplit"_qs, u"cmdSelect"_qs, u"cmdAssemble"_qs}));
        QCOMPARE(pressed, QStringList());
        QVERIFY(m_dialogs.messages.empty());
        QVERIFY(m_dialogs.filterLists.isEmpty());
    }
};

QTEST_MAIN(WindowLayout)
#include "tst_window_layout.moc"
