// The template's code page on Windows is the system's ANSI code page, as the
// sets made by other programs on the same system have it (936 on Chinese
// Windows, where "€" is the single byte 0x80).
#include "text/code_page.h"

#include <windows.h>

#include <climits>

#include "system/win32/wide_text.h"
#include "text/code_page_reason.h"
#include "text/gb18030_four_bytes.h"
#include "text/stored_path_readings.h"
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

namespace {

constexpr unsigned kGbk = 936;
constexpr unsigned kGb18030 = 54936;

// GB18030 is GBK (with 0x80 as "€", as 936 has it) and four-byte codes; these
// come from code page 54936 where the system has it, else from the engine's
// own table.
bool Gb18030ToUtf8(std::string_view in, std::string& out) {
    const bool system = IsValidCodePage(kGb18030);
    std::string result;
    std::size_t run = 0;  // where the bytes for code page 936 start
    const auto flush = [&](std::size_t end) {
        std::wstring wide;
        std::string part;
        if (end == run) return true;
        if (!win32::ToWide(in.substr(run, end - run), wide, kGbk) || !win32::ToUtf8(wide, part)) return false;
        result += part;
        return true;
    };
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<std::uint8_t>(in[i]);
        const bool four = c >= 0x81 && c <= 0xFE && i + 1 < in.size() && in[i + 1] >= '0' && in[i + 1] <= '9';
        if (!four) {
            i += c >= 0x81 && c <= 0xFE ? 2 : 1;
            continue;
        }
        if (i + 4 > in.size() || !flush(i)) return false;
        std::string one;
        if (system) {
            std::wstring wide;
            if (!win32::ToWide(in.substr(i, 4), wide, kGb18030) || !win32::ToUtf8(wide, one)) return false;
        } else {
            std::uint32_t ch = 0;
            if (!Gb18030FourBytes(reinterpret_cast<const std::uint8_t*>(in.data() + i), ch)) return false;
            const wchar_t units[2] = {static_cast<wchar_t>(0xD800 + ((ch - 0x10000) >> 10)),
                                      static_cast<wchar_t>(0xDC00 + ((ch - 0x10000) & 0x3FF))};
            const std::wstring wide = ch < 0x10000 ? std::wstring(1, static_cast<wchar_t>(ch))
                                                   : std::wstring(units, 2);
            if (!win32::ToUtf8(wide, one)) return false;
        }
        result += one;
        i += 4;
        run = i;
    }
    if (!flush(in.size())) return false;
    out = std::move(result);
    return true;
}

}  // namespace

bool ReadAsCodePage(unsigned codePage, std::string_view in, std::string& out) {
    if (codePage == kGb18030) return Gb18030ToUtf8(in, out);
    std::wstring wide;
    return win32::ToWide(in, wide, codePage) && win32::ToUtf8(wide, out);
}

// Chinese Windows' templates are read as GB18030, which holds GBK: a set
// Linux named outside GBK assembles here too.
bool CodePageToUtf8(std::string_view in, std::string& out) {
    return ReadAsCodePage(GetACP() == kGbk ? kGb18030 : GetACP(), in, out);
}

}  // namespace engine
