#include <splitmerge/split.h>

#include <cmath>
#include <limits>

#include <splitmerge/naming.h>

#include "copy.h"
#include "durability.h"
#include "file.h"
#include "folder.h"
#include "guard.h"
#include "paths.h"
#include "piece_record.h"
#include "read_ahead.h"
#include "target.h"
#include "template_record.h"
#include "write_at_name.h"

namespace engine {
namespace {

constexpr std::uint64_t kMaxSource = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMaxPieces = std::numeric_limits<std::int16_t>::max();
// Pieces smaller than this come from the read-ahead, so that many of them
// cost one read; larger ones are read straight into their record.
constexpr std::uint32_t kReadStraight = std::uint32_t{64} << 10;

// Only a regular file of 32-bit length will do.
Status LengthOf(const Facts& facts, const std::string& path, std::int32_t& length) {
    if (Status s = RegularOnly(facts, path); !s.ok()) return s;
    if (facts.size > kMaxSource) return Status(Fault::FileTooLarge, path);
    length = static_cast<std::int32_t>(facts.size);
    return Status();
}

// The number of pieces: length / unit rounded up, exact in doubles for 32-bit operands.
Status CountPieces(std::int32_t length, std::int32_t unit, std::int32_t& count) {
    if (unit == 0) return Status(Fault::DivisionByZero);
    const double pieces = std::ceil(static_cast<double>(length) / static_cast<double>(unit));
    if (pieces > kMaxPieces) return Status(Fault::TooManyPieces);
    if (pieces < std::numeric_limits<std::int16_t>::min()) return Status(Fault::NegativeOverflow);
    if (pieces < 1) return Status(Fault::OutOfRange);
    count = static_cast<std::int32_t>(pieces);
    return Status();
}

// What one split works with: the source open, the folder its set goes into.
struct Split {
    const Folder& folder;
    std::string leaf;  // the source's name in folder
    const File& source;
    FileId sourceId;
    Copier& copier;
    PieceFlush& flush;
};

// One piece record: header, size bytes of the source from offset at, lSize.
// Its data comes from the read-ahead, and past what that holds from the source.
Status WritePiece(const Split& split, std::int32_t k, std::uint64_t at, std::int32_t size, ReadAhead& ahead) {
    const auto count = static_cast<std::uint32_t>(size);
    PieceData data;
    if (count < kReadStraight) {
        if (Status s = ahead.Next(count, data.bytes); !s.ok()) return s;
        data.inMemory = count;
    } else {
        data.rest = &split.source;
        data.restAt = at;
    }
    Status s = WriteAtName(split.folder, PieceFileName(split.leaf, k), &split.sourceId, PieceRecordLength(count),
                           split.flush, [&](const File& piece) {
                               return WritePieceRecord(piece, count, size, data, split.copier);
                           });
    if (s.ok() && data.rest) ahead.ReadElsewhere(count);
    return s;
}

// Before any piece changes, the older template goes, and its removal reaches
// the disk: a power cut must never find it over a mixture of pieces. What
// writing the new one would refuse is refused now.
Status RemoveOlderTemplate(const Split& split, const std::string& name) {
    Target target;
    const std::string asked = split.folder.PathOf(name);
    if (Status s = FindTarget(split.folder, name, target); !s.ok()) return s;
    if (!target.exists) return Status();
    if (Status s = Writable(target, &split.sourceId, asked); !s.ok()) return s;
    if (Status s = target.folder->Remove(target.name); !s.ok()) {
        if (s.fault() == Fault::FileNotFound) return Status();
        return s;
    }
    return target.folder->Flush(split.source);
}

Status SplitAt(const std::string& sourcePath, std::int32_t unit) {
    std::int32_t length = 0;
    Facts facts;
    if (Status s = Named(Sys().LookPath(sourcePath, facts), sourcePath); !s.ok()) return s;
    if (Status s = LengthOf(facts, sourcePath, length); !s.ok()) return s;
    if (unit == std::numeric_limits<std::int32_t>::max()) return Status(Fault::Overflow);
    if (length <= unit + 1) return Status(Fault::TooSmall);
    // The template must be able to hold the path; find out before touching anything.
    SplitTemplate tpl;
    tpl.strFileName = sourcePath;
    std::vector<std::uint8_t> record;
    if (Status s = EncodeTemplate(tpl, record); !s.ok()) return s;

    File in;
    if (Status s = File::OpenPath(sourcePath, in); !s.ok()) return s;
    // What is read is the open file, whatever the name leads to by now.
    if (Status s = in.Measure(facts); !s.ok()) return s;
    if (Status s = LengthOf(facts, sourcePath, length); !s.ok()) return s;
    if (length <= unit + 1) return Status(Fault::TooSmall);
    std::int32_t count = 0;
    if (Status s = CountPieces(length, unit, count); !s.ok()) return s;
    Copier copier;
    if (Status s = copier.Init(); !s.ok()) return s;
    Folder folder;
    if (Status s = Folder::Open(FolderOf(sourcePath), folder); !s.ok()) return s;

    PieceFlush flush(&folder);
    const Split split{folder, LeafOf(sourcePath), in, facts.id, copier, flush};
    const std::string templateName = TemplateFileName(split.leaf);
    if (Status s = RemoveOlderTemplate(split, templateName); !s.ok()) return s;

    ReadAhead ahead(in, copier.readArea(), Copier::kBufferSize + Copier::kPage, static_cast<std::uint64_t>(length));
    const std::int32_t last = length - (count - 1) * unit;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t size = k + 1 < count ? unit : last;
        const std::uint64_t at = std::uint64_t{static_cast<std::uint32_t>(k)} * static_cast<std::uint32_t>(unit);
        if (Status s = WritePiece(split, k, at, size, ahead); !s.ok()) return s;
    }
    Facts now;
    if (Status s = in.Measure(now); !s.ok()) return s;
    if (Status s = LengthOf(now, sourcePath, tpl.lFileLength); !s.ok()) return s;
    // Every piece is on the disk before a template describes them.
    if (Status s = flush.Finish(); !s.ok()) return s;
    (void)in.Close();
    tpl.iPieceCount = static_cast<std::int16_t>(count);
    tpl.lFirstIndex = 0;
    return WriteTemplate(folder, templateName, tpl, &split.sourceId);
}

}  // namespace

bool SplitFile(const std::string& strFileToSplit, std::string& strErrMsg, std::int32_t lPerUnit) noexcept {
    // strErrMsg changes only on failure, so work on a local text.
    std::string message;
    const bool ok = Report(Guard([&] { return SplitAt(strFileToSplit, lPerUnit); }), message);
    if (!ok) strErrMsg.swap(message);
    return ok;
}

}  // namespace engine
