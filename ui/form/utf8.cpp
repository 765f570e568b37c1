/*
 * Converts between UTF-16 and UTF-8 by decoding one code point at a time and passing it to the
 * Append overload for the target encoding. Neither direction reports an error: malformed input
 * turns into U+FFFD and decoding goes on behind it. The Append overloads do not check their
 * argument, so both callers filter out surrogates and values above U+10FFFF first.
 */
#include "utf8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void Append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void Append(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

}  // namespace

std::string ToUtf8(std::u16string_view strText)
{
    std::string out;
    // Three bytes a unit is the worst case, since a surrogate pair takes four bytes for two units.
    out.reserve(strText.size() * 3);
    for (std::size_t i = 0; i < strText.size(); ++i) {
        const char32_t u = strText[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < strText.size() && strText[i + 1] >= 0xDC00 &&
            strText[i + 1] < 0xE000) {
            // The increment consumes the low surrogate, so the loop does not meet it again. D83D
            // DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            Append(out, 0x10000 + ((u - 0xD800) << 10) + (strText[++i] - 0xDC00));
        } else {
            Append(out, u >= 0xD800 && u < 0xE000 ? kReplacement : u);
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view strBytes)
{
    std::u16string out;
    // No sequence yields more UTF-16 units than it has bytes, so this is enough.
    out.reserve(strBytes.size());
    std::size_t i = 0;
    while (i < strBytes.size()) {
        const auto b = static_cast<unsigned char>(strBytes[i]);
        // The length the lead byte announces, and the least value that
        // length may carry, so overlong forms are refused.
        const std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3
                              : b >= 0xF0 && b < 0xF5 ? 4 : 0;
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        // Ends as the number of bytes taken, lead byte included. It stays below n when the text
        // ends early or a byte is no continuation.
        std::size_t k = 1;
        for (; n > 1 && k < n && i + k < strBytes.size(); ++k) {
            const auto t = static_cast<unsigned char>(strBytes[i + k]);
            if ((t & 0xC0) != 0x80)
                break;
            c = (c << 6) | (t & 0x3F);
        }
        if (n == 0 || k < n || c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            Append(out, kReplacement);
            // Skips only the bytes that were taken, so the byte that broke the sequence is decoded
            // afresh. E4 B8 41 gives one U+FFFD and then 'A'.
            i += n == 0 ? 1 : k;  // a broken sequence stands for one replacement
        } else {
            Append(out, c);
            i += n;
        }
    }
    return out;
}
