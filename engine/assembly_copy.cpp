#include "assembly_copy.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/copy.h"
#include "files/durability.h"
#include "files/job_threads.h"
#include "format/piece_record.h"

namespace engine {
namespace {

// Pieces with less data than this are copied through the buffer, larger ones by the system.
constexpr std::uint32_t kGatherBelow = std::uint32_t{256} << 10;
// Workers for an output written at offsets. Measured: a third gained
// nothing; handing runs over costs more than a small assembly takes; and
// large pieces, which the system copies in the kernel on one thread, gained
// nothing from reading them on two (from 2 MiB on, and at 4 MiB and more
// lost 5-10%).
constexpr unsigned kWorkers = 2;
constexpr std::uint64_t kWorkersFromSmall = std::uint64_t{16} << 20;  // pieces gathered
constexpr std::uint64_t kWorkersFromLarge = std::uint64_t{32} << 20;
constexpr std::uint32_t kWorkersBelow = std::uint32_t{2} << 20;  // a piece's data

// A stretch of the output that one worker writes in one go: the data of kept
// pieces, of small pieces gathered into the buffer, or of one large piece.
// A write into a file costs far more per call than a read, and a call per
// small piece was most of an assembly's time.
enum class RunKind : std::uint8_t { Kept, Gathered, Copied };

struct Run {
    RunKind kind;
    std::uint32_t first = 0, end = 0;  // its pieces
    std::uint32_t seenAt = 0;          // the first one's in Plan::seen, if not kept
    std::uint32_t keptAt = 0;          // kept: where its data starts in Plan::kept
    std::uint32_t length = 0;          // kept and gathered: its bytes
    std::uint64_t at = 0;              // its offset in the output
};

std::vector<Run> RunsOf(const Plan& plan) {
    std::vector<Run> runs;
    std::uint64_t at = 0;
    std::uint32_t keptAt = 0, seenAt = 0;
    for (std::uint32_t i = 0; i < plan.pieces.size(); ++i) {
        const Piece& piece = plan.pieces[i];
        const RunKind kind = piece.kept ? RunKind::Kept : piece.count < kGatherBelow ? RunKind::Gathered : RunKind::Copied;
        const bool joins = !runs.empty() && runs.back().kind == kind &&
                           (kind == RunKind::Kept ||
                            (kind == RunKind::Gathered && runs.back().length + piece.count <= Copier::kBufferSize));
        if (!joins) runs.push_back(Run{kind, i, i, seenAt, keptAt, 0, at});
        Run& run = runs.back();
        run.end = i + 1;
        if (kind != RunKind::Copied) run.length += piece.count;
        at += piece.count;
        if (piece.kept) keptAt += piece.count;
        else ++seenAt;
    }
    return runs;
}

bool WorkersPay(const Plan& plan) {
    // All pieces but the last hold as much as the first.
    const std::uint32_t unit = plan.pieces.front().count;
    if (plan.pieces.size() < 2 || unit >= kWorkersBelow) return false;
    return plan.length >= (unit < kGatherBelow ? kWorkersFromSmall : kWorkersFromLarge);
}

// Piece i opened again: the file that was checked, its record as it was.
Status Reopen(const Plan& plan, std::size_t i, const Seen& seen, File& file, PieceStart& start) {
    Facts st;
    if (Status s = plan.Open(i, file, st); !s.ok()) return s;
    if (!Unchanged(seen, st)) return Status(Fault::Changed, file.path());
    const Status read = ReadPieceStart(file, st.size, start);
    if (!read.ok() && read.fault() != Fault::BadRecord) return read;
    if (!read.ok() || start.count != plan.pieces[i].count) return Status(Fault::Changed, file.path());
    return Status();
}

// Once its data is read: a write into the piece meanwhile shows in its times.
Status StillUnchanged(const File& file, const Seen& seen) {
    Facts now;
    if (Status s = file.Measure(now); !s.ok()) return s;
    return Unchanged(seen, now) ? Status() : Status(Fault::Changed, file.path());
}

struct Worker {
    Copier copier;
    WriteBehind behind;
};

class Copy {
public:
    Copy(const Plan& plan, const File& out, bool atOffsets, bool throughBuffer)
        : plan_(plan), out_(out), atOffsets_(atOffsets), throughBuffer_(throughBuffer) {}

    // A run stops short once a lower one has failed: then its own result does not count.
    Status Do(Worker& worker, std::size_t item, const Run& run, const Outrun& outrun) const {
        switch (run.kind) {
        case RunKind::Kept:
            return WriteOut(worker, plan_.kept.data() + run.keptAt, run.length, run.at);
        case RunKind::Gathered: {
            // Read where the bytes stand aligned as they will in the output.
            std::uint8_t* const area = worker.copier.writeArea() + run.at % Copier::kPage;
            std::size_t filled = 0;
            for (std::uint32_t i = run.first; i < run.end && !outrun(item); ++i) {
                const Seen& seen = plan_.seen[run.seenAt + (i - run.first)];
                File file;
                PieceStart start;
                if (Status s = Reopen(plan_, i, seen, file, start); !s.ok()) return s;
                if (Status s = file.ReadExactly(area + filled, start.count, Fault::Changed); !s.ok()) return s;
                if (Status s = StillUnchanged(file, seen); !s.ok()) return s;
                filled += start.count;
            }
            if (outrun(item)) return Status();
            return WriteOut(worker, area, filled, run.at);
        }
        case RunKind::Copied: {
            const Seen& seen = plan_.seen[run.seenAt];
            File file;
            PieceStart start;
            if (Status s = Reopen(plan_, run.first, seen, file, start); !s.ok()) return s;
            if (throughBuffer_) {
                if (Status s = ReadAndWrite(worker, file, start.count, run.at); !s.ok()) return s;
                return StillUnchanged(file, seen);
            }
            if (Status s = worker.copier.Copy(file, start.dataAt, out_, run.at, start.count, Fault::Changed, atOffsets_,
                                              &worker.behind);
                !s.ok())
                return s;
            return StillUnchanged(file, seen);
        }
        }
        return Status();
    }

private:
    // A large piece's data read into the buffer, where it stands aligned as
    // in the output, and written from there: the system's copy writes the
    // file as it reads the piece, the slow misaligned copy inside the lock
    // that writers of one file take in turn.
    Status ReadAndWrite(Worker& worker, const File& file, std::uint64_t count, std::uint64_t at) const {
        while (count > 0) {
            std::uint8_t* const area = worker.copier.writeArea() + at % Copier::kPage;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, Copier::kBufferSize));
            if (Status s = file.ReadExactly(area, want, Fault::Changed); !s.ok()) return s;
            if (Status s = WriteOut(worker, area, want, at); !s.ok()) return s;
            count -= want;
            at += want;
        }
        return Status();
    }

    Status WriteOut(Worker& worker, const std::uint8_t* bytes, std::size_t count, std::uint64_t at) const {
        if (count == 0) return Status();
        const ByteSpan run{bytes, count};
        if (Status s = atOffsets_ ? out_.WriteAt(at, std::span(&run, 1)) : out_.Write(std::span(&run, 1)); !s.ok())
            return s;
        worker.behind.WroteAt(out_, at, count);
        return Status();
    }

    const Plan& plan_;
    const File& out_;
    const bool atOffsets_;
    const bool throughBuffer_;  // large pieces too, for workers that write one file at once
};

}  // namespace

Status CopyPieces(const Plan& plan, const File& out, bool atOffsets) {
    const std::vector<Run> runs = RunsOf(plan);
    const unsigned wanted = atOffsets && WorkersPay(plan) ? kWorkers : 1;
    std::vector<Worker> workers(wanted);
    if (Status s = workers.front().copier.Init(); !s.ok()) return s;
    // Without memory for another's buffer, fewer workers do it all.
    unsigned count = 1;
    while (count < wanted && workers[count].copier.Init().ok()) ++count;
    const Copy copy(plan, out, atOffsets, count > 1);
    return RunInOrder(runs.size(), count,
                      [&](unsigned worker, std::size_t item, const Outrun& outrun) {
                          return copy.Do(workers[worker], item, runs[item], outrun);
                      });
}

}  // namespace engine
