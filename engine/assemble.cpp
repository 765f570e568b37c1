// The assembly checks the template and every piece before the output is
// touched, then copies the pieces' data into it (assembly_copy.h). Small
// pieces are kept from the check, so they are read once; larger ones are
// opened again and must be exactly the files that were checked. Each piece
// is measured again once its data is read, and all are found as the split
// finds the files it writes.
#include <splitmerge/assemble.h>

#include <limits>
#include <vector>

#include <splitmerge/naming.h>

#include "assembly_copy.h"
#include "assembly_plan.h"
#include "files/file.h"
#include "files/folder.h"
#include "files/read_at_name.h"
#include "guard.h"
#include "text/paths.h"
#include "format/path_reading.h"
#include "format/piece_record.h"
#include "files/replace_whole.h"
#include "files/set_lock.h"
#include "files/target.h"
#include "format/template_record.h"
#include "text/windows_paths.h"
#include "files/write_in_place.h"

namespace engine {
namespace {

// Pieces of up to this size are kept from the check, within the budget.
constexpr std::uint64_t kKeptPieceSize = std::uint64_t{64} << 10;
constexpr std::size_t kKeptBudget = std::size_t{1} << 20;

// Checks piece i's record against its file; keeps a small piece's data.
Status CheckPiece(std::size_t i, Plan& plan, SetLocks& locks) {
    File file;
    Facts st;
    if (Status s = plan.Open(i, file, st); !s.ok()) return s;
    if (plan.output && st.id == *plan.output) plan.outputIsInput = true;
    if (i == 0) {
        if (Status s = locks.HoldRead(file, plan.folder, LeafOf(plan.PathOf(0))); !s.ok()) return s;
    }
    const std::uint64_t size = st.size;
    const bool keep = size <= kKeptPieceSize && plan.kept.size() + size <= kKeptBudget;
    std::uint32_t count = 0;
    if (keep) {
        const std::size_t at = plan.kept.size();
        std::int32_t lSize = 0;
        const Status read = ReadPieceData(file, size, plan.kept, lSize);
        // A write into the piece while it was read shows in its times; cut
        // short meanwhile, it is changed, not damaged.
        Facts now;
        if (Status s = file.Measure(now); !s.ok()) return s;
        if (!Unchanged(SeenOf(st), now)) return Status(Fault::Changed, file.path());
        if (!read.ok()) return read;
        count = static_cast<std::uint32_t>(plan.kept.size() - at);
    } else {
        PieceStart start;
        if (Status s = ReadPieceStart(file, size, start); !s.ok()) return s;
        count = start.count;
        plan.seen.push_back(SeenOf(st));
    }
    plan.pieces.push_back(Piece{count, keep});
    plan.length += count;
    if (i == 0) plan.firstPiece = std::move(file);
    return Status();
}

bool NotThere(const Status& s) { return s.fault() == Fault::FileNotFound || s.fault() == Fault::FolderNotFound; }

// The pieces are named from base, in the folder of its path.
Status UseBase(const std::string& base, Plan& plan) {
    plan.base = base;
    const std::string first = plan.PathOf(0);
    return Named(Folder::Open(FolderOf(first), plan.folder), first);
}

// What a split makes, and so the one set the template can describe: pieces
// of one size but the last, which has no more, adding up to its length. An
// older piece beside a newer set, or one cut short, fails here.
Status WholeSet(const Plan& plan, const SplitTemplate& tpl, const std::string& templatePath) {
    const std::uint32_t unit = plan.pieces.front().count;
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
        const std::uint32_t count = plan.pieces[i].count;
        if (i + 1 < plan.pieces.size() ? count != unit : count > unit) return Status(Fault::SetMismatch, templatePath);
    }
    if (tpl.lFileLength < 0 || plan.length != static_cast<std::uint64_t>(tpl.lFileLength))
        return Status(Fault::SetMismatch, templatePath);
    return Status();
}

Status ReadHeldTemplate(const std::string& templatePath, Plan& plan, SetLocks& locks, SplitTemplate& tpl,
                        std::string& stored) {
    plan.templateName = LeafOf(templatePath);
    if (plan.templateName.empty()) return Status(Fault::InvalidName, templatePath);
    if (Status s = Folder::Open(FolderOf(templatePath), plan.templateFolder); !s.ok()) return Named(s, templatePath);
    Facts facts;
    if (Status s = OpenToRead(plan.templateFolder, plan.templateName, templatePath, plan.templateFile, facts); !s.ok())
        return s;
    if (Status s = locks.HoldRead(plan.templateFile, plan.templateFolder, plan.templateName); !s.ok()) return s;
    plan.templateSeen = SeenOf(facts);
    if (plan.output == facts.id) plan.outputIsInput = true;
    return ReadTemplate(plan.templateFile, facts, tpl, &stored);
}

Status MakePlan(const std::string& templatePath, const std::string& outPath, Plan& plan, SetLocks& locks) {
    // What cannot be found now is told when the output is written.
    Target out;
    if (FindTarget(outPath, out).ok() && out.exists) plan.output = out.facts.id;
    SplitTemplate tpl;
    std::string stored;
    if (Status s = ReadHeldTemplate(templatePath, plan, locks, tpl, stored); !s.ok()) return s;
    if (tpl.iPieceCount < 1) return Status(Fault::BadTemplate, templatePath);
    if (std::int64_t{tpl.lFirstIndex} + tpl.iPieceCount - 1 > std::numeric_limits<std::int32_t>::max())
        return Status(Fault::BadTemplate, templatePath);

    // Written in another code page, the path may name its pieces only when read in that one.
    if (Status s = ChooseReading(templatePath, stored, tpl.lFirstIndex, tpl.strFileName); !s.ok()) return s;
    plan.firstIndex = tpl.lFirstIndex;
    plan.pieces.reserve(static_cast<std::size_t>(tpl.iPieceCount));
    Status first = UseBase(tpl.strFileName, plan);
    if (first.ok()) first = CheckPiece(0, plan, locks);
    // A set made on the other system lies beside its template; all pieces then come from there.
    if (NotThere(first) && MadeElsewhere(tpl.strFileName)) {
        first = UseBase(BesideTemplate(templatePath, tpl.strFileName), plan);
        if (first.ok()) first = CheckPiece(0, plan, locks);
    }
    if (!first.ok()) return first;
    for (std::size_t i = 1; i < static_cast<std::size_t>(tpl.iPieceCount); ++i) {
        if (Status s = CheckPiece(i, plan, locks); !s.ok()) return s;
    }
    if (Status s = WholeSet(plan, tpl, templatePath); !s.ok()) return s;
    return plan.outputIsInput ? Status(Fault::OutputIsInput, outPath) : Status();
}

// Whether file is the template or a piece, for an output that is not the
// file the plan was made with: its pieces are looked at again.
Status PartOfTheSet(const Plan& plan, const FileId& file, bool& part) {
    part = file == plan.templateSeen.id;
    for (std::size_t i = 0; !part && i < plan.pieces.size(); ++i) {
        Facts piece;
        bool exists = false;
        if (Status s = LookToRead(plan.folder, LeafOf(plan.PathOf(i)), piece, exists); !s.ok()) return s;
        part = exists && piece.id == file;
    }
    return Status();
}

// Before the output is named: the template read is still the one at its name.
Status TemplateUnchanged(const std::string& templatePath, const Plan& plan) {
    Facts now;
    bool exists = false;
    if (Status s = LookToRead(plan.templateFolder, plan.templateName, now, exists); !s.ok()) return s;
    if (!exists || !Unchanged(plan.templateSeen, now)) return Status(Fault::Changed, templatePath);
    return Status();
}

// Devices and pipes are written into; renaming over one would replace the node.
Status WriteIntoDevice(const Target& target, const WriteBody& write) {
    File file;
    if (Status s = target.folder->Open(target.name, Access::IntoDevice, file); !s.ok()) return s;
    if (Status s = write(file); !s.ok()) return s;
    return file.Close();
}

// atOffsets is set once the output is known to be a regular file.
Status WriteOutput(const std::string& outPath, const Plan& plan, const WriteBody& write, bool& atOffsets) {
    Target target;
    if (Status s = FindTarget(outPath, target); !s.ok()) return s;
    if (target.exists && target.facts.id != plan.output) {
        bool part = false;
        if (Status s = PartOfTheSet(plan, target.facts.id, part); !s.ok()) return s;
        if (part) return Status(Fault::OutputIsInput, outPath);
    }
    if (target.exists && target.facts.kind == Kind::Other) return WriteIntoDevice(target, write);
    // Regular from here on: a temporary, or the old output in place.
    atOffsets = true;
    if (Status s = Writable(target, nullptr, outPath); !s.ok()) return s;
    bool folderRefused = false;
    const Status s = ReplaceWhole(target, nullptr, outPath, write, &folderRefused);
    if (!folderRefused || !target.exists) return s;
    // The folder refuses a new file or the rename, but the user may write the
    // old file: the bytes go into it in place, which is not atomic, and only
    // where no other name (a hard-linked backup) would change with it.
    File file;
    bool taken = false;
    if (Status w = WriteInPlace(target, nullptr, outPath, plan.length, write, file, taken); !w.ok()) return w;
    if (!taken) return s;
    if (Status f = file.Flush(); !f.ok()) return f;
    return file.Close();
}

Status Assemble(const std::string& templatePath, const std::string& outPath) {
    Plan plan;
    SetLocks locks;
    if (Status s = MakePlan(templatePath, outPath, plan, locks); !s.ok()) return s;
    bool atOffsets = false;
    return WriteOutput(
        outPath, plan,
        [&](const File& out) {
            if (Status s = CopyPieces(plan, out, atOffsets); !s.ok()) return s;
            return TemplateUnchanged(templatePath, plan);
        },
        atOffsets);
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
