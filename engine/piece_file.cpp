#include <cerrno>
#include <cstring>
#include <limits>

#include "errors.h"
#include "guarded.h"
#include "layout.h"
#include "records.h"
#include "whole_file.h"

namespace engine {
namespace {

// Records up to this size are read with one call and copied out.
constexpr std::size_t kSmallFile = 4096;

// Validates the header against the file's size and gives the data byte count.
bool ParseHeader(const std::uint8_t* header, long long fileSize, std::size_t& count) {
    if (layout::Get16(header) != layout::kDimensions) return false;
    count = layout::Get32(header + 2);
    // The lower bound at header + 6 only sets an index base; nothing depends on it.
    return static_cast<long long>(layout::kPieceHeader + count + layout::kPieceTrailer) <= fileSize;
}

constexpr int kDamaged = -1;  // what ReadExactly gives for a file that ends early

// Reads one record of a file of size bytes; returns 0, an errno or kDamaged.
int ReadRecord(int fd, long long size, ByteArena& arena, FilePiece& piece) {
    if (size < static_cast<long long>(layout::kPieceHeader + layout::kPieceTrailer)) return kDamaged;
    // A small file comes in with one call; a large one header first, so that
    // the data lands straight in its buffer.
    std::uint8_t head[kSmallFile];
    const bool whole = size <= static_cast<long long>(kSmallFile);
    if (int err = ReadExactly(fd, head, whole ? static_cast<std::size_t>(size) : layout::kPieceHeader)) return err;
    std::size_t count = 0;
    if (!ParseHeader(head, size, count)) return kDamaged;
    std::uint8_t* data = arena.Allocate(count);
    if (!data) return ENOMEM;
    std::uint8_t trailer[layout::kPieceTrailer];
    if (whole) {
        std::memcpy(data, head + layout::kPieceHeader, count);
        std::memcpy(trailer, head + layout::kPieceHeader + count, sizeof trailer);
    } else {
        // The trailer is read apart: behind the data it could cost a whole huge page.
        if (int err = ReadExactly(fd, data, count)) return err;
        if (int err = ReadExactly(fd, trailer, sizeof trailer)) return err;
    }
    piece.bytData = {data, count};
    piece.lSize = static_cast<std::int32_t>(layout::Get32(trailer));
    return 0;
}

}  // namespace

bool WritePieceFile(const std::string& strFileName, const FilePiece& piece, std::string& strErrMsg) noexcept {
    return Guarded(strErrMsg, strFileName, true, [&] {
        if (piece.bytData.size() > std::numeric_limits<std::uint32_t>::max()) {
            strErrMsg = Describe(Fault::Overflow);
            return false;
        }
        std::uint8_t header[layout::kPieceHeader];
        layout::Put16(header, layout::kDimensions);
        layout::Put32(header + 2, static_cast<std::uint32_t>(piece.bytData.size()));
        layout::Put32(header + 6, static_cast<std::uint32_t>(layout::kLowerBound));
        std::uint8_t trailer[layout::kPieceTrailer];
        layout::Put32(trailer, static_cast<std::uint32_t>(piece.lSize));
        iovec parts[] = {
            {header, sizeof header},
            {const_cast<std::uint8_t*>(piece.bytData.data()), piece.bytData.size()},
            {trailer, sizeof trailer},
        };
        return ReplaceFileContent(strFileName, parts, 3, strErrMsg);
    });
}

bool ReadPieceFile(const std::string& strFileName, ByteArena& arena, FilePiece& piece,
                   std::string& strErrMsg) noexcept {
    return Guarded(strErrMsg, strFileName, false, [&] {
        Fd fd;
        long long size = 0;
        if (!OpenForReading(strFileName, fd, size, strErrMsg)) return false;
        const int err = ReadRecord(fd.get(), size, arena, piece);
        if (err == 0) return true;
        if (err == ENOMEM) strErrMsg = Describe(Fault::OutOfMemory);
        else if (err == kDamaged) strErrMsg = Describe(Fault::BadRecord, strFileName);
        else strErrMsg = Describe(FaultFromErrno(err, strFileName, false), strFileName);
        return false;
    });
}

}  // namespace engine
