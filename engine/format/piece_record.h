// The one writer and the one reader of piece records: the split, the
// assembly and the public record calls all go through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <splitmerge/errors.h>

#include "files/copy.h"
#include "files/file.h"

namespace engine {

// A piece's data. The writer has it written between the record's header and
// trailer and never knows where it comes from.
class PieceData {
public:
    virtual ~PieceData() = default;
    virtual std::uint32_t size() const = 0;
    // Writes before, the data, then after, at piece's position.
    [[nodiscard]] virtual Status WriteBetween(const File& piece, ByteSpan before, ByteSpan after) const = 0;
};

// Bytes in memory.
class BytesData final : public PieceData {
public:
    BytesData(const std::uint8_t* bytes, std::uint32_t count, Copier& copier)
        : bytes_(bytes), count_(count), copier_(copier) {}
    std::uint32_t size() const override { return count_; }
    [[nodiscard]] Status WriteBetween(const File& piece, ByteSpan before, ByteSpan after) const override;

private:
    const std::uint8_t* bytes_;
    std::uint32_t count_;
    Copier& copier_;
};

// The length of the record of count data bytes.
std::uint64_t PieceRecordLength(std::uint32_t count);

// The record of count bytes at bytes and lSize, built at into, which stands
// aligned as the file's first byte and holds Copier::kBufferSize + 2 pages
// (count at most Copier::kBufferSize); its length.
std::size_t BuildPieceRecord(std::uint8_t* into, const std::uint8_t* bytes, std::uint32_t count, std::int32_t lSize);

// The header and trailer of the record of count data bytes and lSize, for
// one written in parts.
struct PieceFrame {
    std::uint8_t header[10];
    std::uint8_t trailer[4];
};
PieceFrame FrameOf(std::uint32_t count, std::int32_t lSize);

// Writes the record of data and lSize into piece, from its start.
[[nodiscard]] Status WritePieceRecord(const File& piece, std::int32_t lSize, const PieceData& data);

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
