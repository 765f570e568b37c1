// Splits large enough to have their pieces written on threads while the
// next ones are made: every piece is the record the one-thread writer makes,
// and every failure fails the split, names the piece it met, leaves no
// template and no file open; one met while a piece is written or made stops
// the split within the pieces then under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <splitmerge/engine.h>
#include <splitmerge/naming.h>
#include "faulty_access.h"
#include "temp_dir.h"

namespace {

using engine::Fault;
using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Op;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::TempDir;

Bytes Expected(const Bytes& source, std::size_t unit, std::size_t k) {
    const std::size_t from = k * unit;
    return testing_support::PieceRecord(testing_support::Slice(source, from, std::min(source.size(), from + unit)));
}

std::string Piece(std::size_t k) { return engine::PieceFileName("src", static_cast<std::int32_t>(k)); }

// Around each size where the way a piece is written changes, and a short last piece.
TEST(WriterThreads, EveryPieceIsTheRecordOfItsBytes) {
    for (const std::size_t unit : {std::size_t{1}, std::size_t{32767}, std::size_t{32768}, std::size_t{32769},
                                   std::size_t{65536}, (std::size_t{1} << 20) - 1, std::size_t{1} << 20,
                                   (std::size_t{1} << 20) + 1}) {
        SCOPED_TRACE("pieces of " + std::to_string(unit));
        // Enough bytes for the threads; one-byte pieces take none.
        const std::size_t count = unit == 1 ? 2000 : (std::size_t{17} << 20) / unit + 1;
        TempDir dir;
        const Bytes source = Pattern(unit * (count - 1) + unit / 3 + 1, static_cast<std::uint32_t>(unit));
        dir.Write("src", source);
        std::string message;
        FaultyAccess watch(Op::Count, 0, Fault::None);
        {
            Installed installed(watch);
            ASSERT_TRUE(engine::SplitFile(dir / "src", message, static_cast<std::int32_t>(unit))) << message;
        }
        // However many pieces: the source, its folder, the first piece twice
        // (found, then made in its place to hold the set), that piece kept
        // for the final flush, three more (the one being made and one on
        // each writing thread), and the nine at most that wait for the
        // write-back thread or are in its hands; where each piece is flushed
        // on its own (Windows), sixteen instead: eight being flushed on the
        // flushing threads and eight waiting for them.
#ifdef _WIN32
        EXPECT_LE(watch.mostOpen(), 24u);
#else
        EXPECT_LE(watch.mostOpen(), 17u);
#endif
        for (std::size_t k = 0; k < count; ++k) ASSERT_EQ(dir.Read(Piece(k)), Expected(source, unit, k)) << Piece(k);
        EXPECT_FALSE(dir.Exists(Piece(count)));
        EXPECT_TRUE(dir.Exists("src.tpl"));
    }
}

struct Injection {
    Op op;
    Fault fault;
    bool stopsAtOnce;  // met while a piece is made or written, not on the write-back thread
};

TEST(WriterThreads, EveryFailureOnAPieceFailsTheSplitAndNamesIt) {
    constexpr std::size_t kUnit = 256 << 10, kCount = (std::size_t{17} << 20) / kUnit;
    const Bytes source = Pattern(kUnit * (kCount - 1) + 999, 4);
    const Injection injections[] = {
        {Op::Write, Fault::DiskFull, true}, {Op::Open, Fault::AccessDenied, true}, {Op::Measure, Fault::ReadError, true},
#ifdef _WIN32
        // Each piece flushed on its own, on the flushing threads, which then close it.
        {Op::Flush, Fault::WriteError, false},
#else
        // The volume flushed at the end; pieces' write-back started and their
        // files closed on the write-back thread.
        {Op::StartWriteBack, Fault::WriteError, false}, {Op::Close, Fault::WriteError, false},
#endif
    };
    for (const Injection& inj : injections) {
        int reached = 0;
        for (int n = 1; n < 1000; ++n) {
            TempDir dir;
            dir.Write("src", source);
            FaultyAccess fa(inj.op, n, inj.fault);
            std::string message;
            bool ok = false;
            {
                Installed installed(fa);
                ok = engine::SplitFile(dir / "src", message, static_cast<std::int32_t>(kUnit));
            }
            if (!fa.injected()) {
                EXPECT_TRUE(ok) << message;
                break;
            }
            SCOPED_TRACE(std::string(reliability::Name(inj.op)) + " #" + std::to_string(n) + " on " + fa.failedPath());
            EXPECT_TRUE(fa.openFiles().empty()) << "left open: " << fa.openFiles().front();
            const std::string prefix = dir / "src.";
            if (fa.failedPath().compare(0, prefix.size(), prefix) != 0 || fa.failedPath() == dir / "src.tpl") continue;
            // What only held a lock, and the first piece's advice, which the final flush checks.
            if (inj.op == Op::Close && !fa.failedWhileWriting()) continue;
            if (inj.op == Op::StartWriteBack && fa.failedPath() == dir / Piece(0)) continue;
            if (!inj.stopsAtOnce) {
                EXPECT_FALSE(ok);
            }
            if (ok) {
                // Another way was found (a name made when the first open failed): then the set is whole.
                EXPECT_NE(inj.op, Op::Write) << "a failed write was reported as success";
                for (std::size_t j = 0; j < kCount; ++j) ASSERT_EQ(dir.Read(Piece(j)), Expected(source, kUnit, j));
                continue;
            }
            ++reached;
            EXPECT_EQ(message, engine::Describe(inj.fault, fa.failedPath()));
            EXPECT_FALSE(dir.Exists("src.tpl"));
            if (!inj.stopsAtOnce) continue;
            const std::size_t k = std::stoul(fa.failedPath().substr(prefix.size()));
            // Until the thread that met it has told the others, the split's
            // own thread may make the next pieces: no more than two, as only
            // two pieces are written at once.
            EXPECT_LE(fa.opensAfterFailure(), 2);
            EXPECT_FALSE(dir.Exists(Piece(k + 3)));
            // Every piece two before it was finished before it began.
            for (std::size_t j = 0; j + 2 < k; ++j) ASSERT_EQ(dir.Read(Piece(j)), Expected(source, kUnit, j)) << Piece(j);
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_GE(reached, 2) << reliability::Name(inj.op);
    }
}

}  // namespace
