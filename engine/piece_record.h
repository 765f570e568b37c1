// The parts of a piece record around its data, shared by the record calls,
// the split and the assembly.
#pragma once

#include <cstdint>
#include "layout.h"

namespace engine {

struct PieceFrame {
    std::uint8_t header[layout::kPieceHeader];
    std::uint8_t trailer[layout::kPieceTrailer];
};

// Header and trailer of a record of count data bytes with the given lSize.
PieceFrame MakePieceFrame(std::uint32_t count, std::int32_t lSize);

// The data byte count from a header, or false when it is not one dimension or
// the record does not fit a file of fileSize bytes.
bool ParsePieceHeader(const std::uint8_t* header, std::uint64_t fileSize, std::uint32_t& count);

}  // namespace engine
