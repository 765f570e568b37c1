// The four button handlers: read the boxes, make one call, show one box.
#include <cstdint>
#include <string>

#include <QFile>
#include <QLineEdit>

#include <splitmerge/engine.h>
#include "frmsplit.h"
#include "piece_size.h"
#include "user_dialogs.h"

namespace {

// encodeName gives the bytes in the encoding Qt uses for file names, which need not match what
// QString::toStdString would produce. The result is a copy that outlives the temporary byte array.
std::string PathBytes(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

}  // namespace

void frmSplit::cmdOpen_Click()
{
    // The current path goes along as the dialog's starting point. An empty answer leaves the box
    // as it was.
    const QString strChosen =
        m_dialogs.OpenFile(*this, QStringLiteral("所有文件(*.*)|*.*"), txtFileName->text());
    if (!strChosen.isEmpty())
        txtFileName->setText(strChosen);
}

void frmSplit::cmdSelect_Click()
{
    // The template filter comes first in the list, with all files as the second choice.
    const QString strChosen =
        m_dialogs.OpenFile(*this, QStringLiteral("模版文件(*.tpl)|*.tpl|所有文件(*.*)|*.*"),
                           txtTemplateName->text());
    if (!strChosen.isEmpty())
        txtTemplateName->setText(strChosen);
}

// Two stages can fail, each with its own source of words: text that is no usable number is
// answered here, while a failed split shows the engine's message.
void frmSplit::cmdSplit_Click()
{
    const QString strFileToSplit = txtFileName->text();
    const QString strUnit = txtFileLength->text();
    const PieceSize size = ConvertPieceSize(strUnit);
    if (size.outcome != PieceSize::Outcome::Converted) {
        // Past 32 bits the user is told the sizes that can split a file.
        const QString strWhy = size.outcome == PieceSize::Outcome::OutOfRange
                                   ? QStringLiteral("分割单位超出范围：请输入 1 到 2147483646 之间的字节数。")
                                   : QStringLiteral("分割单位必须是整数，以字节计。");
        m_dialogs.ShowMessage(*this, strWhy, QStringLiteral("错误"), MessageIcon::Error);
        // Text that was refused must not reach the engine, since no valid size came out of it.
        return;
    }
    const std::int32_t lPerUnit = size.lValue;

    std::string strErrMsg;
    // strErrMsg is an output argument, read only in the failure branch. fromStdString takes its
    // bytes as UTF-8, unlike the paths, which go in through PathBytes.
    if (engine::SplitFile(PathBytes(strFileToSplit), strErrMsg, lPerUnit))
        m_dialogs.ShowMessage(*this, QStringLiteral("文件分割成功！"), QStringLiteral("成功"),
                              MessageIcon::Information);
    else
        m_dialogs.ShowMessage(*this, QString::fromStdString(strErrMsg), QStringLiteral("错误"),
                              MessageIcon::Error);
}

// Both paths are read at the time of the click, so an output name typed by hand counts just as the
// default does. AssembleFile reports no reason, hence the fixed error text.
void frmSplit::cmdAssemble_Click()
{
    const QString strTemplateFile = txtTemplateName->text();
    const QString strOutFile = txtOutputFile->text();
    if (engine::AssembleFile(PathBytes(strTemplateFile), PathBytes(strOutFile)))
        m_dialogs.ShowMessage(*this, QStringLiteral("文件组合成功！"), QStringLiteral("成功"),
                              MessageIcon::Information);
    else
        m_dialogs.ShowMessage(*this, QStringLiteral("组合错误"), QStringLiteral("错误"),
                              MessageIcon::Error);
}
