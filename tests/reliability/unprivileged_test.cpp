// Access denied, for real: root ignores file permissions, so as root each
// case runs the engine in a child process as user and group 65534 through
// setpriv. As any other user the cases run under that user directly, and a
// case that needs another user's file is skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <splitmerge/engine.h>

#include "as_user.h"
#include "probe.h"
#include "snapshot.h"
#include "temp_dir.h"

namespace {

using engine::Describe;
using engine::Fault;
using reliability::Differences;
using reliability::ProbeIn;
using reliability::Take;
using testing_support::Outcome;
using testing_support::Pattern;
using testing_support::RunAsOrdinaryUser;
using testing_support::TempDir;

struct DeniedCase {
    const char* name;
    std::function<void(TempDir&)> prepare;  // as the test's own user: files the case's user may not touch
    std::function<std::vector<std::string>(TempDir&)> args;
    std::function<std::string(TempDir&)> message;  // the split's description; empty for the assembly
    const char* changes;                           // what may differ afterwards, as Differences prints it
    const char* onlyRoot = nullptr;                // what only root can set up, when the case needs it
};

void SplitFirst(TempDir& dir, const std::string& name) {
    dir.Write(name, Pattern(30, 4));
    std::string error;
    if (!engine::SplitFile(dir / name, error, 10)) throw std::runtime_error(error);
}

void PrintTo(const DeniedCase& c, std::ostream* os) { *os << c.name; }

class AccessDenied : public ::testing::TestWithParam<DeniedCase> {
protected:
    void SetUp() override {
        if (GetParam().onlyRoot && geteuid() != 0) GTEST_SKIP() << "only root can make " << GetParam().onlyRoot;
        if (const std::string why = testing_support::WhyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
        probe_ = ProbeIn(bin_);
    }
    TempDir bin_;
    std::string probe_;
};

TEST_P(AccessDenied, FailsWithTheReasonAndChangesNothingItMayNot) {
    const DeniedCase& c = GetParam();
    TempDir dir;
    c.prepare(dir);
    const auto before = Take(dir.path());
    std::vector<std::string> argv = c.args(dir);
    argv.insert(argv.begin(), probe_);
    const Outcome out = RunAsOrdinaryUser(argv);
    EXPECT_EQ(out.status, 1) << "the operation did not fail: " << out.output;
    if (c.message) {
        EXPECT_EQ(out.output, c.message(dir));
    }
    EXPECT_EQ(Differences(before, Take(dir.path())), c.changes);
}

INSTANTIATE_TEST_SUITE_P(
    AsUser65534, AccessDenied,
    ::testing::Values(
        DeniedCase{"UnreadableSource",
                   [](TempDir& dir) {
                       dir.Write("src", Pattern(30, 1));
                       chmod((dir / "src").c_str(), 0);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"split", dir / "src", "10"}; },
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "src"); }, ""},
        DeniedCase{"FolderForPiecesNotWritable",
                   [](TempDir& dir) {
                       mkdir((dir / "locked").c_str(), 0755);
                       dir.Write("locked/src", Pattern(30, 2));
                       chmod((dir / "locked").c_str(), 0555);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"split", dir / "locked/src", "10"}; },
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "locked/src.000"); }, ""},
        DeniedCase{"TemplateNotWritable",
                   [](TempDir& dir) {
                       dir.Write("src", Pattern(30, 3));
                       dir.Write("src.tpl", Pattern(5, 3));
                       chmod((dir / "src.tpl").c_str(), 0444);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"split", dir / "src", "10"}; },
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "src.tpl"); }, ""},
        // Found before the older template goes and the pieces before it are rewritten.
        DeniedCase{"PieceOfTheOlderSetNotWritable",
                   [](TempDir& dir) {
                       SplitFirst(dir, "src");
                       for (const char* name : {"src.tpl", "src.000", "src.001"}) chmod((dir / name).c_str(), 0666);
                       chmod((dir / "src.002").c_str(), 0444);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"split", dir / "src", "10"}; },
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "src.002"); }, ""},
        DeniedCase{"PieceNotReadable",
                   [](TempDir& dir) {
                       SplitFirst(dir, "src");
                       chmod((dir / "src.001").c_str(), 0);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "out"}; },
                   nullptr, ""},
        DeniedCase{"OutputFolderNotWritable",
                   [](TempDir& dir) {
                       SplitFirst(dir, "src");
                       mkdir((dir / "locked").c_str(), 0555);
                   },
                   [](TempDir& dir) {
                       return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "locked/out"};
                   },
                   nullptr, ""},
        // Written in place, the output would destroy a piece before it is copied.
        DeniedCase{"OutputIsAPieceInAFolderNotWritable",
                   [](TempDir& dir) {
                       mkdir((dir / "locked").c_str(), 0755);
                       SplitFirst(dir, "locked/src");
                       chmod((dir / "locked/src.001").c_str(), 0666);
                       chmod((dir / "locked").c_str(), 0555);
                   },
                   [](TempDir& dir) {
                       return std::vector<std::string>{"assemble", dir / "locked/src.tpl", dir / "locked/src.001"};
                   },
                   nullptr, ""},
        // The folder would let the user replace the file by renaming; the file itself says no.
        DeniedCase{"OtherUsersOutputFile",
                   [](TempDir& dir) {
                       SplitFirst(dir, "src");
                       dir.Write("out", Pattern(7, 5));
                       chmod((dir / "out").c_str(), 0644);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "out"}; },
                   nullptr, "", "a file of another user"},
        // Written in place, the output would change its other name, a hard-linked backup, too.
        DeniedCase{"OutputWithAnotherNameInAFolderNotWritable",
                   [](TempDir& dir) {
                       SplitFirst(dir, "src");
                       mkdir((dir / "locked").c_str(), 0755);
                       dir.Write("locked/out", Pattern(7, 5));
                       chmod((dir / "locked/out").c_str(), 0666);
                       if (link((dir / "locked/out").c_str(), (dir / "backup").c_str()) != 0)
                           throw std::runtime_error("link failed");
                       chmod((dir / "locked").c_str(), 0555);
                   },
                   [](TempDir& dir) {
                       return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "locked/out"};
                   },
                   nullptr, ""},
        DeniedCase{"OwnReadOnlyOutputFile",
                   [](TempDir& dir) {
                       SplitFirst(dir, "src");
                       dir.Write("out", Pattern(7, 5));
                       chmod((dir / "out").c_str(), 0444);
                       if (geteuid() == 0 && chown((dir / "out").c_str(), 65534, 65534) != 0)
                           throw std::runtime_error("chown failed");
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "out"}; },
                   nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the folder refuses a new file or the rename but the user may write
// the output itself, the output is written in place, as opening it would.
using InPlace = AccessDenied;

TEST_P(InPlace, TheOutputIsWrittenIntoItsOwnFile) {
    const DeniedCase& c = GetParam();
    TempDir dir;
    c.prepare(dir);
    struct stat before {};
    ASSERT_EQ(stat((dir / "place/out").c_str(), &before), 0);
    std::vector<std::string> argv = c.args(dir);
    argv.insert(argv.begin(), probe_);
    const Outcome out = RunAsOrdinaryUser(argv);
    EXPECT_EQ(out.status, 0) << out.output;
    struct stat after {};
    ASSERT_EQ(stat((dir / "place/out").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(dir.Read("place/out"), Pattern(30, 4));
    EXPECT_EQ(dir.List("place"), std::vector<std::string>{"out"});
}

INSTANTIATE_TEST_SUITE_P(
    AsUser65534, InPlace,
    ::testing::Values(
        DeniedCase{"FolderNotWritable",
                   [](TempDir& dir) {
                       SplitFirst(dir, "src");
                       mkdir((dir / "place").c_str(), 0755);
                       dir.Write("place/out", Pattern(700, 6));  // longer than the result: cut
                       chmod((dir / "place/out").c_str(), 0666);
                       chmod((dir / "place").c_str(), 0555);
                   },
                   [](TempDir& dir) {
                       return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "place/out"};
                   },
                   nullptr, ""},
        DeniedCase{"AnotherUsersFileInAStickyFolder",
                   [](TempDir& dir) {
                       SplitFirst(dir, "src");
                       mkdir((dir / "place").c_str(), 0755);
                       chmod((dir / "place").c_str(), 01777);
                       dir.Write("place/out", Pattern(7, 6));
                       chmod((dir / "place/out").c_str(), 0666);
                   },
                   [](TempDir& dir) {
                       return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "place/out"};
                   },
                   nullptr, "", "another user's file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder one may write but not read (a drop box) cannot be opened to flush
// it: the split and the assembly flush its whole file system instead.
TEST(WriteOnlyFolder, SplitResplitAndAssemblyWorkInIt) {
    if (const std::string why = testing_support::WhyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
    TempDir bin;
    const std::string probe = ProbeIn(bin);
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "drop").c_str(), 0755), 0);
    dir.Write("drop/src", Pattern(30, 7));
    chmod((dir / "drop/src").c_str(), 0644);
    chmod((dir / "drop").c_str(), 0333);
    for (const char* round : {"split", "split again"}) {
        const Outcome split = RunAsOrdinaryUser({probe, "split", dir / "drop/src", "10"});
        EXPECT_EQ(split.status, 0) << round << ": " << split.output;
    }
    const Outcome assembly = RunAsOrdinaryUser({probe, "assemble", dir / "drop/src.tpl", dir / "drop/out"});
    EXPECT_EQ(assembly.status, 0) << assembly.output;
    chmod((dir / "drop").c_str(), 0755);
    EXPECT_EQ(dir.Read("drop/out"), Pattern(30, 7));
}

// A member of the output's group who does not own it keeps the group, though
// the owner cannot be kept.
TEST(Ownership, AMemberOfTheGroupKeepsTheOutputsGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user and group";
    if (const std::string why = testing_support::WhyNoOrdinaryUser(); !why.empty()) GTEST_SKIP() << why;
    constexpr gid_t kGroup = 4242;  // any group the case's user is made a member of
    TempDir bin, dir;
    const std::string probe = ProbeIn(bin);
    SplitFirst(dir, "src");
    dir.Write("out", Pattern(7, 6));
    ASSERT_EQ(chown((dir / "out").c_str(), 0, kGroup), 0);
    ASSERT_EQ(chmod((dir / "out").c_str(), 0660), 0);
    const Outcome out = RunAsOrdinaryUser({probe, "assemble", dir / "src.tpl", dir / "out"}, kGroup);
    ASSERT_EQ(out.status, 0) << out.output;
    struct stat st {};
    ASSERT_EQ(stat((dir / "out").c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(dir.Read("out"), Pattern(30, 4));
}

}  // namespace
