#include "frmsplit.h"

#include <iterator>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "enter_clicks.h"
#include "frmsplit_texts.h"
#include "qt_text.h"
#include "window_style.h"

namespace {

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

QGroupBox* MakeFrame(QWidget* parent, const char* pszName, const QString& strCaption)
{
    auto* frame = new QGroupBox(strCaption, parent);
    frame->setObjectName(QLatin1String(pszName));
    return frame;
}

// The four labels share the name Label1 and are told apart by index.
QLabel* MakeLabel(QWidget* parent, int iIndex, const QString& strCaption)
{
    auto* label = new QLabel(strCaption, parent);
    label->setObjectName(QStringLiteral("Label1_%1").arg(iIndex));
    return label;
}

// A box is named for a screen reader by the caption of its label, without the colon.
QLineEdit* MakeBox(QWidget* parent, const char* pszName, const QLabel& label)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(pszName));
    box->setAccessibleName(label.text().remove(QChar(u'：')));
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* pszName, const QString& strCaption)
{
    auto* button = new QPushButton(strCaption, parent);
    button->setObjectName(QLatin1String(pszName));
    // Enter clicks the focused button without making it the window's default.
    button->setAutoDefault(false);
    ClickOnEnter(*button);
    return button;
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
    txtFileLength->setFocus();

    connect(cmdOpen, &QPushButton::clicked, this, &frmSplit::cmdOpen_Click);
    connect(cmdSplit, &QPushButton::clicked, this, &frmSplit::cmdSplit_Click);
    connect(cmdSelect, &QPushButton::clicked, this, &frmSplit::cmdSelect_Click);
    connect(cmdAssemble, &QPushButton::clicked, this, &frmSplit::cmdAssemble_Click);

    Form_Load(strProgramDir);
}

void frmSplit::CreateControls()
{
    fraSplit = MakeFrame(this, "fraSplit", ToQString(texts::kSplitFrame));
    Label1[0] = MakeLabel(fraSplit, 0, ToQString(texts::kFileNameLabel));
    txtFileName = MakeBox(fraSplit, "txtFileName", *Label1[0]);
    cmdOpen = MakeButton(fraSplit, "cmdOpen", ToQString(texts::kOpenButton));
    Label1[1] = MakeLabel(fraSplit, 1, ToQString(texts::kPieceSizeLabel));
    txtFileLength = MakeBox(fraSplit, "txtFileLength", *Label1[1]);
    txtFileLength->setText(ToQString(texts::kDefaultPieceSize));
    cmdSplit = MakeButton(fraSplit, "cmdSplit", ToQString(texts::kSplitButton));

    fraAssemble = MakeFrame(this, "fraAssemble", ToQString(texts::kAssembleFrame));
    Label1[3] = MakeLabel(fraAssemble, 3, ToQString(texts::kTemplateLabel));
    txtTemplateName = MakeBox(fraAssemble, "txtTemplateName", *Label1[3]);
    cmdSelect = MakeButton(fraAssemble, "cmdSelect", ToQString(texts::kSelectButton));
    Label1[2] = MakeLabel(fraAssemble, 2, ToQString(texts::kOutputLabel));
    txtOutputFile = MakeBox(fraAssemble, "txtOutputFile", *Label1[2]);
    cmdAssemble = MakeButton(fraAssemble, "cmdAssemble", ToQString(texts::kAssembleButton));

    // Filled by the program and the browse buttons; still selectable to copy.
    txtFileName->setReadOnly(true);
    txtTemplateName->setReadOnly(true);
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
    QWidget* const order[] = {txtFileLength, cmdSplit,      txtFileName, txtTemplateName,
                              cmdAssemble,   txtOutputFile, cmdOpen,     cmdSelect};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void frmSplit::Form_Load(const QString& strProgramDir)
{
    QString strDir = strProgramDir;
    if (!strDir.endsWith(QLatin1Char('/')))
        strDir += QLatin1Char('/');
    txtFileName->setText(strDir + ToQString(texts::kSampleFile));
    txtTemplateName->setText(strDir + ToQString(texts::kSampleTemplate));
    txtOutputFile->setText(strDir + ToQString(texts::kSampleOutput));
}
