/*
 * Defines the window's captions, defaults, dialog filters and messages as inline constexpr views,
 * so every source file that includes them shares one definition. The views refer to string
 * literals and can be kept for the whole run.
 */
#pragma once

#include <string_view>

// Every text the window shows, written once for every toolkit.
namespace texts {

inline constexpr std::u16string_view kTitle = u"澄岚文件分割合并工具1.0 https://example.com";

inline constexpr std::u16string_view kSplitFrame = u"分割";
inline constexpr std::u16string_view kFileNameLabel = u"文件名：";
// The '&' marks the access key and is part of the stored text. AccessKey reads the O behind it,
// and ShownCaption drops the mark.
inline constexpr std::u16string_view kOpenButton = u"打开(&O)...";
inline constexpr std::u16string_view kPieceSizeLabel = u"分割单位：";
inline constexpr std::u16string_view kSplitButton = u"开始分割（&S）";
inline constexpr std::u16string_view kAssembleFrame = u"合并";
inline constexpr std::u16string_view kTemplateLabel = u"模版文件：";
inline constexpr std::u16string_view kSelectButton = u"选择(&S)...";
inline constexpr std::u16string_view kOutputLabel = u"输出文件：";
inline constexpr std::u16string_view kAssembleButton = u"开始合并（&S）";

// Text rather than a number, because it goes into an edit box and is parsed when the user splits.
inline constexpr std::u16string_view kDefaultPieceSize = u"512";
inline constexpr std::u16string_view kSampleFile = u"sample.gif";
inline constexpr std::u16string_view kSampleTemplate = u"sample.gif.tpl";
inline constexpr std::u16string_view kSampleOutput = u"sample_a.gif";

// File dialogs' filter lists: "description|pattern|description|pattern".
inline constexpr std::u16string_view kAnyFileFilter = u"所有文件(*.*)|*.*";
// The parts are read in pairs, so each description needs its pattern after it: here *.tpl comes
// first, then *.*.
inline constexpr std::u16string_view kTemplateFilter = u"模版文件(*.tpl)|*.tpl|所有文件(*.*)|*.*";

inline constexpr std::u16string_view kSuccessTitle = u"成功";
inline constexpr std::u16string_view kErrorTitle = u"错误";
inline constexpr std::u16string_view kSplitDone = u"文件分割成功！";
inline constexpr std::u16string_view kAssembleDone = u"文件组合成功！";
inline constexpr std::u16string_view kAssembleFailed = u"组合错误";

}  // namespace texts
