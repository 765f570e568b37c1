// Assemblies large enough to be written by two workers, each piece's data at
// its offset: the output is the source byte for byte whatever the pieces'
// sizes; every failure met on the way fails the assembly, names the piece it
// met (the lowest-numbered of several), and leaves the old output and no
// temporary; and few files are open at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <splitmerge/engine.h>
#include <splitmerge/naming.h>
#include "faulty_access.h"
#include "temp_dir.h"

namespace {

using engine::Fault;
using engine::Handle;
using engine::Status;
using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Op;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::TempDir;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string Piece(std::size_t k) { return engine::PieceFileName("src", static_cast<std::int32_t>(k)); }

// Notes the threads that write the output, and can run an action once every
// piece is checked, just before the output is made; inPlace refuses a new
// file there, so that the old output is written where it is.
class Watch : public FaultyAccess {
public:
    explicit Watch(Op op = Op::Count, int nth = 0, Fault fault = Fault::None, bool inPlace = false)
        : FaultyAccess(op, nth, fault), inPlace_(inPlace) {}

    Status WriteAt(Handle file, std::uint64_t at, std::span<const engine::ByteSpan> parts) override {
        Note();
        return FaultyAccess::WriteAt(file, at, parts);
    }
    Status CopyRangeAt(Handle from, Handle to, std::uint64_t toAt, std::uint64_t count, std::span<std::uint8_t> buffer,
                       std::uint64_t& copied, bool& writing) override {
        Note();
        return FaultyAccess::CopyRangeAt(from, to, toAt, count, buffer, copied, writing);
    }
    Status CreateTemporary(Handle folder, engine::Temporary& temp) override {
        if (beforeCopy) std::exchange(beforeCopy, nullptr)();
        if (inPlace_) return Status(Fault::AccessDenied);
        return FaultyAccess::CreateTemporary(folder, temp);
    }

    std::size_t writers() {
        std::lock_guard lock(threadsMutex_);
        return threads_.size();
    }
    std::function<void()> beforeCopy;

private:
    void Note() {
        std::lock_guard lock(threadsMutex_);
        threads_.insert(std::this_thread::get_id());
    }
    bool inPlace_;
    std::mutex threadsMutex_;
    std::set<std::thread::id> threads_;
};

struct Set {
    std::size_t unit;
    std::size_t count;
    Bytes source;
};

// Enough pieces of unit for the workers, the last one short.
Set SetOf(std::size_t unit, std::size_t length) {
    const std::size_t count = length / unit + 2;
    return Set{unit, count, Pattern(unit * (count - 1) + unit / 3 + 1, static_cast<std::uint32_t>(unit))};
}

const Bytes kOldOutput = Pattern(5000, 99);

void SplitInto(const TempDir& dir, const Set& set) {
    dir.Write("src", set.source);
    std::string message;
    ASSERT_TRUE(engine::SplitFile(dir / "src", message, static_cast<std::int32_t>(set.unit))) << message;
    dir.Write("out", kOldOutput);
}

bool Assemble(const TempDir& dir, Watch& watch, std::string& message) {
    Installed installed(watch);
    engine::Status why;
    const bool ok = engine::AssembleFile(dir / "src.tpl", dir / "out", why);
    message = why.Describe();
    return ok;
}

// Around each size where the way a piece's data moves changes: kept, gathered
// into the buffer, read through it in one go or in several, and (from 2 MiB)
// copied by the system on one thread, still at its offset.
TEST(AssemblyWorkers, TheOutputIsTheSourceAroundEverySize) {
    struct Case {
        std::size_t unit;
        std::size_t length;
        std::size_t writers;  // threads that write the output
    };
    const Case cases[] = {
        {1, 2000, 1},  // too few bytes for the workers: all kept, one write
        {64 << 10, 17 * kMiB, 2},
        {(256 << 10) - 1, 17 * kMiB, 2},
        {256 << 10, 33 * kMiB, 2},
        {(256 << 10) + 1, 33 * kMiB, 2},
        {kMiB - 1, 33 * kMiB, 2},
        {kMiB, 33 * kMiB, 2},
        {kMiB + 1, 33 * kMiB, 2},
        {2 * kMiB, 17 * kMiB, 1},
    };
    for (const Case& c : cases) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE("pieces of " + std::to_string(c.unit) + (inPlace ? ", in place" : ", a new file"));
            TempDir dir;
            const Set set = SetOf(c.unit, c.length);
            SplitInto(dir, set);
            Watch watch(Op::Count, 0, Fault::None, inPlace);
            std::string message;
            ASSERT_TRUE(Assemble(dir, watch, message)) << message;
            ASSERT_EQ(dir.Read("out"), set.source);
            EXPECT_EQ(watch.writers(), c.writers);
            // The template, its folder and the pieces', the first piece held,
            // the output's folder and the output, and the piece each worker reads.
            EXPECT_LE(watch.mostOpen(), 8u);
            EXPECT_TRUE(watch.openFiles().empty()) << "left open: " << watch.openFiles().front();
        }
    }
}

// The calls made on the way while the pieces are copied, by how many were made before.
struct Calls {
    std::array<int, static_cast<int>(Op::Count)> before{}, total{};
};

Calls CountCalls(const Set& set, bool inPlace) {
    TempDir dir;
    SplitInto(dir, set);
    Calls calls;
    Watch watch(Op::Count, 0, Fault::None, inPlace);
    watch.beforeCopy = [&] {
        for (int op = 0; op < static_cast<int>(Op::Count); ++op) calls.before[op] = watch.calls(static_cast<Op>(op));
    };
    std::string message;
    EXPECT_TRUE(Assemble(dir, watch, message)) << message;
    for (int op = 0; op < static_cast<int>(Op::Count); ++op) calls.total[op] = watch.calls(static_cast<Op>(op));
    return calls;
}

// What a failed assembly leaves: no file open, no new name, and, unless the
// output was written in place, the old output.
void ExpectNothingChanged(const TempDir& dir, const std::vector<std::string>& names, Watch& watch, bool inPlace) {
    EXPECT_TRUE(watch.openFiles().empty()) << "left open: " << watch.openFiles().front();
    EXPECT_EQ(dir.List(), names);
    if (!inPlace) {
        EXPECT_EQ(dir.Read("out"), kOldOutput);
    }
}

// The files opened after the nth call of op failed, in the fewest of a few
// tries: the failing worker may be held back by the scheduler while the
// other goes on, but a worker that never stops goes on every time.
int FewestOpensAfterFailure(const Set& set, Op op, int nth, Fault fault, bool inPlace, int bound, int first) {
    int fewest = first;
    for (int again = 0; again < 4 && fewest > bound; ++again) {
        TempDir dir;
        SplitInto(dir, set);
        Watch watch(op, nth, fault, inPlace);
        std::string message;
        (void)Assemble(dir, watch, message);
        fewest = std::min(fewest, watch.opensAfterFailure());
    }
    return fewest;
}

TEST(AssemblyWorkers, AFailureOnAWorkerFailsTheAssemblyAndNamesItsFile) {
    struct Injection {
        Op op;
        Fault fault;
    };
    const Injection injections[] = {{Op::Open, Fault::AccessDenied},
                                    {Op::Read, Fault::ReadError},
                                    {Op::Measure, Fault::ReadError},
                                    {Op::Write, Fault::DiskFull}};
    // Gathered pieces, and pieces read through the buffer one by one.
    for (const std::size_t unit : {std::size_t{64} << 10, (std::size_t{256} << 10) + 1}) {
        const Set set = SetOf(unit, unit < (256 << 10) ? 17 * kMiB : 33 * kMiB);
        for (const bool inPlace : {false, true}) {
            const Calls calls = CountCalls(set, inPlace);
            for (const Injection& inj : injections) {
                const int before = calls.before[static_cast<int>(inj.op)];
                const int total = calls.total[static_cast<int>(inj.op)];
                int onPieces = 0;
                for (const int n : {before + 1, before + 2, before + 3, (before + total) / 2, total - 1}) {
                    TempDir dir;
                    SplitInto(dir, set);
                    const std::vector<std::string> names = dir.List();
                    Watch watch(inj.op, n, inj.fault, inPlace);
                    std::string message;
                    const bool ok = Assemble(dir, watch, message);
                    SCOPED_TRACE(std::string(reliability::Name(inj.op)) + " #" + std::to_string(n) + " on " +
                                 watch.failedPath() + (inPlace ? ", in place" : ", a new file") + ", pieces of " +
                                 std::to_string(unit));
                    ASSERT_TRUE(watch.injected());
                    if (ok) {
                        // Harmless where it came: the output is whole.
                        EXPECT_NE(inj.op, Op::Write) << "a failed write was reported as success";
                        EXPECT_EQ(dir.Read("out"), set.source);
                        continue;
                    }
                    const bool onPiece = watch.failedPath().rfind(dir / "src.", 0) == 0;
                    onPieces += onPiece;
                    EXPECT_EQ(message, engine::Describe(inj.fault, onPiece ? watch.failedPath() : dir / "out"));
                    // Only the other worker goes on: to the end of its run
                    // where that is lower (the failure there would be told),
                    // else to the end of the piece it opened, and perhaps one
                    // more it took before it heard.
                    const int bound = static_cast<int>(std::max<std::size_t>(kMiB / unit, 1)) + 1;
                    EXPECT_LE(FewestOpensAfterFailure(set, inj.op, n, inj.fault, inPlace, bound,
                                                      watch.opensAfterFailure()),
                              bound);
                    ExpectNothingChanged(dir, names, watch, inPlace);
                    if (::testing::Test::HasFailure()) return;
                }
                if (inj.op != Op::Write) {
                    EXPECT_GE(onPieces, 3) << reliability::Name(inj.op);
                }
            }
        }
    }
}

// Two pieces next to each other changed after the check: the two workers may
// meet them in either order, and the first of them is the one told.
TEST(AssemblyWorkers, OfTwoChangedPiecesTheLowerNumberedIsTold) {
    for (const std::size_t unit : {std::size_t{64} << 10, (std::size_t{256} << 10) + 1}) {
        const Set set = SetOf(unit, unit < (256 << 10) ? 17 * kMiB : 33 * kMiB);
        // With 64 KiB pieces, sixteen are gathered into a run: these are in two runs.
        const std::size_t first = unit < (256 << 10) ? 47 : 40;
        for (const bool inPlace : {false, true}) {
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE("pieces of " + std::to_string(unit) + (inPlace ? ", in place" : ", a new file"));
                TempDir dir;
                SplitInto(dir, set);
                const std::vector<std::string> names = dir.List();
                Watch watch(Op::Count, 0, Fault::None, inPlace);
                watch.beforeCopy = [&] {
                    // The same bytes written again: only the piece's times tell.
                    for (const std::size_t k : {first, first + 1}) dir.Write(Piece(k), dir.Read(Piece(k)));
                };
                std::string message;
                ASSERT_FALSE(Assemble(dir, watch, message));
                EXPECT_EQ(message, engine::Describe(Fault::Changed, dir / Piece(first)));
                ExpectNothingChanged(dir, names, watch, inPlace);
            }
        }
    }
}

}  // namespace
