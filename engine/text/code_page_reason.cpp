/*
 * Builds its message pieces one UTF-8 sequence at a time: a length of 0 from Utf8SequenceLength
 * marks the offending byte, and any other length is the step to the next character.
 */
#include "text/code_page_reason.h"

#include <cstdio>

#include "text/utf8.h"

namespace engine {
namespace {

// Expects exactly one well-formed sequence and looks only at its size, without checking the bytes:
// C3 A4 gives 3 << 6 | 0x24 = 0xE4. Empty input or more than four bytes gives 0.
std::uint32_t CodePoint(std::string_view utf8) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(utf8[i])); };
    switch (utf8.size()) {
        case 1: return b(0);
        case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        case 4: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
    return 0;
}

}  // namespace

std::string FirstNotUtf8(std::string_view in) {
    for (std::size_t pos = 0; pos < in.size();) {
        const std::size_t n = Utf8SequenceLength(in, pos);
        if (n == 0) {
            char text[96];
            std::snprintf(text, sizeof text, "第 %zu 个字节 0x%02X 不是 UTF-8 文字的一部分。", pos + 1,
                          static_cast<unsigned>(static_cast<std::uint8_t>(in[pos])));
            return text;
        }
        pos += n;
    }
    return {};
}

std::string ShownCharacter(std::string_view utf8) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(CodePoint(utf8)));
    return "“" + std::string(utf8) + "”（" + code + "）";
}

}  // namespace engine
