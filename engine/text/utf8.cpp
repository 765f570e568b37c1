/*
 * Utf8SequenceLength does the validating and the other functions walk the text with it. They
 * differ in how they take its 0: IsUtf8 stops there, while the other two step over a single byte
 * and go on, so their loops still advance.
 */
#include "text/utf8.h"

#include <cstdint>

namespace engine {

// pos must be below in.size(), since the first byte is read before any length is checked.
std::size_t Utf8SequenceLength(std::string_view in, std::size_t pos) noexcept {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(in[pos + i]); };
    const std::size_t left = in.size() - pos;
    const std::uint8_t c = b(0);
    if (c < 0x80) return 1;
    std::size_t n;
    // The lead byte can narrow the range of the second byte only: E0 80 and F0 80 would start
    // overlong forms, and F4 90 would lie beyond U+10FFFF.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else return 0;
    // Has to come before b(1) is read, or a sequence cut short would be read past the end.
    if (left < n) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return n;
}

bool IsUtf8(std::string_view in) noexcept {
    for (std::size_t pos = 0; pos < in.size();) {
        const std::size_t n = Utf8SequenceLength(in, pos);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

std::size_t Utf16Units(std::string_view in) noexcept {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < in.size();) {
        const std::size_t n = Utf8SequenceLength(in, pos);
        // Beyond the first plane: a surrogate pair.
        units += n == 4 ? 2 : 1;
        pos += n == 0 ? 1 : n;
    }
    return units;
}

std::string ShowableUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t pos = 0; pos < in.size();) {
        const std::size_t n = Utf8SequenceLength(in, pos);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
        } else {
            out.append(in.substr(pos, n));
            pos += n;
        }
    }
    return out;
}

}  // namespace engine
