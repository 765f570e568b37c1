// Little-endian numbers as the piece and template files store them; the
// fuzzers' own, so their models share nothing with the engine they check.
#pragma once

#include <cstdint>
#include <string>

namespace fuzz {

// The unsigned number in the bytes at p, lowest first.
inline std::uint32_t Le(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Appends the low bytes of v, lowest first.
inline void PutLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace fuzz
