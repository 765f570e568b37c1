// Sets made on Chinese Windows: their templates store Windows paths in GBK,
// and their pieces lie beside the template when they reach us.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <splitmerge/engine.h>
#include "temp_dir.h"

using namespace testing_support;

namespace {

// Builds the record field by field, so the tests do not lean on the engine's own writer: length,
// size of the path, path, count, first index. The size counts stored bytes, not characters, and no
// terminator follows the path. "C:\a.bin" gives 4 + 2 + 8 + 2 + 4 = 20 bytes.
Bytes TemplateRecord(const std::string& pathBytes, std::int32_t length, std::int16_t count, std::int32_t first) {
    return Concat({Le32(static_cast<std::uint32_t>(length)), Le16(static_cast<std::uint16_t>(pathBytes.size())),
                   Bytes(pathBytes.begin(), pathBytes.end()), Le16(static_cast<std::uint16_t>(count)),
                   Le32(static_cast<std::uint32_t>(first))});
}

// The current folder for the length of a scope.
class InFolder {
public:
    // Within this unnamed namespace the class hides testing_support::InFolder, which the
    // using-directive also makes visible.
    explicit InFolder(const std::string& path) {
        // The old folder must be read before the change, or there would be nothing to go back to;
        // if reading it fails, chdir is not tried. ADD_FAILURE does not stop the test.
        if (!getcwd(previous_, sizeof previous_) || chdir(path.c_str()) != 0) ADD_FAILURE() << "chdir " << path;
    }
    ~InFolder() { (void)!chdir(previous_); }

private:
    char previous_[4096] = {};
};

struct WindowsCase {
    const char* name;
    std::string stored;  // the path bytes as Windows wrote them (GBK)
    std::string leaf;    // the pieces' name here, UTF-8
    // Index of the lowest piece: with 5, SetUp writes pieces 5, 6 and 7.
    std::int32_t first = 0;
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const WindowsCase& c, std::ostream* os) { *os << c.name; }

class WindowsSet : public ::testing::TestWithParam<WindowsCase> {
protected:
    // Three pieces and the template in set/, as a user who received them has them.
    void SetUp() override {
        mkdir((dir_ / "set").c_str(), 0755);
        mkdir((dir_ / "elsewhere").c_str(), 0755);
        const WindowsCase& c = GetParam();
        for (int i = 0; i < 3; ++i) {
            // Sizes 200, 200 and 100 add up to the 500 given to the template below, so change them
            // together. Each piece has its own seed, so pieces joined in the wrong order would
            // show.
            const Bytes data = Pattern(i < 2 ? 200 : 100, static_cast<std::uint32_t>(i + 1));
            expected_.insert(expected_.end(), data.begin(), data.end());
            dir_.Write("set/" + engine::PieceFileName(c.leaf, c.first + i), PieceRecord(data));
        }
        dir_.Write("set/made.tpl", TemplateRecord(c.stored, 500, 3, c.first));
    }
    TempDir dir_;
    Bytes expected_;
};

TEST_P(WindowsSet, AssemblesFromThePiecesBesideTheTemplate) {
    {
        // The output name is relative and so lands in elsewhere/, which holds no pieces: they have
        // to be found through the template's path, not the current folder.
        InFolder elsewhere(dir_ / "elsewhere");
        ASSERT_TRUE(engine::AssembleFile(dir_ / "set/made.tpl", "by-absolute-path"));
    }
    EXPECT_EQ(dir_.Read("elsewhere/by-absolute-path"), expected_);
    {
        InFolder parent(dir_.path());
        ASSERT_TRUE(engine::AssembleFile("set/made.tpl", "by-relative-path"));
    }
    EXPECT_EQ(dir_.Read("by-relative-path"), expected_);
}

TEST_P(WindowsSet, AMissingPieceFailsAndLeavesTheOutputAlone) {
    // Takes away the last piece, so the two before it are still there to be found.
    ASSERT_EQ(unlink((dir_ / ("set/" + engine::PieceFileName(GetParam().leaf, GetParam().first + 2))).c_str()), 0);
    dir_.Write("out", Pattern(10, 9));
    EXPECT_FALSE(engine::AssembleFile(dir_ / "set/made.tpl", dir_ / "out"));
    EXPECT_EQ(dir_.Read("out"), Pattern(10, 9));
}

// Two bytes to a character, written as escapes so that they stay GBK while the leaf names in this
// source are UTF-8.
const std::string kZhangSan = "\xD5\xC5\xC8\xFD", kMovie = "\xB5\xE7\xD3\xB0", kShare = "\xB9\xB2\xCF\xED",
                  kBackup = "\xB1\xB8\xB7\xDD", kData = "\xCA\xFD\xBE\xDD", kReport = "\xB1\xA8\xB8\xE6",
                  kPrice = "\xBC\xDB\xB8\xF1";

INSTANTIATE_TEST_SUITE_P(
    Forms, WindowsSet,
    ::testing::Values(
        WindowsCase{"Drive", "C:\\Users\\" + kZhangSan + "\\Desktop\\" + kMovie + ".avi", "电影.avi"},
        WindowsCase{"Network", "\\\\server\\" + kShare + "\\" + kBackup + ".zip", "备份.zip"},
        WindowsCase{"Relative", kData + "\\" + kReport + ".doc", "报告.doc"},
        WindowsCase{"ForwardSlashes", "D:/data/movie.avi", "movie.avi"},
        WindowsCase{"FirstIndexFive", "C:\\a.bin", "a.bin", 5},
        WindowsCase{"EuroSignAsOneByte", "C:\\" + kPrice + "\x80.txt", "价格€.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsPaths, PiecesAtTheStoredPathWinOverThoseBesideTheTemplate) {
    TempDir dir;
    mkdir((dir / "set").c_str(), 0755);
    // "sub\x.bin" is an ordinary file name here, in the current folder.
    for (int i = 0; i < 2; ++i) {
        // Seed 1 marks the pieces at the stored path, seed 2 those beside the template; both sets
        // are 2 x 20 = 40 bytes, so size cannot decide between them.
        dir.Write(engine::PieceFileName("sub\\x.bin", i), PieceRecord(Pattern(20, 1)));
        dir.Write("set/" + engine::PieceFileName("x.bin", i), PieceRecord(Pattern(20, 2)));
    }
    dir.Write("set/x.tpl", TemplateRecord("sub\\x.bin", 40, 2, 0));
    // Declared after dir, so it is destroyed first and the process has left the folder before
    // TempDir's destructor runs.
    InFolder here(dir.path());
    ASSERT_TRUE(engine::AssembleFile("set/x.tpl", "out"));
    EXPECT_EQ(dir.Read("out"), Concat({Pattern(20, 1), Pattern(20, 1)}));
}

TEST(WindowsPaths, ANativePathWhosePiecesMovedStillFails) {
    TempDir dir;
    mkdir((dir / "moved").c_str(), 0755);
    dir.Write("src", Pattern(30));
    std::string error;
    // 30 bytes in pieces of 10 make the three pieces moved below.
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 10)) << error;
    for (const char* name : {"src.000", "src.001", "src.002", "src.tpl"})
        ASSERT_EQ(rename((dir / name).c_str(), (dir / (std::string("moved/") + name)).c_str()), 0);
    // The pieces lie beside the template here too, but the path stored by a split on this system
    // is not a Windows one, so that alone must not be enough.
    EXPECT_FALSE(engine::AssembleFile(dir / "moved/src.tpl", dir / "out"));
    EXPECT_FALSE(dir.Exists("out"));
}

TEST(WindowsPaths, TheEuroSignIsStoredAsWindowsStoresIt) {
    TempDir dir;
    engine::SplitTemplate tpl{30, "C:\\价格€.txt", 3, 0};
    std::string error;
    ASSERT_TRUE(engine::WriteTemplateFile(dir / "t.tpl", tpl, error)) << error;
    // The path size 12 is 3 for the drive and backslash, 4 for two GBK characters, 1 for the euro
    // sign and 4 for ".txt".
    EXPECT_EQ(dir.Read("t.tpl"), Concat({Le32(30), Le16(12), Bytes{'C', ':', '\\'}, Bytes(kPrice.begin(), kPrice.end()),
                                         Bytes{0x80, '.', 't', 'x', 't'}, Le16(3), Le32(0)}));
    // GB18030's own spelling reads as the same sign.
    dir.Write("gb.tpl", TemplateRecord("\xA2\xE3", 0, 2, 0));
    engine::SplitTemplate read;
    ASSERT_TRUE(engine::ReadTemplateFile(dir / "gb.tpl", read, error)) << error;
    EXPECT_EQ(read.strFileName, "€");
}

}  // namespace
