// The bytes tests build and compare, the same on every system.
#include "temp_dir.h"

namespace testing_support {

Bytes Pattern(std::size_t count, std::uint32_t seed) {
    Bytes out(count);
    // Unsigned arithmetic wraps, so a seed gives the same bytes everywhere. Seed 0 starts at x =
    // 1; from x = 0 the shifts would yield only zeros.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Half-open: from 10 to 20 gives the ten bytes 10 through 19. Needs from <= to <= bytes.size(),
// which is not checked.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

// Shifting makes the order independent of the host: 700 (0x2BC) becomes BC 02 00 00.
Bytes Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

Bytes Le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }

// One dimension, the element count, lower bound 1, the data, lSize.
Bytes PieceRecord(const Bytes& data, std::uint32_t lSize) {
    // The fields around the data take 14 bytes, so 10 data bytes make a 24-byte record.
    return Concat({Le16(1), Le32(static_cast<std::uint32_t>(data.size())), Le32(1), data, Le32(lSize)});
}

Bytes PieceRecord(const Bytes& data) { return PieceRecord(data, static_cast<std::uint32_t>(data.size())); }

}  // namespace testing_support
