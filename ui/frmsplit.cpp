/*
 * Builds the Qt window: the constructor creates the controls, styles them, chains the tab order,
 * connects the buttons to their handlers and finally fills in the default paths. The small Make
 * functions each create one widget under a given parent, and Qt's parent ownership deletes it
 * along with the window. Positions are given in twips and converted on the way in. The control
 * pointers set in CreateControls are shared by all later steps and by the button handlers.
 */
#include "frmsplit.h"

#include <iterator>

#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "enter_clicks.h"
#include "twips.h"
#include "window_style.h"

namespace {

// The program's icon in every size drawn for it at build time.
QIcon ProgramIcon()
{
    // Each file adds one more size to the same icon, and Qt picks the one that fits where it is
    // shown. With no files in the resource folder the icon stays null.
    QIcon icon;
    for (const QFileInfo& file : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    return icon;
}

QGroupBox* MakeFrame(QWidget* parent, const char* pszName, const QString& strCaption,
                     const QRect& rect)
{
    auto* frame = new QGroupBox(strCaption, parent);
    frame->setObjectName(QLatin1String(pszName));
    frame->setGeometry(rect);
    return frame;
}

// The four labels share the name Label1 and are told apart by index.
// Returns the caption without its colon, as the name of the box beside it.
QString MakeLabel(QWidget* parent, int iIndex, const QString& strCaption, int iLeft, int iTop)
{
    auto* label = new QLabel(strCaption, parent);
    label->setObjectName(QStringLiteral("Label1_%1").arg(iIndex));
    label->move(twips::ToPixels(iLeft), twips::ToPixels(iTop));
    // No layout manages the label, so it has to take its size from its caption and font itself.
    label->adjustSize();
    return QString(strCaption).remove(QChar(u'：'));
}

QLineEdit* MakeBox(QWidget* parent, const char* pszName, const QString& strAccessibleName,
                   const QRect& rect)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(pszName));
    // The label is a separate widget that is not tied to the box, so a screen reader gets the
    // box's name from here.
    box->setAccessibleName(strAccessibleName);
    box->setGeometry(rect);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* pszName, const QString& strCaption,
                        const QRect& rect)
{
    auto* button = new QPushButton(strCaption, parent);
    button->setObjectName(QLatin1String(pszName));
    button->setGeometry(rect);
    // Enter clicks the focused button without making it the window's default.
    button->setAutoDefault(false);
    ClickOnEnter(*button);
    return button;
}

}  // namespace

// CustomizeWindowHint switches off the default title bar buttons, leaving just the title and the
// close button that are asked for. This goes with the fixed size set below.
frmSplit::frmSplit(UserDialogs& dialogs, const QString& strProgramDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmSplit"));
    setWindowTitle(QStringLiteral("澄岚文件分割合并工具1.0 https://example.com"));
    setFixedSize(twips::ToPixels(6915), twips::ToPixels(3870));
    setWindowIcon(ProgramIcon());

    // Has to come first: the steps after it use the control pointers, and ApplyStyle reaches only
    // widgets that already exist.
    CreateControls();
    ApplyStyle();
    SetTabOrder();
    // Puts the cursor in the piece size box, which is also the first in the tab order.
    txtFileLength->setFocus();

    connect(cmdOpen, &QPushButton::clicked, this, &frmSplit::cmdOpen_Click);
    connect(cmdSplit, &QPushButton::clicked, this, &frmSplit::cmdSplit_Click);
    connect(cmdSelect, &QPushButton::clicked, this, &frmSplit::cmdSelect_Click);
    connect(cmdAssemble, &QPushButton::clicked, this, &frmSplit::cmdAssemble_Click);

    // Writes into the path boxes, so it cannot run before CreateControls.
    Form_Load(strProgramDir);
}

// Each frame is made before its contents because it becomes their parent, and their coordinates
// count from its top-left corner. Each label comes before its box because MakeLabel returns the
// box's accessible name: "文件名：" gives "文件名".
void frmSplit::CreateControls()
{
    fraSplit = MakeFrame(this, "fraSplit", QStringLiteral("分割"), twips::Rect(120, 120, 5175, 1815));
    const QString strFileName = MakeLabel(fraSplit, 0, QStringLiteral("文件名："), 120, 240);
    txtFileName = MakeBox(fraSplit, "txtFileName", strFileName, twips::Rect(1080, 240, 2535, 285));
    cmdOpen = MakeButton(fraSplit, "cmdOpen", QStringLiteral("打开(&O)..."),
                         twips::Rect(3840, 195, 1095, 375));
    const QString strUnit = MakeLabel(fraSplit, 1, QStringLiteral("分割单位："), 120, 720);
    txtFileLength = MakeBox(fraSplit, "txtFileLength", strUnit, twips::Rect(1080, 720, 1215, 285));
    txtFileLength->setText(QStringLiteral("512"));
    cmdSplit = MakeButton(fraSplit, "cmdSplit", QStringLiteral("开始分割（&S）"),
                          twips::Rect(1440, 1200, 1455, 495));

    fraAssemble = MakeFrame(this, "fraAssemble", QStringLiteral("合并"),
                            twips::Rect(120, 2040, 5175, 1695));
    // The template label has index 3 and the output label below it index 2, so the object names do
    // not follow the order on screen.
    const QString strTemplate = MakeLabel(fraAssemble, 3, QStringLiteral("模版文件："), 120, 240);
    txtTemplateName = MakeBox(fraAssemble, "txtTemplateName", strTemplate,
                              twips::Rect(1080, 240, 2415, 285));
    cmdSelect = MakeButton(fraAssemble, "cmdSelect", QStringLiteral("选择(&S)..."),
                           twips::Rect(3960, 195, 1095, 375));
    const QString strOutput = MakeLabel(fraAssemble, 2, QStringLiteral("输出文件："), 120, 720);
    txtOutputFile = MakeBox(fraAssemble, "txtOutputFile", strOutput,
                            twips::Rect(1080, 720, 3735, 285));
    cmdAssemble = MakeButton(fraAssemble, "cmdAssemble", QStringLiteral("开始合并（&S）"),
                             twips::Rect(1440, 1080, 1335, 495));

    // Filled by the program and the browse buttons; still selectable to copy.
    txtFileName->setReadOnly(true);
    txtTemplateName->setReadOnly(true);
}

// Made after the controls, so the window deletes it after them.
void frmSplit::ApplyStyle()
{
    auto* style = new WindowStyle;
    // setStyle does not take ownership of a style, so the parent is what gets it deleted.
    style->setParent(this);
    setStyle(style);
    // A style set on a widget does not pass to its children, so each one is given it directly.
    // findChildren searches recursively and so also finds the controls inside the frames. A
    // control created after this call would keep the application's style.
    for (QWidget* control : findChildren<QWidget*>())
        control->setStyle(style);
}

// Without this Tab would follow the order of creation, going from txtFileName to cmdOpen. Each
// call places one widget behind another, so the pairs have to be linked from first to last: eight
// widgets take seven calls.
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
    // Qt writes paths with '/' on every platform. The test keeps a root folder "/" from becoming
    // "//", while "/opt/app" gives "/opt/app/sample.gif". The files are not looked for here.
    if (!strDir.endsWith(QLatin1Char('/')))
        strDir += QLatin1Char('/');
    txtFileName->setText(strDir + QStringLiteral("sample.gif"));
    txtTemplateName->setText(strDir + QStringLiteral("sample.gif.tpl"));
    txtOutputFile->setText(strDir + QStringLiteral("sample_a.gif"));
}
