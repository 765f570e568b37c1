// The assembly checks the template and every piece before the output is
// touched, then streams the pieces' data into it. Small pieces are kept from
// the check, so they are read once; larger ones are opened again and must be
// exactly the files that were checked.
#include <splitmerge/assemble.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <cerrno>
#include <limits>
#include <vector>

#include <splitmerge/naming.h>

#include "copy.h"
#include "file.h"
#include "file_access.h"
#include "guard.h"
#include "layout.h"
#include "new_file.h"
#include "piece_record.h"
#include "template_record.h"
#include "windows_paths.h"

namespace engine {
namespace {

// Pieces of up to this size are kept from the check, within the budget.
constexpr std::uint64_t kKeptPieceSize = std::uint64_t{64} << 10;
constexpr std::size_t kKeptBudget = std::size_t{1} << 20;

// What the check saw of a piece that is opened again for the copy.
struct Seen {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
    timespec ctime;
};

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool Unchanged(const Seen& seen, const struct stat& st) {
    return seen.dev == st.st_dev && seen.ino == st.st_ino && seen.size == st.st_size &&
           Same(seen.mtime, st.st_mtim) && Same(seen.ctime, st.st_ctim);
}

struct Piece {
    std::uint32_t count;
    bool kept;  // its data is in Plan::kept
};

struct Plan {
    std::string base;  // the path the piece names are built from
    std::int32_t firstIndex = 0;
    std::vector<Piece> pieces;
    std::vector<Seen> seen;  // one per piece that is not kept, in order
    std::vector<std::uint8_t> kept;
    std::uint64_t length = 0;
    bool outputIsInput = false;  // the output is the template or one of the pieces
};

// Checks one piece's record against its file; keeps a small piece's data.
Status CheckPiece(const std::string& name, Plan& plan, const struct stat* output) {
    File file;
    struct stat st {};
    if (Status s = File::OpenRegular(name, O_RDONLY, 0, file, st); !s.ok()) return s;
    if (output && SameFile(st, *output)) plan.outputIsInput = true;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const bool keep = size <= kKeptPieceSize && plan.kept.size() + size <= kKeptBudget;
    std::uint8_t header[layout::kPieceHeader];
    std::uint32_t count = 0;
    if (keep) {
        // The whole file with one call; only the data stays.
        const std::size_t at = plan.kept.size();
        plan.kept.resize(at + size);
        if (Status s = ReadPieceStart(file, size, plan.kept.data() + at, size, count); !s.ok()) return s;
        plan.kept.erase(plan.kept.begin() + static_cast<long>(at),
                        plan.kept.begin() + static_cast<long>(at + layout::kPieceHeader));
        plan.kept.resize(at + count);
    } else {
        if (Status s = ReadPieceStart(file, size, header, sizeof header, count); !s.ok()) return s;
        plan.seen.push_back(Seen{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim});
    }
    plan.pieces.push_back(Piece{count, keep});
    plan.length += count;
    return Status();
}

bool NotThere(const Status& s) { return s.fault() == Fault::FileNotFound || s.fault() == Fault::FolderNotFound; }

Status MakePlan(const std::string& templatePath, const std::string& outPath, Plan& plan) {
    SplitTemplate tpl;
    if (Status s = ReadTemplate(templatePath, tpl); !s.ok()) return s;
    if (tpl.iPieceCount < 1) return Status(Fault::BadTemplate, templatePath);
    if (std::int64_t{tpl.lFirstIndex} + tpl.iPieceCount - 1 > std::numeric_limits<std::int32_t>::max())
        return Status(Fault::BadTemplate, templatePath);

    struct stat output {};
    const bool outputExists = Files().Stat(outPath.c_str(), &output) == 0;
    const struct stat* out = outputExists ? &output : nullptr;
    struct stat tplStat {};
    if (out && Files().Stat(templatePath.c_str(), &tplStat) == 0 && SameFile(tplStat, output))
        plan.outputIsInput = true;

    plan.base = tpl.strFileName;
    plan.firstIndex = tpl.lFirstIndex;
    plan.pieces.reserve(static_cast<std::size_t>(tpl.iPieceCount));
    for (std::int32_t i = 0; i < tpl.iPieceCount; ++i) {
        Status s = CheckPiece(PieceFileName(plan.base, plan.firstIndex + i), plan, out);
        // A set made on Windows lies beside its template; all pieces then come from there.
        if (i == 0 && NotThere(s) && HasWindowsForm(tpl.strFileName)) {
            plan.base = BesideTemplate(templatePath, tpl.strFileName);
            s = CheckPiece(PieceFileName(plan.base, plan.firstIndex), plan, out);
        }
        if (!s.ok()) return s;
    }
    return Status();
}

// Writes every piece's data, in order, from out's current position.
Status CopyPieces(const Plan& plan, const File& out, Copier& copier) {
    struct stat outStat {};
    if (Status s = out.Stat(outStat); !s.ok()) return s;
    if (!S_ISREG(outStat.st_mode)) copier.ThroughBufferOnly();
    WriteBehind behind;
    std::uint64_t written = 0;  // the output's offset
    std::size_t keptAt = 0, seenAt = 0;
    std::size_t runStart = 0, runLength = 0;  // kept data not yet written
    const auto flushRun = [&]() -> Status {
        if (runLength == 0) return Status();
        iovec run{const_cast<std::uint8_t*>(plan.kept.data()) + runStart, runLength};
        if (Status s = out.WriteAll(&run, 1); !s.ok()) return s;
        behind.Wrote(out, runLength);
        written += runLength;
        runLength = 0;
        return Status();
    };
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
        const Piece& piece = plan.pieces[i];
        if (piece.kept) {
            if (runLength == 0) runStart = keptAt;
            runLength += piece.count;
            keptAt += piece.count;
            continue;
        }
        if (Status s = flushRun(); !s.ok()) return s;
        const std::string name = PieceFileName(plan.base, plan.firstIndex + static_cast<std::int32_t>(i));
        File file;
        struct stat st {};
        if (Status s = File::OpenRegular(name, O_RDONLY, 0, file, st); !s.ok()) return s;
        std::uint8_t header[layout::kPieceHeader];
        std::uint32_t count = 0;
        const Seen& seen = plan.seen[seenAt++];
        if (!Unchanged(seen, st)) return Status(Fault::Changed, name);
        const Status start = ReadPieceStart(file, static_cast<std::uint64_t>(st.st_size), header, sizeof header, count);
        if (!start.ok() && start.fault() != Fault::BadRecord) return start;
        if (!start.ok() || count != piece.count) return Status(Fault::Changed, name);
        if (Status s = copier.Copy(file, layout::kPieceHeader, out, written, count, Fault::Changed, &behind); !s.ok())
            return s;
        // A write into the piece during the copy shows in its times.
        if (Status s = file.Stat(st); !s.ok()) return s;
        if (!Unchanged(seen, st)) return Status(Fault::Changed, name);
        written += count;
    }
    return flushRun();
}

Status Assemble(const std::string& templatePath, const std::string& outPath) {
    Plan plan;
    if (Status s = MakePlan(templatePath, outPath, plan); !s.ok()) return s;
    Copier copier;
    if (Status s = copier.Init(); !s.ok()) return s;
    HowToWrite how;
    how.intoDevices = true;
    how.mayWriteInPlace = !plan.outputIsInput;
    return WriteNewFile(outPath, how, plan.length, [&](const File& out) { return CopyPieces(plan, out, copier); });
}

}  // namespace

bool AssembleFile(const std::string& strTemplateFile, const std::string& strOutFile, Status& why) noexcept {
    why = Guard([&] { return Assemble(strTemplateFile, strOutFile); });
    return why.ok();
}

bool AssembleFile(const std::string& strTemplateFile, const std::string& strOutFile) noexcept {
    Status why;
    return AssembleFile(strTemplateFile, strOutFile, why);
}

}  // namespace engine
