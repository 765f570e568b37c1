/*
 * Writes and reads a piece record as a whole file: a header with the byte count, the data, then a
 * trailer holding lSize. The two public calls run their work inside Guard and turn its Status into
 * a bool and a message through Report. Writing goes through WriteNewFile, whose callback picks a
 * way to emit the record by where the data lies and how large it is. Reading checks the count
 * against the file's size before allocating, and changes the caller's piece only after the last
 * read succeeded.
 */
#include <fcntl.h>
#include <sys/uio.h>

#include <cstring>
#include <limits>

#include <splitmerge/records.h>

#include "copy.h"
#include "file.h"
#include "guard.h"
#include "layout.h"
#include "new_file.h"
#include "piece_record.h"

namespace engine {
namespace {

// A file of up to this size is read with one call.
constexpr std::size_t kSmallFile = 4096;

}  // namespace

// Fills offsets 0 to 9, the layout ReadPieceStart takes apart again.
void MakePieceHeader(std::uint32_t count, std::uint8_t* header) {
    layout::Put16(header, layout::kDimensions);
    layout::Put32(header + 2, count);
    layout::Put32(header + 6, static_cast<std::uint32_t>(layout::kLowerBound));
}

// The first data.inMemory bytes come from data.bytes, the remaining ones up to count from
// data.rest. inMemory must not exceed count, or the unsigned count - inRecord wraps.
Status WritePieceRecord(const std::string& name, const HowToWrite& how, std::uint32_t count, std::int32_t lSize,
                        const PieceData& data, Copier& copier) {
    if (Status s = copier.Init(); !s.ok()) return s;
    std::uint8_t trailer[layout::kPieceTrailer];
    layout::Put32(trailer, static_cast<std::uint32_t>(lSize));
    // Widened before the sum, so that a count near the 32-bit limit cannot wrap.
    const std::uint64_t length = layout::kPieceHeader + std::uint64_t{count} + layout::kPieceTrailer;
    return WriteNewFile(name, how, length, [&](const File& piece) -> Status {
        // This path never looks at data.rest, so inMemory must equal count here for the header to
        // be true.
        if (data.inMemory > Copier::kBufferSize) {
            // Only a caller's own buffer is this large: written from where it is.
            std::uint8_t header[layout::kPieceHeader];
            MakePieceHeader(count, header);
            iovec parts[] = {{header, sizeof header},
                             {const_cast<std::uint8_t*>(data.bytes), data.inMemory},
                             {trailer, sizeof trailer}};
            return piece.WriteAll(parts, 3);
        }
        // Built where its bytes are aligned as they will be in the file.
        std::uint8_t* record = copier.writeArea();
        MakePieceHeader(count, record);
        ShiftedCopy(record + layout::kPieceHeader, data.bytes, data.inMemory);
        std::size_t inRecord = data.inMemory;
        // ReadExactly takes no offset, so rest must already stand at its first wanted byte.
        if (inRecord < count && count <= Copier::kBufferSize && data.rest) {
            // The rest straight into its place in the record: one write of
            // the record cost less than three of its parts around a splice.
            if (Status s = data.rest->ReadExactly(record + layout::kPieceHeader + inRecord, count - inRecord,
                                                  Fault::ReadError);
                !s.ok())
                return s;
            inRecord = count;
        }
        const std::size_t head = layout::kPieceHeader + inRecord;
        // Also the way of an empty piece: with count 0 the record is just header and trailer.
        if (inRecord == count) {
            // The whole record in one call.
            std::memcpy(record + head, trailer, sizeof trailer);
            iovec whole{record, head + sizeof trailer};
            return piece.WriteAll(&whole, 1);
        }
        iovec first{record, head};
        if (Status s = piece.WriteAll(&first, 1); !s.ok()) return s;
        // The header already promises count bytes and there is no source for the missing ones.
        if (!data.rest) return Status(Fault::ReadError);
        WriteBehind behind;
        behind.Wrote(piece, head);
        // The copy lands at offset head, right behind the bytes just written; the trailer then
        // follows at the position the copy leaves.
        if (Status s = copier.Copy(*data.rest, data.restAt, piece, head, count - inRecord, Fault::ReadError,
                                   &behind);
            !s.ok())
            return s;
        iovec last{trailer, sizeof trailer};
        return piece.WriteAll(&last, 1);
    });
}

// Reads want bytes from the file's start into head, which must have room for them; those beyond
// the header are left for the caller to take apart. count can be relied on only after an ok
// status, since it is set before the record's length is checked. Bytes after the record are
// tolerated.
Status ReadPieceStart(const File& file, std::uint64_t size, std::uint8_t* head, std::size_t want,
                      std::uint32_t& count) {
    if (size < layout::kPieceHeader + layout::kPieceTrailer || want < layout::kPieceHeader || want > size)
        return Status(Fault::BadRecord, file.path());
    if (Status s = file.ReadExactly(head, want, Fault::BadRecord); !s.ok()) return s;
    if (layout::Get16(head) != layout::kDimensions) return Status(Fault::BadRecord, file.path());
    count = layout::Get32(head + 2);
    // The lower bound at head + 6 only sets an index base; nothing depends on it.
    if (layout::kPieceHeader + std::uint64_t{count} + layout::kPieceTrailer > size)
        return Status(Fault::BadRecord, file.path());
    return Status();
}

bool WritePieceFile(const std::string& strFileName, const FilePiece& piece, std::string& strErrMsg) noexcept {
    return Report(Guard([&] {
                      // The count field has 32 bits. Without this check 4294967296 bytes would be
                      // cast to a count of 0. Refused before the file is touched.
                      if (piece.bytData.size() > std::numeric_limits<std::uint32_t>::max())
                          return Status(Fault::FileTooLarge, strFileName);
                      const auto count = static_cast<std::uint32_t>(piece.bytData.size());
                      HowToWrite how;
                      how.naming = Naming::AtOnce;
                      Copier copier;
                      // inMemory equals count and there is no rest, so the callback takes either
                      // the gathered write or the single-buffer one. how.later stays null, so
                      // WriteNewFile flushes before it returns.
                      return WritePieceRecord(strFileName, how, count, piece.lSize,
                                              PieceData{piece.bytData.data(), count, nullptr, 0}, copier);
                  }),
                  strErrMsg);
}

bool ReadPieceFile(const std::string& strFileName, FilePiece& piece, std::string& strErrMsg) noexcept {
    return Report(Guard([&] {
                      File file;
                      struct stat st {};
                      if (Status s = File::OpenRegular(strFileName, O_RDONLY, 0, file, st); !s.ok()) return s;
                      const auto size = static_cast<std::uint64_t>(st.st_size);
                      std::uint8_t head[kSmallFile];
                      // A file of 4096 bytes is read whole here; one of 4097 gives only its header
                      // now, and its data and trailer in two later reads.
                      const std::size_t first = size <= kSmallFile ? static_cast<std::size_t>(size) : layout::kPieceHeader;
                      std::uint32_t count = 0;
                      if (Status s = ReadPieceStart(file, size, head, first, count); !s.ok()) return s;
                      std::vector<std::uint8_t> bytes(count);
                      std::uint8_t trailer[layout::kPieceTrailer];
                      // True just for the small file: ReadPieceStart has refused one that ends
                      // with its header. Its length check also keeps both copies inside head.
                      if (first > layout::kPieceHeader) {
                          // An empty vector's data() may be null, which memcpy must not be given
                          // even for zero bytes.
                          if (count > 0) std::memcpy(bytes.data(), head + layout::kPieceHeader, count);
                          std::memcpy(trailer, head + layout::kPieceHeader + count, sizeof trailer);
                      } else {
                          if (Status s = file.ReadExactly(bytes.data(), count, Fault::BadRecord); !s.ok()) return s;
                          if (Status s = file.ReadExactly(trailer, sizeof trailer, Fault::BadRecord); !s.ok()) return s;
                      }
                      // Nothing can fail from here on, so a failed read leaves piece as it was.
                      piece.bytData = std::move(bytes);
                      piece.lSize = static_cast<std::int32_t>(layout::Get32(trailer));
                      return Status();
                  }),
                  strErrMsg);
}

}  // namespace engine
