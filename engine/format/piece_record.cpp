/*
 * Converts between a piece's data and its record: a 10-byte header, the data and a 4-byte trailer.
 * For writing, FrameOf makes both ends, and the data is either joined to them in one buffer or
 * handed over as a separate part. For reading, CheckHeader holds the stored count against the
 * file's size before that count is used to find or allocate anything. The readers need the file to
 * stand at its first byte.
 */
#include "format/piece_record.h"

#include <cstring>

#include "format/layout.h"

namespace engine {
namespace {

// A piece file of up to this size is read with one call.
constexpr std::uint64_t kWholeRead = std::uint64_t{64} << 10;

void MakePieceHeader(std::uint32_t count, std::uint8_t* header) {
    layout::Put16(header, layout::kDimensions);
    layout::Put32(header + 2, count);
    layout::Put32(header + 6, static_cast<std::uint32_t>(layout::kLowerBound));
}

// The header at head of a file of size bytes.
Status CheckHeader(const File& file, std::uint64_t size, const std::uint8_t* head, PieceStart& start) {
    if (layout::Get16(head) != layout::kDimensions) return Status(Fault::BadRecord, file.path());
    // The sum below is made in 64 bits: a count of 0xFFFFFFFF gives 4294967309, where 32 bits
    // would wrap to 13 and pass. A file longer than its record is accepted.
    start.count = layout::Get32(head + 2);
    start.dataAt = layout::kPieceHeader;
    // The lower bound at head + 6 only sets an index base; nothing depends on it.
    if (layout::kPieceHeader + std::uint64_t{start.count} + layout::kPieceTrailer > size)
        return Status(Fault::BadRecord, file.path());
    return Status();
}

// The record of before, count bytes and after, at record, with the bytes where they stand in the file.
std::size_t Build(std::uint8_t* record, ByteSpan before, const std::uint8_t* bytes, std::uint32_t count,
                  ByteSpan after) {
    // For 5 data bytes the header fills offsets 0 to 9, the data 10 to 14 and the trailer 15 to
    // 18, so the result is 19.
    std::memcpy(record, before.data, before.size);
    ShiftedCopy(record + before.size, bytes, count);
    std::memcpy(record + before.size + count, after.data, after.size);
    return before.size + count + after.size;
}

}  // namespace

PieceFrame FrameOf(std::uint32_t count, std::int32_t lSize) {
    // The arrays' sizes are plain numbers in the header file; these checks tie them to the layout,
    // because the Put calls below write without knowing an array's length.
    static_assert(sizeof(PieceFrame::header) == layout::kPieceHeader);
    static_assert(sizeof(PieceFrame::trailer) == layout::kPieceTrailer);
    PieceFrame frame;
    MakePieceHeader(count, frame.header);
    layout::Put32(frame.trailer, static_cast<std::uint32_t>(lSize));
    return frame;
}

std::size_t BuildPieceRecord(std::uint8_t* into, const std::uint8_t* bytes, std::uint32_t count, std::int32_t lSize) {
    const PieceFrame frame = FrameOf(count, lSize);
    return Build(into, {frame.header, sizeof frame.header}, bytes, count, {frame.trailer, sizeof frame.trailer});
}

std::uint64_t PieceRecordLength(std::uint32_t count) {
    return layout::kPieceHeader + std::uint64_t{count} + layout::kPieceTrailer;
}

Status WritePieceRecord(const File& piece, std::int32_t lSize, const PieceData& data) {
    // The count is fixed in the header before any data is written, so WriteBetween must deliver
    // exactly data.size() bytes.
    const PieceFrame frame = FrameOf(data.size(), lSize);
    return data.WriteBetween(piece, ByteSpan{frame.header, sizeof frame.header},
                             ByteSpan{frame.trailer, sizeof frame.trailer});
}

Status BytesData::WriteBetween(const File& piece, ByteSpan before, ByteSpan after) const {
    const ByteSpan parts[] = {before, {bytes_, count_}, after};
    // Larger data is passed on uncopied as three parts. At exactly kBufferSize the data still
    // takes the path below, so the write area must have room for 14 bytes more.
    if (count_ > Copier::kBufferSize) return piece.Write(parts);
    // Built where its bytes are aligned as they will be in the file, and
    // written with one call.
    if (Status s = copier_.Init(); !s.ok()) return s;
    std::uint8_t* record = copier_.writeArea();
    const ByteSpan whole{record, Build(record, before, bytes_, count_, after)};
    return piece.Write(std::span(&whole, 1));
}

Status ReadPieceStart(const File& file, std::uint64_t size, PieceStart& start) {
    std::uint8_t header[layout::kPieceHeader];
    // Even a record without data takes 14 bytes.
    if (size < layout::kPieceHeader + layout::kPieceTrailer) return Status(Fault::BadRecord, file.path());
    if (Status s = file.ReadExactly(header, sizeof header, Fault::BadRecord); !s.ok()) return s;
    return CheckHeader(file, size, header, start);
}

Status ReadPieceData(const File& file, std::uint64_t size, std::vector<std::uint8_t>& data, std::int32_t& lSize) {
    std::uint8_t trailer[layout::kPieceTrailer];
    PieceStart start;
    // Data may already hold earlier pieces, so everything is placed from here on. After a failure
    // the bytes past this point mean nothing.
    const std::size_t at = data.size();
    if (size <= kWholeRead) {
        // With one call; then only the data stays.
        if (size < layout::kPieceHeader + layout::kPieceTrailer) return Status(Fault::BadRecord, file.path());
        data.resize(at + static_cast<std::size_t>(size));
        if (Status s = file.ReadExactly(data.data() + at, static_cast<std::size_t>(size), Fault::BadRecord); !s.ok())
            return s;
        // This must come before the trailer is copied, as the unchecked count could point outside
        // the buffer.
        if (Status s = CheckHeader(file, size, data.data() + at, start); !s.ok()) return s;
        std::memcpy(trailer, data.data() + at + start.dataAt + start.count, sizeof trailer);
        // The trailer is already saved, so it may be cut off. With 100 bytes held before and a
        // 19-byte record of 5 data bytes, 119 shrinks to 109 here and to 105 with the resize,
        // which also drops anything after the record.
        data.erase(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + start.dataAt));
        data.resize(at + start.count);
    } else {
        if (Status s = ReadPieceStart(file, size, start); !s.ok()) return s;
        // The count has passed the size check, so this never asks for more than the file's own
        // length.
        data.resize(at + start.count);
        if (Status s = file.ReadExactly(data.data() + at, start.count, Fault::BadRecord); !s.ok()) return s;
        if (Status s = file.ReadExactly(trailer, sizeof trailer, Fault::BadRecord); !s.ok()) return s;
    }
    // Passed on as stored, without comparing it to the count.
    lSize = static_cast<std::int32_t>(layout::Get32(trailer));
    return Status();
}

}  // namespace engine
