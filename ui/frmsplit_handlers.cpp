// The four button handlers: read the boxes, make one call, show one box.
#include <cstdint>
#include <string>

#include <QFile>
#include <QLineEdit>

#include "engine.h"
#include "frmsplit.h"
#include "user_dialogs.h"

namespace {

std::string PathBytes(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

}  // namespace

void frmSplit::cmdOpen_Click()
{
    const QString strChosen = m_dialogs.OpenFile(*this, QStringLiteral("所有文件(*.*)|*.*"));
    if (!strChosen.isEmpty())
        txtFileName->setText(strChosen);
}

void frmSplit::cmdSelect_Click()
{
    const QString strChosen =
        m_dialogs.OpenFile(*this, QStringLiteral("模版文件(*.tpl)|*.tpl|所有文件(*.*)|*.*"));
    if (!strChosen.isEmpty())
        txtTemplateName->setText(strChosen);
}

void frmSplit::cmdSplit_Click()
{
    const QString strFileToSplit = txtFileName->text();
    bool bConverted = false;
    const std::int32_t lPerUnit = txtFileLength->text().toInt(&bConverted, 10);
    if (!bConverted) {
        m_dialogs.ShowMessage(*this, QStringLiteral("分割单位必须是整数，以字节计。"),
                              QStringLiteral("错误"), MessageIcon::Error);
        return;
    }

    std::string strErrMsg;
    if (engine::SplitFile(PathBytes(strFileToSplit), strErrMsg, lPerUnit))
        m_dialogs.ShowMessage(*this, QStringLiteral("文件分割成功！"), QStringLiteral("成功"),
                              MessageIcon::Information);
    else
        m_dialogs.ShowMessage(*this, QString::fromStdString(strErrMsg), QStringLiteral("错误"),
                              MessageIcon::Error);
}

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
