/*
 * Converts text strictly between UTF-16 and a byte encoding, in two passes: one call measures, a
 * second fills a string of that size. The caller's string changes only on success.
 */
#include "system/win32/wide_text.h"

#include <windows.h>

#include <climits>

namespace engine::win32 {

bool ToWide(std::string_view in, std::wstring& out, unsigned codePage) {
    // Handled apart because the system call rejects a length of zero.
    if (in.empty()) {
        out.clear();
        return true;
    }
    if (in.size() > INT_MAX) return false;
    const int size = static_cast<int>(in.size());
    // With an explicit length no terminator is counted, and embedded NULs are converted like other
    // characters.
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
    if (n <= 0) return false;
    std::wstring result(static_cast<std::size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, result.data(), n) != n) return false;
    out = std::move(result);
    return true;
}

bool ToUtf8(std::wstring_view in, std::string& out) {
    if (in.empty()) {
        out.clear();
        return true;
    }
    if (in.size() > INT_MAX) return false;
    const int size = static_cast<int>(in.size());
    // Counts bytes, not characters: "é" is one unit in and two bytes out, a surrogate pair four.
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    std::string result(static_cast<std::size_t>(n), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in.data(), size, result.data(), n, nullptr, nullptr) != n)
        return false;
    out = std::move(result);
    return true;
}

}  // namespace engine::win32
