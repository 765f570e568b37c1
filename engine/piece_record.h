// The parts of a piece record around its data, shared by the record calls,
// the split and the assembly.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "errors.h"
#include "file.h"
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

// Opens (creating, 0666 less the umask) a piece or template file for
// writing from its first byte; only a regular file will do. st is its state
// before the write.
[[nodiscard]] Status OpenRecordForWriting(const std::string& path, File& file, struct stat& st);

// Cuts what an older, longer file had beyond the record and closes. Opening
// with O_TRUNC instead would make ext4 flush the old data at close.
[[nodiscard]] Status FinishRecord(File& file, const struct stat& before, std::uint64_t length);

}  // namespace engine
