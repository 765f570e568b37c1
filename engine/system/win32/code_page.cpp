// The template's code page on Windows is the system's ANSI code page, as the
// sets made by other programs on the same system have it (936 on Chinese
// Windows, where "€" is the single byte 0x80).
#include "text/code_page.h"

#include <windows.h>

#include <climits>

#include "system/win32/wide_text.h"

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

bool CodePageToUtf8(std::string_view in, std::string& out) {
    std::wstring wide;
    return win32::ToWide(in, wide, CP_ACP) && win32::ToUtf8(wide, out);
}

}  // namespace engine
