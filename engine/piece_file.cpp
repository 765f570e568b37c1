#include <fcntl.h>

#include <cstring>
#include <limits>

#include "file.h"
#include "guard.h"
#include "layout.h"
#include "new_file.h"
#include "piece_record.h"
#include <splitmerge/records.h>

namespace engine {
namespace {

// Records up to this size are read with one call and copied out.
constexpr std::size_t kSmallFile = 4096;

Status ReadRecord(const File& file, std::uint64_t size, ByteArena& arena, FilePiece& piece) {
    constexpr std::size_t kFrame = layout::kPieceHeader + layout::kPieceTrailer;
    if (size < kFrame) return Status(Fault::BadRecord, file.path());
    // A small file comes in with one call; a large one header first, so that
    // the data lands straight in its buffer.
    std::uint8_t head[kSmallFile];
    const bool whole = size <= kSmallFile;
    const std::size_t first = whole ? static_cast<std::size_t>(size) : layout::kPieceHeader;
    if (Status s = file.ReadExactly(head, first, Fault::BadRecord); !s.ok()) return s;
    std::uint32_t count = 0;
    if (!ParsePieceHeader(head, size, count)) return Status(Fault::BadRecord, file.path());
    std::uint8_t* data = arena.Allocate(count);
    if (!data) return Status(Fault::OutOfMemory);
    std::uint8_t trailer[layout::kPieceTrailer];
    if (whole) {
        std::memcpy(data, head + layout::kPieceHeader, count);
        std::memcpy(trailer, head + layout::kPieceHeader + count, sizeof trailer);
    } else {
        // The trailer is read apart: behind the data it could cost a whole huge page.
        if (Status s = file.ReadExactly(data, count, Fault::BadRecord); !s.ok()) return s;
        if (Status s = file.ReadExactly(trailer, sizeof trailer, Fault::BadRecord); !s.ok()) return s;
    }
    piece.bytData = {data, count};
    piece.lSize = static_cast<std::int32_t>(layout::Get32(trailer));
    return Status();
}

}  // namespace

PieceFrame MakePieceFrame(std::uint32_t count, std::int32_t lSize) {
    PieceFrame frame{};
    layout::Put16(frame.header, layout::kDimensions);
    layout::Put32(frame.header + 2, count);
    layout::Put32(frame.header + 6, static_cast<std::uint32_t>(layout::kLowerBound));
    layout::Put32(frame.trailer, static_cast<std::uint32_t>(lSize));
    return frame;
}

bool ParsePieceHeader(const std::uint8_t* header, std::uint64_t fileSize, std::uint32_t& count) {
    if (layout::Get16(header) != layout::kDimensions) return false;
    count = layout::Get32(header + 2);
    // The lower bound at header + 6 only sets an index base; nothing depends on it.
    return layout::kPieceHeader + std::uint64_t{count} + layout::kPieceTrailer <= fileSize;
}

bool WritePieceFile(const std::string& strFileName, const FilePiece& piece, std::string& strErrMsg) noexcept {
    return Report(Guard([&] {
                      if (piece.bytData.size() > std::numeric_limits<std::uint32_t>::max())
                          return Status(Fault::FileTooLarge, strFileName);
                      const auto count = static_cast<std::uint32_t>(piece.bytData.size());
                      PieceFrame frame = MakePieceFrame(count, piece.lSize);
                      HowToWrite how;
                      how.naming = Naming::AtOnce;
                      return WriteNewFile(strFileName, how, sizeof frame.header + std::uint64_t{count} + sizeof frame.trailer,
                                          [&](const File& file) {
                                              iovec parts[] = {
                                                  {frame.header, sizeof frame.header},
                                                  {const_cast<std::uint8_t*>(piece.bytData.data()), count},
                                                  {frame.trailer, sizeof frame.trailer},
                                              };
                                              return file.WriteAll(parts, 3);
                                          });
                  }),
                  strErrMsg);
}

bool ReadPieceFile(const std::string& strFileName, ByteArena& arena, FilePiece& piece,
                   std::string& strErrMsg) noexcept {
    return Report(Guard([&] {
                      File file;
                      struct stat st {};
                      if (Status s = File::OpenRegular(strFileName, O_RDONLY, 0, file, st); !s.ok()) return s;
                      return ReadRecord(file, static_cast<std::uint64_t>(st.st_size), arena, piece);
                  }),
                  strErrMsg);
}

}  // namespace engine
