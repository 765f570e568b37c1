#include <splitmerge/split.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <splitmerge/naming.h>

#include "files/copy.h"
#include "files/durability.h"
#include "files/file.h"
#include "files/folder.h"
#include "guard.h"
#include "text/paths.h"
#include "format/piece_record.h"
#include "files/read_ahead.h"
#include "files/set_lock.h"
#include "files/target.h"
#include "format/template_record.h"
#include "files/write_at_name.h"
#include "files/writer_threads.h"
#include "files/written_files.h"
#include "split_checks.h"

namespace engine {
namespace {

constexpr std::uint64_t kMaxSource = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMaxPieces = std::numeric_limits<std::int16_t>::max();

// Threads that write pieces while this one makes the next, for a split
// large enough for them to pay for themselves: tiny pieces cost more to
// hand over than to write.
constexpr std::int32_t kLargeSplit = 16 << 20;
constexpr unsigned kWriters = 2;
// Where each piece must be flushed on its own, the most flushed at once, for
// a large split or many pieces.
constexpr std::int32_t kManyPieces = 64;
constexpr unsigned kFlushThreads = 8;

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

// A size of 0 is what /proc and the like report for data they make as it is
// read: such a file is no file to split.
Status TooSmallOrNoFile(const File& in, const Facts& facts) {
    if (facts.size == 0) {
        std::uint8_t byte = 0;
        std::size_t got = 0;
        if (Status s = in.ReadSome(&byte, 1, got); !s.ok()) return s;
        if (got > 0) return Status(Fault::NotARegularFile, in.path());
    }
    return Status(Fault::TooSmall);
}

// Whether the source is as it was when the split began: what a program
// writing into it changes, in place, through a mapping or at its end.
bool Unchanged(const Facts& before, const Facts& now) {
    return before.id == now.id && before.size == now.size && before.modified == now.modified &&
           before.changed == now.changed;
}

// What one split works with: the source open, the folder its set goes into.
struct Split {
    const Folder& folder;
    std::string leaf;  // the source's name in folder
    const File& source;
    FileId sourceId;
    Copier& copier;
    PieceFlush& flush;
    SetLocks& locks;
    WrittenFiles& written;
};

// One piece record: header, size bytes of the source from offset at, lSize,
// written by writers. Pieces that fit the copy buffer come from the
// read-ahead, so that small ones share a read, and every read lands where the
// buffer is aligned as the source: read straight behind the record's header
// instead, the kernel's copy into a misaligned buffer took a fifth of a
// split's time on an AMD EPYC. Larger pieces are read from the source a
// buffer at a time. Either way the bytes are shifted into a buffer aligned as
// the piece, and written from there.
Status WritePiece(const Split& split, WriterThreads& writers, std::int32_t k, std::uint64_t at, std::int32_t size,
                  ReadAhead& readAhead) {
    const auto count = static_cast<std::uint32_t>(size);
    const bool ahead = count <= Copier::kBufferSize;
    const std::uint8_t* bytes = nullptr;
    if (ahead) {
        if (Status s = readAhead.Next(count, bytes); !s.ok()) return s;
    }
    const std::string name = PieceFileName(split.leaf, k);
    const std::uint64_t length = PieceRecordLength(count);
    File file;
    AtName piece;
    Status s = OpenAtName(split.folder, name, &split.sourceId, length,
                          [&](const File& opened) {
                              Facts facts;
                              if (Status m = MeasureAtName(opened, piece, facts); !m.ok()) return m;
                              // Another name of the set led here: a link made by hand or by a tool.
                              if (!split.written.Add(facts.id))
                                  return Status(Fault::NamesShareAFile, split.folder.PathOf(name));
                              // A first piece made anew holds the set from now on.
                              if (k == 0) return split.locks.HoldAt(split.folder, name, true, &facts.id);
                              return Status();
                          },
                          file, piece);
    if (!s.ok()) return s;
    WriterThreads::Ending ending;
    ending.before = [piece](File& f) { return AfterWriting(f, piece); };
    ending.inTurn = [piece, &flush = split.flush](File& f) {
        if (Status d = flush.Finished(f, *piece.folder, piece.length); !d.ok()) return d;
        return f.Close();
    };
    const auto item = static_cast<std::uint32_t>(k);
    if (Status b = writers.Begin(item, std::move(file), !ahead, std::move(ending)); !b.ok()) return b;
    std::uint8_t* area = nullptr;
    if (ahead) {
        if (Status b = writers.Buffer(area); !b.ok()) return b;
        if (Status w = writers.Write(area, BuildPieceRecord(area, bytes, count, size)); !w.ok()) return w;
        return writers.End();
    }
    const PieceFrame frame = FrameOf(count, size);
    if (Status w = writers.WriteSmall(frame.header, sizeof frame.header); !w.ok()) return w;
    std::uint64_t from = at, to = sizeof frame.header;
    for (std::uint64_t left = count; left > 0;) {
        std::uint8_t* in = split.copier.readArea() + from % Copier::kPage;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, Copier::kBufferSize - from % Copier::kPage));
        std::size_t got = 0;
        if (Status r = split.source.ReadSome(in, want, got); !r.ok()) return r;
        if (got == 0) return Status(Fault::ReadError, split.source.path());
        if (Status b = writers.Buffer(area); !b.ok()) return b;
        std::uint8_t* out = area + to % Copier::kPage;
        ShiftedCopy(out, in, got);
        if (Status w = writers.Write(out, got); !w.ok()) return w;
        from += got;
        to += got;
        left -= got;
    }
    if (Status w = writers.WriteSmall(frame.trailer, sizeof frame.trailer); !w.ok()) return w;
    readAhead.ReadElsewhere(count);
    return writers.End();
}

// Before any piece changes, the older template goes, and its removal reaches
// the disk: a power cut must never find it over a mixture of pieces. What
// writing the new one would refuse is refused now.
// The older template is held while it goes, so that no assembly reads it
// meanwhile.
Status RemoveOlderTemplate(const Split& split, const std::string& name) {
    Target target;
    const std::string asked = split.folder.PathOf(name);
    if (Status s = FindTarget(split.folder, name, target); !s.ok()) return s;
    if (!target.exists) return Status();
    if (Status s = Writable(target, &split.sourceId, asked); !s.ok()) return s;
    std::optional<FileId> held;
    if (Status s = split.locks.HoldAt(split.folder, name, true, &target.facts.id, &held); !s.ok()) return s;
    if (Status s = target.folder->Remove(target.name); !s.ok()) {
        if (s.fault() == Fault::FileNotFound) return Status();
        return s;
    }
    if (held) split.locks.Release(*held);
    return target.folder->Flush(split.source);
}

// The template must not be written over the source or a file this split wrote.
Status TemplateApart(const Split& split, const std::string& name) {
    Target target;
    if (Status s = FindTarget(split.folder, name, target); !s.ok()) return s;
    if (Status s = Writable(target, &split.sourceId, split.folder.PathOf(name)); !s.ok()) return s;
    if (target.exists && split.written.Has(target.facts.id))
        return Status(Fault::NamesShareAFile, split.folder.PathOf(name));
    return Status();
}

Status SplitAt(const std::string& sourcePath, std::int32_t unit) {
    if (sourcePath.empty()) return Status(Fault::InvalidName);
    // The set goes beside the source's name, into the folder that holds it.
    Folder folder;
    if (Status s = Named(Folder::Open(FolderOf(sourcePath), folder), sourcePath); !s.ok()) return s;
    Target source;
    if (Status s = FindTarget(folder, LeafOf(sourcePath), source); !s.ok()) return s;
    if (!source.exists) return Status(Fault::FileNotFound, sourcePath);
    std::int32_t length = 0;
    if (Status s = LengthOf(source.facts, sourcePath, length); !s.ok()) return s;
    if (unit == std::numeric_limits<std::int32_t>::max()) return Status(Fault::Overflow);
    // A size of 0 is looked into once the file is open.
    if (length > 0 && length <= unit + 1) return Status(Fault::TooSmall);
    // The template must be able to hold the path; find out before touching anything.
    SplitTemplate tpl;
    tpl.strFileName = sourcePath;
    std::vector<std::uint8_t> record;
    if (Status s = EncodeTemplate(tpl, record); !s.ok()) return s;

    File in;
    if (Status s = source.folder->Open(source.name, Access::Read, in); !s.ok()) return Named(s, sourcePath);
    in.ReportAs(sourcePath);
    // What is read is the open file, whatever the name leads to by now.
    Facts facts;
    if (Status s = in.Measure(facts); !s.ok()) return s;
    if (Status s = LengthOf(facts, sourcePath, length); !s.ok()) return s;
    if (length <= unit + 1) return TooSmallOrNoFile(in, facts);
    std::int32_t count = 0;
    if (Status s = CountPieces(length, unit, count); !s.ok()) return s;
    Copier copier;
    if (Status s = copier.Init(); !s.ok()) return s;
    // One split of a source at a time.
    SetLocks locks;
    if (Status s = locks.Hold(in, true); !s.ok()) return s;

    PieceFlush flush(&folder);
    WrittenFiles written(static_cast<std::size_t>(count));
    const Split split{folder, LeafOf(sourcePath), in, facts.id, copier, flush, locks, written};
    const std::string templateName = TemplateFileName(split.leaf);
    // One split or assembly of the set at a time: the set is held through its first piece.
    if (Status s = locks.HoldAt(folder, PieceFileName(split.leaf, 0), true); !s.ok()) return s;
    // From here on only the disk, or another program, can stop the split.
    const SetToWrite set{folder, split.leaf, facts.id, count, unit, length, record.size()};
    if (Status s = CheckSet(set); !s.ok()) return s;
    if (Status s = RemoveOlderTemplate(split, templateName); !s.ok()) return s;

    ReadAhead ahead(in, copier.readArea(), Copier::kBufferSize + Copier::kPage, static_cast<std::uint64_t>(length));
    const std::int32_t last = length - (count - 1) * unit;
    {
        // Every piece is written and finished before anything below.
        if (length >= kLargeSplit || count >= kManyPieces) flush.FlushOnThreads(kFlushThreads);
        WriterThreads writers(length >= kLargeSplit ? kWriters : 0, copier.writeArea());
        std::int32_t k = 0;
        Status s;
        for (; k < count && s.ok(); ++k) {
            const std::int32_t size = k + 1 < count ? unit : last;
            const std::uint64_t at = std::uint64_t{static_cast<std::uint32_t>(k)} * static_cast<std::uint32_t>(unit);
            s = WritePiece(split, writers, k, at, size, ahead);
        }
        if (Status w = writers.Finish(static_cast<std::uint32_t>(k - 1), s); !w.ok()) return w;
    }
    // Every piece is on the disk before a template describes them.
    if (Status s = flush.Finish(); !s.ok()) return s;
    // A link made to the source changes it too; that is the likelier cause.
    if (Status s = TemplateApart(split, templateName); !s.ok()) return s;
    Facts now;
    if (Status s = in.Measure(now); !s.ok()) return s;
    if (!Unchanged(facts, now)) return Status(Fault::SourceChanged, sourcePath);
    tpl.lFileLength = length;
    tpl.iPieceCount = static_cast<std::int16_t>(count);
    tpl.lFirstIndex = 0;
    // The source and the set stay held until the template is named.
    return WriteTemplate(folder, templateName, tpl, &split.sourceId, &written);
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
