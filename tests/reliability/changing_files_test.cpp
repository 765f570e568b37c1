// Files that another program changes while the engine works on them, at an
// exact moment given through the file-access seam.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "snapshot.h"
#include "temp_dir.h"

namespace {

using reliability::Differences;
using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Op;
using reliability::Take;
using testing_support::Pattern;
using testing_support::TempDir;

constexpr std::int32_t kUnit = 1 << 21;  // pieces copied a MiB at a time, opened again for the assembly

TEST(ChangingSource, ASourceThatShrinksDuringTheSplitIsAReadFailure) {
    TempDir dir;
    dir.Write("src", Pattern(3 * std::size_t{kUnit}));
    FaultyAccess fa(Op::Count, 0, engine::Fault::None);
    // Just before the second MiB of the first piece is read.
    fa.Before(Op::Read, 2, [&] { (void)!truncate((dir / "src").c_str(), kUnit + 100); });
    std::string error;
    bool ok = true;
    {
        Installed installed(fa);
        ok = engine::SplitFile(dir / "src", error, kUnit);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, engine::Describe(engine::Fault::ReadError, dir / "src"));
    EXPECT_FALSE(dir.Exists("src.tpl"));
}

// One byte of a piece's data rewritten in place, with a time the check cannot have seen.
void RewriteOneByte(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY);
    const char x = 'x';
    (void)!pwrite(fd, &x, 1, 20);
    const timespec later[2] = {{0, UTIME_OMIT}, {1, 0}};
    futimens(fd, later);
    close(fd);
}

// Larger pieces are copied a MiB at a time; smaller ones are read into the
// copy's buffer, each with two reads (its header, then its data), once every
// piece has been checked. Pieces of up to 64 KiB are read whole, with one
// read, when they are checked, and kept.
constexpr std::int32_t kGatheredUnit = 100 << 10;
constexpr std::int32_t kKeptUnit = 40000;

struct Change {
    const char* name;
    std::int32_t unit;
    Op op;    // the change comes just before the nth call of op;
    int nth;  // from 0 down, counted back from the last (0 is the last)
    std::function<void(TempDir&)> make;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class PieceChangesAfterItsCheck : public ::testing::TestWithParam<Change> {};

TEST_P(PieceChangesAfterItsCheck, FailsAndLeavesTheOutputAsItWas) {
    TempDir dir;
    const std::int32_t unit = GetParam().unit;
    dir.Write("src", Pattern(3 * std::size_t{static_cast<std::uint32_t>(unit)}));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, unit)) << error;
    int nth = GetParam().nth;
    if (nth <= 0) {
        FaultyAccess counting(Op::Count, 0, engine::Fault::None);
        Installed installed(counting);
        ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
        nth += counting.calls(GetParam().op);
    }
    dir.Write("out", Pattern(100, 5));
    const auto before = Take(dir.path());
    FaultyAccess fa(Op::Count, 0, engine::Fault::None);
    fa.Before(GetParam().op, nth, [&] { GetParam().make(dir); });
    engine::Status why;
    bool ok = true;
    {
        Installed installed(fa);
        ok = engine::AssembleFile(dir / "src.tpl", dir / "out", why);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(why.fault(), engine::Fault::Changed) << why.Describe();
    EXPECT_EQ(dir.Read("out"), Pattern(100, 5));
    auto after = Take(dir.path());
    for (const char* piece : {"src.000", "src.001", "src.002"}) {
        after.erase(piece);  // the change itself
    }
    auto expected = before;
    for (const char* piece : {"src.000", "src.001", "src.002"}) expected.erase(piece);
    EXPECT_EQ(Differences(expected, after), "");
}

// Large pieces: piece 0 is opened again and its data copied (copies 1-3),
// then piece 1's (4-). Small ones: the read 2 before the last is piece 1's data.
// Kept ones: the read before the last is piece 1's, header and data.
INSTANTIATE_TEST_SUITE_P(
    Changes, PieceChangesAfterItsCheck,
    ::testing::Values(
        Change{"RewrittenInPlaceWithTheSameSize", kUnit, Op::CopyRange, 1,
               [](TempDir& d) { RewriteOneByte(d / "src.001"); }},
        Change{"ReplacedByAnotherFile", kUnit, Op::CopyRange, 1,
               [](TempDir& d) {
                   d.Write("other", d.Read("src.001"));
                   (void)!rename((d / "other").c_str(), (d / "src.001").c_str());
               }},
        Change{"WrittenToWhileItIsCopied", kUnit, Op::CopyRange, 2,
               // Into what was copied already.
               [](TempDir& d) { RewriteOneByte(d / "src.000"); }},
        Change{"CutShortWhileItIsCopied", kUnit, Op::CopyRange, 4,
               [](TempDir& d) { (void)!truncate((d / "src.001").c_str(), 1000); }},
        Change{"SmallRewrittenInPlaceWhileItIsRead", kGatheredUnit, Op::Read, -2,
               [](TempDir& d) { RewriteOneByte(d / "src.001"); }},
        Change{"SmallCutShortWhileItIsRead", kGatheredUnit, Op::Read, -2,
               [](TempDir& d) { (void)!truncate((d / "src.001").c_str(), 1000); }},
        Change{"KeptRewrittenInPlaceWhileItIsRead", kKeptUnit, Op::Read, -1,
               [](TempDir& d) { RewriteOneByte(d / "src.001"); }},
        Change{"KeptCutShortWhileItIsRead", kKeptUnit, Op::Read, -1,
               [](TempDir& d) { (void)!truncate((d / "src.001").c_str(), 1000); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Another program renames the folder and puts a new one at its name. The
// engine works in the folder it opened, so the result lands whole there,
// never under a hidden name and never in the newcomer.
struct Swap {
    const char* name;
    Op op;  // the swap comes just before the nth call of op
    int nth;
    Op splitOp;  // the same moment in the split, which reads its large pieces' data
    int splitNth;
};

void PrintTo(const Swap& c, std::ostream* os) { *os << c.name; }

class FolderSwapped : public ::testing::TestWithParam<Swap> {};

void SwapFolder(const TempDir& dir) {
    if (rename((dir / "work").c_str(), (dir / "moved").c_str()) != 0 || mkdir((dir / "work").c_str(), 0755) != 0)
        ADD_FAILURE() << "cannot swap the folder";
}

TEST_P(FolderSwapped, TheAssemblyFinishesInTheFolderItOpened) {
    TempDir dir;
    dir.Write("src", Pattern(3 * std::size_t{kUnit}));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    mkdir((dir / "work").c_str(), 0755);
    dir.Write("work/out", Pattern(100, 5));
    FaultyAccess fa(Op::Count, 0, engine::Fault::None);
    fa.Before(GetParam().op, GetParam().nth, [&] { SwapFolder(dir); });
    engine::Status why;
    {
        Installed installed(fa);
        EXPECT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "work/out", why)) << why.Describe();
    }
    EXPECT_EQ(dir.List("moved"), std::vector<std::string>{"out"});
    EXPECT_EQ(dir.Read("moved/out"), Pattern(3 * std::size_t{kUnit}));
    EXPECT_EQ(dir.List("work"), std::vector<std::string>{});
}

TEST_P(FolderSwapped, TheSplitFinishesInTheFolderItOpened) {
    TempDir dir;
    mkdir((dir / "work").c_str(), 0755);
    dir.Write("work/src", Pattern(3 * std::size_t{kUnit}));
    FaultyAccess fa(Op::Count, 0, engine::Fault::None);
    fa.Before(GetParam().splitOp, GetParam().splitNth, [&] { SwapFolder(dir); });
    std::string error;
    {
        Installed installed(fa);
        EXPECT_TRUE(engine::SplitFile(dir / "work/src", error, kUnit)) << error;
    }
    EXPECT_EQ(dir.List("moved"), (std::vector<std::string>{"src", "src.000", "src.001", "src.002", "src.tpl"}));
    EXPECT_EQ(dir.List("work"), std::vector<std::string>{});
    engine::SplitTemplate tpl;
    ASSERT_TRUE(engine::ReadTemplateFile(dir / "moved/src.tpl", tpl, error)) << error;
    EXPECT_EQ(tpl.iPieceCount, 3);
}

INSTANTIATE_TEST_SUITE_P(Moments, FolderSwapped,
                         ::testing::Values(Swap{"WhileDataIsCopied", Op::CopyRange, 2, Op::Read, 2},
                                           Swap{"BeforeTheNewFileIsNamed", Op::Publish, 1, Op::Publish, 1},
                                           Swap{"BeforeTheFolderIsFlushed", Op::FlushFolder, 1, Op::FlushFolder, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
