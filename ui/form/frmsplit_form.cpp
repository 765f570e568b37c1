/*
 * Carries out the window's start-up and button actions purely through a FormView, so no toolkit
 * type appears here. Each handler reads its boxes afresh on the click and keeps nothing between
 * calls. Paths go to the engine as UTF-8, and its outcome comes back to the user as a single
 * message.
 */
#include "frmsplit_form.h"

#include <cstdint>

#include <splitmerge/engine.h>
#include "frmsplit_texts.h"
#include "piece_size.h"
#include "utf8.h"

namespace form {

namespace {

void Browse(FormView& view, Control box, std::u16string_view strFilterList)
{
    const std::u16string strChosen = view.OpenFile(strFilterList, view.Text(box));
    // An empty result means the user chose nothing, so the box keeps its old path.
    if (!strChosen.empty())
        view.SetText(box, strChosen);
}

}  // namespace

void Form_Load(FormView& view, std::u16string_view strProgramDir, char16_t chSeparator)
{
    std::u16string strDir(strProgramDir);
    // A root folder such as "C:\" already ends in the separator, and a second one must not follow.
    // An empty folder gives paths that start with the separator.
    if (strDir.empty() || strDir.back() != chSeparator)
        strDir += chSeparator;
    view.SetText(Control::txtFileName, strDir + std::u16string(texts::kSampleFile));
    view.SetText(Control::txtTemplateName, strDir + std::u16string(texts::kSampleTemplate));
    view.SetText(Control::txtOutputFile, strDir + std::u16string(texts::kSampleOutput));
}

void cmdOpen_Click(FormView& view) { Browse(view, Control::txtFileName, texts::kAnyFileFilter); }

void cmdSelect_Click(FormView& view)
{
    Browse(view, Control::txtTemplateName, texts::kTemplateFilter);
}

void cmdSplit_Click(FormView& view)
{
    const std::u16string strFileToSplit = view.Text(Control::txtFileName);
    const PieceSize size = ConvertPieceSize(view.Text(Control::txtFileLength));
    // Converted says only that the text is a 32-bit integer. "0" and "-5" pass this test and reach
    // SplitFile as they are.
    if (size.outcome != PieceSize::Outcome::Converted) {
        view.ShowMessage(PieceSizeMessage(size.outcome), texts::kErrorTitle, MessageIcon::Error);
        return;
    }
    const std::int32_t lPerUnit = size.lValue;

    // Filled by SplitFile and shown only when it returns false.
    std::string strErrMsg;
    if (engine::SplitFile(ToUtf8(strFileToSplit), strErrMsg, lPerUnit))
        view.ShowMessage(texts::kSplitDone, texts::kSuccessTitle, MessageIcon::Information);
    else
        view.ShowMessage(FromUtf8(strErrMsg), texts::kErrorTitle, MessageIcon::Error);
}

void cmdAssemble_Click(FormView& view)
{
    const std::u16string strTemplateFile = view.Text(Control::txtTemplateName);
    const std::u16string strOutFile = view.Text(Control::txtOutputFile);
    // This call returns only success or failure, so one fixed text covers every failure.
    if (engine::AssembleFile(ToUtf8(strTemplateFile), ToUtf8(strOutFile)))
        view.ShowMessage(texts::kAssembleDone, texts::kSuccessTitle, MessageIcon::Information);
    else
        view.ShowMessage(texts::kAssembleFailed, texts::kErrorTitle, MessageIcon::Error);
}

}  // namespace form
