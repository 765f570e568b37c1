// Byte layout of piece and template files; all numbers little-endian.
//
// Piece file:    u16 dimensions (1) | u32 count N | i32 lower bound (1) |
//                N data bytes | i32 lSize                  -> 14 + N bytes
// Template file: i32 lFileLength | u16 path bytes L | L bytes GB18030 path |
//                i16 iPieceCount | i32 lFirstIndex         -> 12 + L bytes
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::layout {

inline constexpr std::size_t kPieceHeader = 10;  // dimensions, count, lower bound
inline constexpr std::size_t kPieceTrailer = 4;  // lSize
inline constexpr std::uint16_t kDimensions = 1;
inline constexpr std::int32_t kLowerBound = 1;

inline constexpr std::size_t kTemplateHead = 6;  // lFileLength, path length
inline constexpr std::size_t kTemplateTail = 6;  // iPieceCount, lFirstIndex
inline constexpr std::size_t kMaxPathBytes = 0xFFFF;

inline void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace engine::layout
