// Through iconv, whose GB18030 holds GBK.
#include "text/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "text/code_page_reason.h"
#include "text/stored_path_readings.h"
#include "text/utf8.h"

namespace engine {
namespace {

constexpr std::string_view kEuroUtf8 = "\xE2\x82\xAC";
constexpr std::string_view kEuroGb18030 = "\xA2\xE3";
constexpr char kEuroWindows = '\x80';

bool IsAscii(std::string_view in) noexcept {
    for (char c : in)
        if (static_cast<std::uint8_t>(c) >= 0x80) return false;
    return true;
}

// Converts with iconv; false on any sequence the source code page rejects.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result(in.size() * 4 + 4, '\0');  // GB18030 and UTF-8 use at most 4 bytes a character
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = result.data();
    std::size_t dstLeft = result.size();
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    const bool ok = rc != static_cast<std::size_t>(-1) && srcLeft == 0 &&
                    iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return false;
    result.resize(result.size() - dstLeft);
    out = std::move(result);
    return true;
}

}  // namespace

bool Utf8ToCodePage(std::string_view in, std::string& out) {
    if (!IsUtf8(in)) return false;
    if (IsAscii(in)) {
        out.assign(in);
        return true;
    }
    // GB18030 would store the euro sign as A2 E3; Windows reads only 0x80.
    std::string result;
    for (;;) {
        const std::size_t euro = in.find(kEuroUtf8);
        std::string part;
        if (!Convert("GB18030", "UTF-8", in.substr(0, euro), part)) return false;
        result += part;
        if (euro == std::string_view::npos) break;
        result += kEuroWindows;
        in.remove_prefix(euro + kEuroUtf8.size());
    }
    out = std::move(result);
    return true;
}

std::string WhyNotInCodePage(std::string_view in, bool& notUtf8) {
    // GB18030 holds every character: only a name that is not UTF-8 fails.
    notUtf8 = true;
    return FirstNotUtf8(in) +
           "模版文件按 GB18030 记录文件名，只能从 UTF-8 的名字转换：请先把文件名改成 UTF-8"
           "（例如 convmv -f GBK -t UTF-8 --notest 文件名），再分割。";
}

bool CodePageToUtf8(std::string_view in, std::string& out) {
    if (IsAscii(in)) {
        out.assign(in);
        return true;
    }
    // A lone 0x80 is Windows' euro sign, which GB18030 spells A2 E3. Lead
    // bytes are skipped with what follows them, so a trail byte is never taken
    // for one.
    std::string gb;
    gb.reserve(in.size() + 8);
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<std::uint8_t>(in[i]);
        std::size_t n = 1;
        if (c == 0x80) {
            gb += kEuroGb18030;
            ++i;
            continue;
        }
        if (c >= 0x81 && c <= 0xFE && i + 1 < in.size()) {
            const auto next = static_cast<std::uint8_t>(in[i + 1]);
            n = next >= 0x30 && next <= 0x39 ? 4 : 2;
        }
        n = std::min(n, in.size() - i);
        gb.append(in.substr(i, n));
        i += n;
    }
    std::string utf8;
    if (!Convert("UTF-8", "GB18030", gb, utf8) || !IsUtf8(utf8)) return false;
    out = std::move(utf8);
    return true;
}

bool ReadAsCodePage(unsigned codePage, std::string_view in, std::string& out) {
    const char* name = nullptr;
    switch (codePage) {
        case 65001:
            if (!IsUtf8(in)) return false;
            out.assign(in);
            return true;
        case 54936: return CodePageToUtf8(in, out);
        case 950: name = "CP950"; break;
        case 932: name = "CP932"; break;
        case 949: name = "CP949"; break;
        case 1252: name = "CP1252"; break;
        default: return false;
    }
    std::string utf8;
    if (!Convert("UTF-8", name, in, utf8) || !IsUtf8(utf8)) return false;
    out = std::move(utf8);
    return true;
}

}  // namespace engine
