// What a piece and a template hold, as the public record calls and the
// engine's own readers and writers give them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One piece: its bytes and lSize, which the split sets to their count and
// readers keep but never use.
struct FilePiece {
    std::vector<std::uint8_t> bytData;
    std::int32_t lSize = 0;
};

// What a template file holds. strFileName is UTF-8 in memory and GB18030 on
// disk, with "€" as the single byte 0x80 as Chinese Windows stores it.
struct SplitTemplate {
    std::int32_t lFileLength = 0;
    std::string strFileName;
    std::int16_t iPieceCount = 0;
    std::int32_t lFirstIndex = 0;
};

}  // namespace engine
