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
    FaultyAccess fa(Op::Count, 0, 0);
    // Just before the second MiB of the first piece is spliced in.
    fa.Before(Op::Splice, 3, [&] { (void)!truncate((dir / "src").c_str(), kUnit + 100); });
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

struct Change {
    const char* name;
    Op op;  // the change comes just before the nth call of op
    int nth;
    std::function<void(TempDir&)> make;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class PieceChangesAfterItsCheck : public ::testing::TestWithParam<Change> {};

TEST_P(PieceChangesAfterItsCheck, FailsAndLeavesTheOutputAsItWas) {
    TempDir dir;
    dir.Write("src", Pattern(3 * std::size_t{kUnit}));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    dir.Write("out", Pattern(100, 5));
    const auto before = Take(dir.path());
    FaultyAccess fa(Op::Count, 0, 0);
    fa.Before(GetParam().op, GetParam().nth, [&] { GetParam().make(dir); });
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

// Reads: the template 1, the pieces' headers 2-4; then piece 0 is opened
// again (its header 5, then its data spliced in and out a MiB at a time, in
// 4 to 6 splices) and piece 1 (its header 6, its data from the 5th to 7th splice on).
INSTANTIATE_TEST_SUITE_P(
    Changes, PieceChangesAfterItsCheck,
    ::testing::Values(
        Change{"RewrittenInPlaceWithTheSameSize", Op::Read, 6,
               [](TempDir& d) {
                   const int fd = open((d / "src.001").c_str(), O_WRONLY);
                   const char x = 'x';
                   (void)!pwrite(fd, &x, 1, 20);
                   const timespec later[2] = {{0, UTIME_OMIT}, {1, 0}};  // a time the check cannot have seen
                   futimens(fd, later);
                   close(fd);
               }},
        Change{"ReplacedByAnotherFile", Op::Read, 6,
               [](TempDir& d) {
                   d.Write("other", d.Read("src.001"));
                   (void)!rename((d / "other").c_str(), (d / "src.001").c_str());
               }},
        Change{"WrittenToWhileItIsCopied", Op::Splice, 3,
               [](TempDir& d) {
                   // Into what was copied already, with a time the check cannot have seen.
                   const int fd = open((d / "src.000").c_str(), O_WRONLY);
                   const char x = 'x';
                   (void)!pwrite(fd, &x, 1, 20);
                   const timespec later[2] = {{0, UTIME_OMIT}, {1, 0}};
                   futimens(fd, later);
                   close(fd);
               }},
        Change{"CutShortWhileItIsCopied", Op::Splice, 7,
               [](TempDir& d) { (void)!truncate((d / "src.001").c_str(), 1000); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
