#include "frmsplit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "enter_clicks.h"
#include "path_box_end.h"
#include "frmsplit_texts.h"
#include "qt_text.h"
#include "window_style.h"

namespace {

using form::Control;
using form::Kind;

// Qt offers a plain window to screen readers as a filler; this one is the
// program's frame, which Qt's widget interface names by the window title.
QAccessibleInterface* FrameAccessible(const QString& strClassName, QObject* object)
{
    if (strClassName != QLatin1String("frmSplit") || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

// The program's icon in every size drawn for it at build time.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const QFileInfo& file : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    return icon;
}

QWidget* MakeControl(const form::ControlRow& row, QWidget* parent)
{
    const QString strCaption = ToQString(row.caption);
    QWidget* control = nullptr;
    switch (row.kind) {
    case Kind::Frame:
        control = new QGroupBox(strCaption, parent);
        break;
    case Kind::Label:
        control = new QLabel(strCaption, parent);
        break;
    case Kind::Box: {
        auto* box = new QLineEdit(strCaption, parent);
        box->setReadOnly(row.bReadOnly);  // still selectable, to copy
        if (row.id != form::Control::txtFileLength)
            ShowEndOnFocusOut(*box);
        control = box;
        break;
    }
    case Kind::Button: {
        auto* button = new QPushButton(strCaption, parent);
        // Enter clicks the focused button without making it the window's default.
        button->setAutoDefault(false);
        ClickOnEnter(*button);
        control = button;
        break;
    }
    }
    control->setObjectName(QLatin1String(row.name.data(), static_cast<qsizetype>(row.name.size())));
    return control;
}

}  // namespace

frmSplit::frmSplit(UserDialogs& dialogs, const QString& strProgramDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_dialogs(dialogs)
{
    static const bool bFactoryInstalled = (QAccessible::installFactory(FrameAccessible), true);
    Q_UNUSED(bFactoryInstalled);
    setObjectName(QStringLiteral("frmSplit"));
    setWindowTitle(ToQString(texts::kTitle));
    setWindowIcon(ProgramIcon());

    CreateControls();
    ApplyStyle();
    LayOut();  // after the style, which decides the frames' caption heights
    SetTabOrder();

    const std::pair<Control, void (*)(form::FormView&)> handlers[] = {
        {Control::cmdOpen, form::cmdOpen_Click},
        {Control::cmdSplit, form::cmdSplit_Click},
        {Control::cmdSelect, form::cmdSelect_Click},
        {Control::cmdAssemble, form::cmdAssemble_Click},
    };
    for (const auto& [id, handler] : handlers)
        connect(static_cast<QPushButton*>(Widget(id)), &QPushButton::clicked, this,
                [this, handler = handler] { handler(*this); });

    form::Form_Load(*this, strProgramDir.toStdU16String(), u'/');
}

void frmSplit::CreateControls()
{
    for (const form::ControlRow& row : form::Controls()) {
        QWidget* container = row.container == row.id ? this : Widget(row.container);
        m_controls[static_cast<std::size_t>(row.id)] = MakeControl(row, container);
    }
    // A box is named for a screen reader by the caption of its label, without the colon.
    for (const form::ControlRow& row : form::Controls())
        if (row.kind == Kind::Box)
            Widget(row.id)->setAccessibleName(
                ToQString(form::Row(form::LabelOf(row.id)).caption).remove(QChar(u'：')));
}

// Made after the controls, so the window deletes it after them.
void frmSplit::ApplyStyle()
{
    auto* style = new WindowStyle;
    style->setParent(this);
    setStyle(style);
    for (QWidget* control : findChildren<QWidget*>())
        control->setStyle(style);
}

void frmSplit::SetTabOrder()
{
    const auto order = form::TabOrder();
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(Widget(order[i]), Widget(order[i + 1]));
    Widget(order.front())->setFocus();
}
