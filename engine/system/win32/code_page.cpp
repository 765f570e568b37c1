// The template's code page on Windows is the system's ANSI code page, as the
// sets made by other programs on the same system have it (936 on Chinese
// Windows, where "€" is the single byte 0x80).
#include "text/code_page.h"

#include <windows.h>

#include <climits>

#include "system/win32/wide_text.h"
#include "text/code_page_reason.h"
#include "text/utf8.h"

namespace engine {

bool Utf8ToCodePage(std::string_view in, std::string& out) {
    std::wstring wide;
    if (!win32::ToWide(in, wide)) return false;
    // Windows set to UTF-8 as its ANSI code page accepts no used-default flag.
    if (GetACP() == CP_UTF8 || wide.empty()) {
        out.assign(in);
        return true;
    }
    if (wide.size() > INT_MAX) return false;
    const int size = static_cast<int>(wide.size());
    // No best fit: "∞" would become "8". A character the code page lacks
    // would come out as "?", which names another file: refused instead.
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr,
                                      &usedDefault);
    if (n <= 0 || usedDefault) return false;
    std::string result(static_cast<std::size_t>(n), '\0');
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, result.data(), n, nullptr,
                            &usedDefault) != n ||
        usedDefault)
        return false;
    out = std::move(result);
    return true;
}

std::string WhyNotInCodePage(std::string_view in, bool& notUtf8) {
    std::wstring wide;
    notUtf8 = !win32::ToWide(in, wide);
    if (notUtf8) return FirstNotUtf8(in) + "请给文件改一个名字，再分割。";
    std::string shown = "一个字符";
    for (std::size_t pos = 0; pos < in.size();) {
        const std::size_t n = Utf8SequenceLength(in, pos);
        const std::string_view one = in.substr(pos, n);
        pos += n;
        if (!win32::ToWide(one, wide)) break;
        BOOL usedDefault = FALSE;
        char bytes[8];
        if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), bytes,
                                sizeof bytes, nullptr, &usedDefault) <= 0 ||
            usedDefault) {
            shown = ShownCharacter(one);
            break;
        }
    }
    return shown + "不在本机的代码页 " + std::to_string(GetACP()) +
           " 里，模版文件只能按这个代码页记录文件名。请给文件或它所在的文件夹改一个不含这个字符的名字"
           "（或把文件移到这样的文件夹里），再分割。";
}

bool CodePageToUtf8(std::string_view in, std::string& out) {
    std::wstring wide;
    return win32::ToWide(in, wide, CP_ACP) && win32::ToUtf8(wide, out);
}

}  // namespace engine
