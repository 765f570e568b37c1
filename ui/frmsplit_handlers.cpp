// The four button handlers: read the boxes, make one call, show one box.
#include <cstdint>
#include <string>

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

#include "engine.h"
#include "frmsplit.h"
#include "user_dialogs.h"

namespace {

std::string PathBytes(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

// Why a unit text does not convert: it is no integer at all, or an integer
// beyond the signed 32-bit range.
QString UnitRefusal(const QString& strUnit)
{
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (integer.match(strUnit).hasMatch())
        return QStringLiteral("分割单位超出范围：必须在 -2147483648 到 2147483647 之间，"
                              "请输入这个范围内的字节数。");
    return QStringLiteral("分割单位必须是整数，以字节计。");
}

}  // namespace

void frmSplit::cmdOpen_Click()
{
    const QString strChosen =
        m_dialogs.OpenFile(*this, QStringLiteral("所有文件(*.*)|*.*"), txtFileName->text());
    if (!strChosen.isEmpty())
        txtFileName->setText(strChosen);
}

void frmSplit::cmdSelect_Click()
{
    const QString strChosen =
        m_dialogs.OpenFile(*this, QStringLiteral("模版文件(*.tpl)|*.tpl|所有文件(*.*)|*.*"),
                           txtTemplateName->text());
    if (!strChosen.isEmpty())
        txtTemplateName->setText(strChosen);
}

void frmSplit::cmdSplit_Click()
{
    const QString strFileToSplit = txtFileName->text();
    const QString strUnit = txtFileLength->text();
    bool bConverted = false;
    const std::int32_t lPerUnit = strUnit.toInt(&bConverted, 10);
    if (!bConverted) {
        m_dialogs.ShowMessage(*this, UnitRefusal(strUnit), QStringLiteral("错误"),
                              MessageIcon::Error);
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
