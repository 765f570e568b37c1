#include <cstring>
#include <limits>
#include <new>

#include "errors.h"
#include "layout.h"
#include "records.h"
#include "whole_file.h"

namespace engine {
namespace {

// Records up to this size are read with one call and copied out.
constexpr std::size_t kSmallFile = 4096;

bool Damaged(std::string& strErrMsg, const std::string& name) {
    strErrMsg = Describe(Fault::BadRecord, name);
    return false;
}

// Validates the header against the file's size and gives the data byte count.
bool ParseHeader(const std::uint8_t* header, long long fileSize, std::size_t& count) {
    if (layout::Get16(header) != layout::kDimensions) return false;
    count = layout::Get32(header + 2);
    // The lower bound at header + 6 only sets an index base; nothing depends on it.
    return static_cast<long long>(layout::kPieceHeader + count + layout::kPieceTrailer) <= fileSize;
}

}  // namespace

bool WritePieceFile(const std::string& strFileName, const FilePiece& piece, std::string& strErrMsg) noexcept {
    try {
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
    } catch (const std::bad_alloc&) {
        strErrMsg = Describe(Fault::OutOfMemory);
        return false;
    } catch (...) {
        strErrMsg = Describe(Fault::WriteError, strFileName);
        return false;
    }
}

bool ReadPieceFile(const std::string& strFileName, ByteArena& arena, FilePiece& piece,
                   std::string& strErrMsg) noexcept {
    try {
        Fd fd;
        long long size = 0;
        if (!OpenForReading(strFileName, fd, size, strErrMsg)) return false;
        if (size < static_cast<long long>(layout::kPieceHeader + layout::kPieceTrailer))
            return Damaged(strErrMsg, strFileName);

        std::size_t count = 0;
        std::uint8_t* data = nullptr;
        std::uint8_t trailer[layout::kPieceTrailer];
        if (size <= static_cast<long long>(kSmallFile)) {
            std::uint8_t whole[kSmallFile];
            const int err = ReadExactly(fd.get(), whole, static_cast<std::size_t>(size));
            if (err > 0) {
                strErrMsg = Describe(FaultFromErrno(err, strFileName, false), strFileName);
                return false;
            }
            if (err < 0 || !ParseHeader(whole, size, count)) return Damaged(strErrMsg, strFileName);
            data = arena.Allocate(count);
            if (!data) {
                strErrMsg = Describe(Fault::OutOfMemory);
                return false;
            }
            std::memcpy(data, whole + layout::kPieceHeader, count);
            std::memcpy(trailer, whole + layout::kPieceHeader + count, sizeof trailer);
        } else {
            std::uint8_t header[layout::kPieceHeader];
            int err = ReadExactly(fd.get(), header, sizeof header);
            if (err == 0 && !ParseHeader(header, size, count)) return Damaged(strErrMsg, strFileName);
            if (err == 0) {
                // The trailer lands behind the data so that one read takes both.
                data = arena.Allocate(count + layout::kPieceTrailer);
                if (!data) {
                    strErrMsg = Describe(Fault::OutOfMemory);
                    return false;
                }
                err = ReadExactly(fd.get(), data, count + layout::kPieceTrailer);
            }
            if (err > 0) {
                strErrMsg = Describe(FaultFromErrno(err, strFileName, false), strFileName);
                return false;
            }
            if (err < 0) return Damaged(strErrMsg, strFileName);
            std::memcpy(trailer, data + count, sizeof trailer);
        }
        piece.bytData = {data, count};
        piece.lSize = static_cast<std::int32_t>(layout::Get32(trailer));
        return true;
    } catch (const std::bad_alloc&) {
        strErrMsg = Describe(Fault::OutOfMemory);
        return false;
    } catch (...) {
        strErrMsg = Describe(Fault::ReadError, strFileName);
        return false;
    }
}

}  // namespace engine
