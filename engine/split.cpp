#include <splitmerge/split.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <splitmerge/naming.h>

#include "copy.h"
#include "file.h"
#include "file_access.h"
#include "flush_later.h"
#include "guard.h"
#include "new_file.h"
#include "paths.h"
#include "piece_record.h"
#include "read_ahead.h"
#include "system_error.h"
#include "template_record.h"

namespace engine {
namespace {

constexpr long long kMaxSource = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMaxPieces = std::numeric_limits<std::int16_t>::max();
// Pieces smaller than this come from the read-ahead, so that many of them
// cost one read; larger ones are read straight into their record.
constexpr std::uint32_t kReadStraight = std::uint32_t{64} << 10;

// Only a regular file of 32-bit length will do.
Status LengthOf(const struct stat& st, const std::string& path, std::int32_t& length) {
    if (S_ISDIR(st.st_mode)) return Status(Fault::IsFolder, path);
    if (!S_ISREG(st.st_mode)) return Status(Fault::NotARegularFile, path);
    if (st.st_size > kMaxSource) return Status(Fault::FileTooLarge, path);
    length = static_cast<std::int32_t>(st.st_size);
    return Status();
}

// The source's length by path, before anything is opened.
Status Measure(const std::string& path, std::int32_t& length) {
    struct stat st {};
    if (Files().Stat(path.c_str(), &st) != 0) return SystemError(errno, path, false);
    return LengthOf(st, path, length);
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

// One piece record: header, size bytes of the source from offset at, lSize.
// Its data comes from the read-ahead, and past what that holds from the source.
Status WritePiece(const std::string& name, const File& source, const struct stat& sourceStat, std::uint64_t at,
                  std::int32_t size, ReadAhead& ahead, Copier& copier, FlushLater& later) {
    const auto count = static_cast<std::uint32_t>(size);
    HowToWrite how;
    how.naming = Naming::AtOnce;
    how.notThis = &sourceStat;
    how.later = &later;
    PieceData data;
    if (count < kReadStraight) {
        if (Status s = ahead.Next(count, data.bytes); !s.ok()) return s;
        data.inMemory = count;
        return WritePieceRecord(name, how, count, size, data, copier);
    }
    data.inMemory = ahead.TakeRest(count, data.bytes);
    data.rest = &source;
    data.restAt = at + data.inMemory;
    if (Status s = WritePieceRecord(name, how, count, size, data, copier); !s.ok()) return s;
    ahead.ReadElsewhere(count - data.inMemory);
    return Status();
}

// Before any piece changes, the older template goes, and its removal reaches
// the disk: a power cut must never find it over a mixture of pieces. What
// writing the new one would refuse is refused now.
Status RemoveOlderTemplate(const std::string& name, const File& source, const struct stat& sourceStat) {
    std::string target = name;
    struct stat old {};
    bool exists = false;
    if (Status s = ResolveLinks(target, old, exists); !s.ok()) return s;
    if (!exists) return Status();
    if (S_ISDIR(old.st_mode)) return Status(Fault::IsFolder, target);
    if (SameFile(old, sourceStat)) return Status(Fault::SameAsSource, name);
    if (!S_ISREG(old.st_mode)) return Status(Fault::NotARegularFile, target);
    // The folder alone would let it be removed.
    if (Files().AccessToWrite(target.c_str()) != 0) return SystemError(errno, target, true);
    if (Files().Unlink(target.c_str()) != 0) {
        if (errno == ENOENT) return Status();
        return SystemError(errno, target, true);
    }
    const std::string folder = FolderOf(target);
    return FlushFolder(folder.empty() ? std::string(".") : folder, &source);
}

Status Split(const std::string& source, std::int32_t unit) {
    std::int32_t length = 0;
    if (Status s = Measure(source, length); !s.ok()) return s;
    if (unit == std::numeric_limits<std::int32_t>::max()) return Status(Fault::Overflow);
    if (length <= unit + 1) return Status(Fault::TooSmall);
    // The template must be able to hold the path; find out before touching anything.
    SplitTemplate tpl;
    tpl.strFileName = source;
    std::vector<std::uint8_t> record;
    if (Status s = EncodeTemplate(tpl, record); !s.ok()) return s;

    File in;
    struct stat sourceStat {};
    if (Status s = File::OpenRegular(source, O_RDONLY, 0, in, sourceStat); !s.ok()) return s;
    // What is read is the open file, whatever the name leads to by now.
    if (Status s = LengthOf(sourceStat, source, length); !s.ok()) return s;
    if (length <= unit + 1) return Status(Fault::TooSmall);
    std::int32_t count = 0;
    if (Status s = CountPieces(length, unit, count); !s.ok()) return s;
    Copier copier;
    if (Status s = copier.Init(); !s.ok()) return s;

    const std::string templateName = TemplateFileName(source);
    if (Status s = RemoveOlderTemplate(templateName, in, sourceStat); !s.ok()) return s;

    ReadAhead ahead(in, copier.readArea(), Copier::kBufferSize + Copier::kPage, static_cast<std::uint64_t>(length));
    FlushLater later;
    const std::int32_t last = length - (count - 1) * unit;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t size = k + 1 < count ? unit : last;
        const std::uint64_t at = std::uint64_t{static_cast<std::uint32_t>(k)} * static_cast<std::uint32_t>(unit);
        if (Status s = WritePiece(PieceFileName(source, k), in, sourceStat, at, size, ahead, copier, later); !s.ok())
            return s;
    }
    struct stat now {};
    if (Status s = in.Stat(now); !s.ok()) return s;
    if (Status s = LengthOf(now, source, tpl.lFileLength); !s.ok()) return s;
    (void)in.Close();
    // Every piece is on the disk before a template describes them.
    if (Status s = later.Finish(); !s.ok()) return s;
    tpl.iPieceCount = static_cast<std::int16_t>(count);
    tpl.lFirstIndex = 0;
    return WriteTemplate(templateName, tpl, &sourceStat);
}

}  // namespace

bool SplitFile(const std::string& strFileToSplit, std::string& strErrMsg, std::int32_t lPerUnit) noexcept {
    // strErrMsg changes only on failure, so work on a local text.
    std::string message;
    const bool ok = Report(Guard([&] { return Split(strFileToSplit, lPerUnit); }), message);
    if (!ok) strErrMsg.swap(message);
    return ok;
}

}  // namespace engine
