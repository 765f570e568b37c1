// Names of a set that cannot all be written as they are: links among them
// (a deduplicating tool, a link made by hand), a name too long for the
// folder, a source whose size says nothing. The split refuses them before it
// says done with a set that is wrong.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <splitmerge/engine.h>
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
    // Nothing assembles, and certainly not to something else.
    EXPECT_FALSE(Assembles(dir, Pattern(kLength, 2)));
    EXPECT_FALSE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
}

void HardLink(TempDir& dir, const char* from, const char* to) {
    (void)std::remove((dir / to).c_str());
    if (link((dir / from).c_str(), (dir / to).c_str()) != 0) ADD_FAILURE() << "cannot link " << to;
}

void SymLink(TempDir& dir, const char* target, const char* at) {
    (void)std::remove((dir / at).c_str());
    if (symlink(target, (dir / at).c_str()) != 0) ADD_FAILURE() << "cannot link " << at;
}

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
    EXPECT_EQ(error, Describe(Fault::NameTooLong, dir / (leaf + ".1199")));
    EXPECT_EQ(dir.Read(leaf + ".tpl"), tpl);
    EXPECT_EQ(dir.Read(leaf + ".000"), first);
    EXPECT_FALSE(dir.Exists(leaf + ".002"));
    ASSERT_TRUE(engine::AssembleFile(dir / (leaf + ".tpl"), dir / "out"));
    EXPECT_EQ(dir.Read("out"), Pattern(1200));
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
