// The four button handlers: read the boxes, make one call, show one box.
#include <cstdint>
#include <string>

#include <QFile>
#include <QLineEdit>

#include <splitmerge/engine.h>
#include "frmsplit.h"
#include "frmsplit_texts.h"
#include "piece_size.h"
#include "qt_text.h"
#include "user_dialogs.h"

namespace {

std::string PathBytes(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

}  // namespace

void frmSplit::cmdOpen_Click()
{
    const QString strChosen =
        m_dialogs.OpenFile(*this, ToQString(texts::kAnyFileFilter), txtFileName->text());
    if (!strChosen.isEmpty())
        txtFileName->setText(strChosen);
}

void frmSplit::cmdSelect_Click()
{
    const QString strChosen =
        m_dialogs.OpenFile(*this, ToQString(texts::kTemplateFilter),
                           txtTemplateName->text());
    if (!strChosen.isEmpty())
        txtTemplateName->setText(strChosen);
}

void frmSplit::cmdSplit_Click()
{
    const QString strFileToSplit = txtFileName->text();
    const QString strUnit = txtFileLength->text();
    const PieceSize size = ConvertPieceSize(ToU16(strUnit));
    if (size.outcome != PieceSize::Outcome::Converted) {
        const QString strWhy = ToQString(PieceSizeMessage(size.outcome));
        m_dialogs.ShowMessage(*this, strWhy, ToQString(texts::kErrorTitle), MessageIcon::Error);
        return;
    }
    const std::int32_t lPerUnit = size.lValue;

    std::string strErrMsg;
    if (engine::SplitFile(PathBytes(strFileToSplit), strErrMsg, lPerUnit))
        m_dialogs.ShowMessage(*this, ToQString(texts::kSplitDone), ToQString(texts::kSuccessTitle),
                              MessageIcon::Information);
    else
        m_dialogs.ShowMessage(*this, QString::fromStdString(strErrMsg), ToQString(texts::kErrorTitle),
                              MessageIcon::Error);
}

void frmSplit::cmdAssemble_Click()
{
    const QString strTemplateFile = txtTemplateName->text();
    const QString strOutFile = txtOutputFile->text();
    if (engine::AssembleFile(PathBytes(strTemplateFile), PathBytes(strOutFile)))
        m_dialogs.ShowMessage(*this, ToQString(texts::kAssembleDone), ToQString(texts::kSuccessTitle),
                              MessageIcon::Information);
    else
        m_dialogs.ShowMessage(*this, ToQString(texts::kAssembleFailed), ToQString(texts::kErrorTitle),
                              MessageIcon::Error);
}
