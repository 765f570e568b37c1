// The one writer and the one reader of piece records: the split, the
// assembly and the public record calls all go through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <splitmerge/errors.h>

#include "copy.h"
#include "file.h"

namespace engine {

// Where a record's data comes from: its first inMemory bytes at bytes, the
// rest (if any) read from rest, whose position is at offset restAt.
struct PieceData {
    const std::uint8_t* bytes = nullptr;
    std::size_t inMemory = 0;
    const File* rest = nullptr;
    std::uint64_t restAt = 0;
};

// The length of the record of count data bytes.
std::uint64_t PieceRecordLength(std::uint32_t count);

// Writes the record of count data bytes and lSize into piece, from its start.
[[nodiscard]] Status WritePieceRecord(const File& piece, std::uint32_t count, std::int32_t lSize,
                                      const PieceData& data, Copier& copier);

// Where an open piece file's data is: its byte count, and its offset in the
// file, where the file's position stands after ReadPieceStart.
struct PieceStart {
    std::uint32_t count = 0;
    std::uint64_t dataAt = 0;
};

// Reads the header of an open piece file of size bytes. BadRecord unless it
// is one dimension and the whole record fits the file, so a hostile count
// never decides how much is read or allocated.
[[nodiscard]] Status ReadPieceStart(const File& file, std::uint64_t size, PieceStart& start);

// Reads a whole piece file of size bytes and appends its data to data (a
// small file with one call); lSize is its trailer's.
[[nodiscard]] Status ReadPieceData(const File& file, std::uint64_t size, std::vector<std::uint8_t>& data,
                                   std::int32_t& lSize);

}  // namespace engine
