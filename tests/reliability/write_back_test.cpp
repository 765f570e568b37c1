// Pieces whose write-back is started on the engine's own thread, which also
// closes them, and small pieces whose volume it flushes on the way: a
// failure there must still fail the split, name the piece, and leave no
// template over the set.
#include <gtest/gtest.h>

#include <string>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "temp_dir.h"

namespace {

using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Op;
using testing_support::Pattern;
using testing_support::TempDir;

constexpr std::int32_t kUnit = 100 << 10;  // pieces handed to the thread
constexpr int kPieces = 12;

bool SplitThrough(FaultyAccess& fa, const TempDir& dir, std::int32_t unit, std::string& message) {
    Installed installed(fa);
    return engine::SplitFile(dir / "src", message, unit);
}

TEST(WriteBackThread, EveryFailureToStartOrCloseAPieceFailsTheSplit) {
    for (const Op op : {Op::StartWriteBack, Op::Close}) {
        int reached = 0;
        for (int n = 1; n < 1000; ++n) {
            TempDir dir;
            dir.Write("src", Pattern(std::size_t{kPieces} * kUnit - 7, 3));
            FaultyAccess fa(op, n, engine::Fault::WriteError);
            std::string message;
            const bool ok = SplitThrough(fa, dir, kUnit, message);
            if (!fa.injected()) {
                EXPECT_TRUE(ok) << message;
                break;
            }
            SCOPED_TRACE(std::string(reliability::Name(op)) + " #" + std::to_string(n) + " on " + fa.failedPath());
            EXPECT_TRUE(fa.openFiles().empty()) << "left open: " << fa.openFiles().front();
            // A close of what was only read loses nothing: the source, a folder.
            if (op == Op::Close && !fa.failedWhileWriting()) continue;
            // The first piece stays open to the end, for the final flush, and
            // starts its write-back in line: advice, which that flush checks.
            if (op == Op::StartWriteBack && fa.failedPath() == dir / "src.000") continue;
            ++reached;
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, engine::Describe(engine::Fault::WriteError, fa.failedPath()));
            EXPECT_FALSE(dir.Exists("src.tpl"));
        }
        // Which call is the nth depends on how the two threads take turns;
        // a piece finished while the thread is busy gets no start of its own.
        EXPECT_GE(reached, op == Op::Close ? kPieces / 2 : 1) << reliability::Name(op);
    }
}

TEST(WriteBackThread, EveryFailedFlushOfTheVolumeOnTheWayFailsTheSplit) {
    constexpr std::int32_t kSmall = 8 << 10;  // pieces whose volume is flushed every few MiB of them
    int reached = 0;
    for (int n = 1; n < 100; ++n) {
        TempDir dir;
        dir.Write("src", Pattern(std::size_t{20} << 20, 5));
        FaultyAccess fa(Op::FlushVolume, n, engine::Fault::WriteError);
        std::string message;
        const bool ok = SplitThrough(fa, dir, kSmall, message);
        if (!fa.injected()) {
            EXPECT_TRUE(ok) << message;
            break;
        }
        SCOPED_TRACE("flush #" + std::to_string(n) + " on " + fa.failedPath());
        ++reached;
        EXPECT_FALSE(ok);
        // Told about the folder, whose volume it is.
        EXPECT_EQ(message, engine::Describe(engine::Fault::WriteError, dir.path()));
        EXPECT_FALSE(dir.Exists("src.tpl"));
        EXPECT_TRUE(fa.openFiles().empty()) << "left open: " << fa.openFiles().front();
    }
    // The final flush, and at least one on the way.
    EXPECT_GE(reached, 2);
}

}  // namespace
