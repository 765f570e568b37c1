// Names of a set that cannot all be written as they are: links among them
// (a deduplicating tool, a link made by hand), a name too long for the
// folder, a source whose size says nothing. The split refuses them before it
// changes anything, and never says done with a set that is wrong.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <splitmerge/engine.h>
#include "snapshot.h"
#include "temp_dir.h"

namespace {

using engine::Describe;
using engine::Fault;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::TempDir;

constexpr std::int32_t kUnit = 1000;
constexpr std::size_t kLength = 4 * kUnit + 10;  // five pieces

bool Assembles(TempDir& dir, const Bytes& expected) {
    (void)std::remove((dir / "check").c_str());
    return engine::AssembleFile(dir / "src.tpl", dir / "check") && dir.Read("check") == expected;
}

struct Linked {
    const char* name;
    std::function<void(TempDir&)> make;  // over an older set of src
    Fault fault;                         // None: the split succeeds
    const char* at;                      // the name told
};

void PrintTo(const Linked& c, std::ostream* os) { *os << c.name; }

class LinkedNames : public ::testing::TestWithParam<Linked> {};

TEST_P(LinkedNames, AReSplitWritesEachNameItsOwnFileOrIsRefused) {
    const Linked& c = GetParam();
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    c.make(dir);
    dir.Write("src", Pattern(kLength, 2));  // a new version, split again
    const auto before = reliability::Take(dir.path());
    const bool ok = engine::SplitFile(dir / "src", error, kUnit);
    if (c.fault == Fault::None) {
        ASSERT_TRUE(ok) << error;
        EXPECT_TRUE(Assembles(dir, Pattern(kLength, 2)));
        for (const char* piece : {"src.000", "src.001", "src.002", "src.003", "src.004"}) {
            struct stat st {};
            ASSERT_EQ(stat((dir / piece).c_str(), &st), 0);
            EXPECT_EQ(st.st_nlink, 1u) << piece;
        }
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, Describe(c.fault, dir / c.at));
    // Found before anything changed.
    EXPECT_EQ(reliability::Differences(before, reliability::Take(dir.path())), "");
}

void HardLink(TempDir& dir, const char* from, const char* to) {
    (void)std::remove((dir / to).c_str());
    if (link((dir / from).c_str(), (dir / to).c_str()) != 0) ADD_FAILURE() << "cannot link " << to;
}

void SymLink(TempDir& dir, const std::string& target, const char* at) {
    (void)std::remove((dir / at).c_str());
    if (symlink(target.c_str(), (dir / at).c_str()) != 0) ADD_FAILURE() << "cannot link " << at;
}

std::string LeafOf(const TempDir& dir) { return dir.path().substr(dir.path().find_last_of('/') + 1); }

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedNames,
    ::testing::Values(
        // The pieces of equal content made one file with four names.
        Linked{"PiecesHardLinkedToTheFirst",
               [](TempDir& dir) {
                   for (const char* to : {"src.001", "src.002", "src.003"}) HardLink(dir, "src.000", to);
               },
               Fault::None, ""},
        // The template name goes first, so the piece keeps its bytes.
        Linked{"TemplateHardLinkedToAPiece", [](TempDir& dir) { HardLink(dir, "src.001", "src.tpl"); }, Fault::None,
               ""},
        Linked{"PieceSymlinkToAnEarlierPiece", [](TempDir& dir) { SymLink(dir, "src.000", "src.002"); },
               Fault::NamesShareAFile, "src.002"},
        Linked{"PieceSymlinkToALaterPiece", [](TempDir& dir) { SymLink(dir, "src.003", "src.001"); },
               Fault::NamesShareAFile, "src.003"},
        // The same folder reached by another path, whichever comes first.
        Linked{"PieceSymlinkAroundToALaterPiece",
               [](TempDir& dir) { SymLink(dir, "../" + LeafOf(dir) + "/src.003", "src.001"); },
               Fault::NamesShareAFile, "src.003"},
        Linked{"PieceSymlinkAroundToAnEarlierPiece",
               [](TempDir& dir) { SymLink(dir, "../" + LeafOf(dir) + "/src.000", "src.004"); },
               Fault::NamesShareAFile, "src.004"},
        Linked{"TwoPiecesLinkedToOneNameOutside",
               [](TempDir& dir) {
                   SymLink(dir, "elsewhere", "src.001");
                   SymLink(dir, "../" + LeafOf(dir) + "/elsewhere", "src.003");
               },
               Fault::NamesShareAFile, "src.003"},
        Linked{"TemplateSymlinkToAPiece", [](TempDir& dir) { SymLink(dir, "src.001", "src.tpl"); },
               Fault::NamesShareAFile, "src.tpl"},
        Linked{"PieceSymlinkToTheTemplateName", [](TempDir& dir) { SymLink(dir, "src.tpl", "src.004"); },
               Fault::NamesShareAFile, "src.tpl"}),
    [](const auto& info) { return std::string(info.param.name); });

// The older set stays whole when the new one could not be named.
TEST(SetNames, ANameTooLongForTheFolderIsRefusedBeforeTheOlderSetIsTouched) {
    TempDir dir;
    const std::string leaf(251, 'n');  // .tpl and .000 fit in 255 bytes, .1000 does not
    dir.Write(leaf, Pattern(1200));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / leaf, error, 600)) << error;
    const Bytes tpl = dir.Read(leaf + ".tpl"), first = dir.Read(leaf + ".000");
    EXPECT_FALSE(engine::SplitFile(dir / leaf, error, 1));  // 1200 pieces
    EXPECT_EQ(error, Describe(Fault::NameTooLong, dir / (leaf + ".1000")));
    EXPECT_EQ(dir.Read(leaf + ".tpl"), tpl);
    EXPECT_EQ(dir.Read(leaf + ".000"), first);
    EXPECT_FALSE(dir.Exists(leaf + ".002"));
    ASSERT_TRUE(engine::AssembleFile(dir / (leaf + ".tpl"), dir / "out"));
    EXPECT_EQ(dir.Read("out"), Pattern(1200));
}

// Marked so that not even root may change it (chattr +i).
class Immutable {
public:
    explicit Immutable(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {
        int flags = 0;
        set_ = fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
               (flags |= FS_IMMUTABLE_FL, ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~Immutable() {
        int flags = 0;
        if (set_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            (void)ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) close(fd_);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

TEST(SetNames, AnImmutablePieceOfTheOlderSetIsFoundBeforeAnythingChanges) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    Immutable held(dir / "src.003");
    if (!held.set()) GTEST_SKIP() << "this user or file system cannot mark a file immutable";
    dir.Write("src", Pattern(kLength, 2));
    const auto before = reliability::Take(dir.path());
    EXPECT_FALSE(engine::SplitFile(dir / "src", error, kUnit));
    EXPECT_EQ(error, Describe(Fault::AccessDenied, dir / "src.003"));
    EXPECT_EQ(reliability::Differences(before, reliability::Take(dir.path())), "");
}

TEST(SetNames, ASourceThatSaysItIsEmptyButReadsDataIsNotARegularFile) {
    struct stat st {};
    if (stat("/proc/self/status", &st) != 0 || st.st_size != 0) GTEST_SKIP() << "no /proc/self/status of size 0";
    std::string error;
    EXPECT_FALSE(engine::SplitFile("/proc/self/status", error, 10));
    EXPECT_EQ(error, Describe(Fault::NotARegularFile, "/proc/self/status"));
    // A file that is empty is what it says.
    TempDir dir;
    dir.Write("empty", Bytes{});
    EXPECT_FALSE(engine::SplitFile(dir / "empty", error, 10));
    EXPECT_EQ(error, Describe(Fault::TooSmall));
}

}  // namespace
