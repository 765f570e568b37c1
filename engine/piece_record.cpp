/*
 * Turns data bytes and lSize into a record of header, data and trailer, and checks such a header
 * when reading. The writer gathers a large buffer of the caller's in one write, builds a record
 * that fits in the copier's write area, or writes the start from there and streams the remainder
 * from data.rest. Writes follow one another at the file's position, so their order is the layout.
 */
#include "piece_record.h"

#include <cstring>

#include "layout.h"

namespace engine {
namespace {

void MakePieceHeader(std::uint32_t count, std::uint8_t* header) {
    layout::Put16(header, layout::kDimensions);
    layout::Put32(header + 2, count);
    layout::Put32(header + 6, static_cast<std::uint32_t>(layout::kLowerBound));
}

}  // namespace

// Widened before adding: a count of 4294967295 plus header and trailer does not fit 32 bits.
std::uint64_t PieceRecordLength(std::uint32_t count) {
    return layout::kPieceHeader + std::uint64_t{count} + layout::kPieceTrailer;
}

// data.inMemory must not exceed count, or count - inRecord would wrap; above kBufferSize it must
// equal count, as that branch never looks at data.rest.
Status WritePieceRecord(const File& piece, std::uint32_t count, std::int32_t lSize, const PieceData& data,
                        Copier& copier) {
    if (Status s = copier.Init(); !s.ok()) return s;
    std::uint8_t trailer[layout::kPieceTrailer];
    layout::Put32(trailer, static_cast<std::uint32_t>(lSize));
    if (data.inMemory > Copier::kBufferSize) {
        // Only a caller's own buffer is this large: written from where it is.
        std::uint8_t header[layout::kPieceHeader];
        MakePieceHeader(count, header);
        const ByteSpan parts[] = {{header, sizeof header}, {data.bytes, data.inMemory}, {trailer, sizeof trailer}};
        return piece.Write(parts);
    }
    // Built where its bytes are aligned as they will be in the file.
    std::uint8_t* record = copier.writeArea();
    MakePieceHeader(count, record);
    ShiftedCopy(record + layout::kPieceHeader, data.bytes, data.inMemory);
    std::size_t inRecord = data.inMemory;
    if (inRecord < count && count <= Copier::kBufferSize && data.rest) {
        // The rest straight into its place in the record.
        if (Status s = data.rest->ReadExactly(record + layout::kPieceHeader + inRecord, count - inRecord,
                                              Fault::ReadError);
            !s.ok())
            return s;
        // With count 1000 and 200 bytes in memory, 800 were read in behind them, so the test below
        // finds the record complete and one write suffices.
        inRecord = count;
    }
    const std::size_t head = layout::kPieceHeader + inRecord;
    if (inRecord == count) {
        // The whole record in one call.
        std::memcpy(record + head, trailer, sizeof trailer);
        const ByteSpan whole{record, head + sizeof trailer};
        return piece.Write(std::span(&whole, 1));
    }
    const ByteSpan first{record, head};
    if (Status s = piece.Write(std::span(&first, 1)); !s.ok()) return s;
    if (!data.rest) return Status(Fault::ReadError);
    WriteBehind behind;
    // These bytes did not pass through Copy, so behind is told of them here, before Copy reports
    // its own.
    behind.Wrote(piece, head);
    if (Status s = copier.Copy(*data.rest, data.restAt, piece, head, count - inRecord, Fault::ReadError, &behind);
        !s.ok())
        return s;
    const ByteSpan last{trailer, sizeof trailer};
    return piece.Write(std::span(&last, 1));
}

// head must have room for want bytes; a want beyond the header brings the first data bytes along
// in the same read.
Status ReadPieceStart(const File& file, std::uint64_t size, std::uint8_t* head, std::size_t want,
                      std::uint32_t& count) {
    if (size < layout::kPieceHeader + layout::kPieceTrailer || want < layout::kPieceHeader || want > size)
        return Status(Fault::BadRecord, file.path());
    if (Status s = file.ReadExactly(head, want, Fault::BadRecord); !s.ok()) return s;
    if (layout::Get16(head) != layout::kDimensions) return Status(Fault::BadRecord, file.path());
    // Set before the length check below, so count means something only when the result is ok.
    // Bytes after the record are accepted.
    count = layout::Get32(head + 2);
    // The lower bound at head + 6 only sets an index base; nothing depends on it.
    if (layout::kPieceHeader + std::uint64_t{count} + layout::kPieceTrailer > size)
        return Status(Fault::BadRecord, file.path());
    return Status();
}

}  // namespace engine
