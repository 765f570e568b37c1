// Exact bytes of piece and template files, names, and how readers treat damage.
#include <gtest/gtest.h>

#include <splitmerge/engine.h>
#include "temp_dir.h"

using namespace testing_support;
using engine::FilePiece;
using engine::SplitTemplate;

namespace {

TEST(PieceName, SuffixHasAtLeastThreeDigits) {
    // The sign is not counted among the three digits, so -7 gives "-007". The smallest value is
    // written as -2147483647 - 1 because 2147483648 does not fit an int before the minus applies.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "f.000"},      {7, "f.007"},    {9, "f.009"},       {10, "f.010"},
        {42, "f.042"},     {99, "f.099"},   {100, "f.100"},     {999, "f.999"},
        {1000, "f.1000"},  {32766, "f.32766"}, {-7, "f.-007"},  {-1000, "f.-1000"},
        {2147483647, "f.2147483647"}, {-2147483647 - 1, "f.-2147483648"},
    };
    for (const auto& [number, name] : cases) EXPECT_EQ(engine::PieceFileName("f", number), name) << number;
}

TEST(TemplateName, AppendsTplToTheUnchangedPath) {
    EXPECT_EQ(engine::TemplateFileName("dir/a.bin"), "dir/a.bin.tpl");
    EXPECT_EQ(engine::TemplateFileName("./x/../数据"), "./x/../数据.tpl");
}

// The 700-byte source cut at 300: three pieces and a 20-byte template.
TEST(Format, SplitOf700BytesAt300MatchesTheWorkedExample) {
    TempDir dir;
    const Bytes source = Pattern(700);
    dir.Write("a.bin", source);
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "a.bin", error, 300)) << error;

    // The second argument is the size field after the data. It is the unit 300 for full pieces,
    // but for the last one the bytes really held, 700 - 2 * 300 = 100.
    EXPECT_EQ(dir.Read("a.bin.000"), PieceRecord(Slice(source, 0, 300), 300));
    EXPECT_EQ(dir.Read("a.bin.001"), PieceRecord(Slice(source, 300, 600), 300));
    EXPECT_EQ(dir.Read("a.bin.002"), PieceRecord(Slice(source, 600, 700), 100));
    // Two bytes give the one dimension, then comes the count 300 (0x12C, low byte first), then the
    // lower bound 1. The data starts at offset 10, which puts the size field of the 100-byte last
    // piece at 110.
    EXPECT_EQ(Slice(dir.Read("a.bin.000"), 0, 10), Bytes({0x01, 0x00, 0x2C, 0x01, 0, 0, 0x01, 0, 0, 0}));
    EXPECT_EQ(Slice(dir.Read("a.bin.002"), 110, 114), Bytes({0x64, 0, 0, 0}));

    const std::string path = dir / "a.bin";
    // Length 700 is 0x2BC. The path is the one handed to SplitFile, folder included, so its size
    // is computed here. Count 3 and first index 0 follow.
    EXPECT_EQ(dir.Read("a.bin.tpl"),
              Concat({{0xBC, 0x02, 0, 0}, Le16(static_cast<std::uint16_t>(path.size())), Bytes(path.begin(), path.end()),
                      {0x03, 0x00}, {0, 0, 0, 0}}));
}

TEST(Format, TemplateBytesForAnAsciiAndAChinesePath) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(engine::WriteTemplateFile(dir / "t1", SplitTemplate{700, "C:\\a.bin", 3, 0}, error)) << error;
    EXPECT_EQ(dir.Read("t1"), Bytes({0xBC, 0x02, 0x00, 0x00, 0x08, 0x00, 0x43, 0x3A, 0x5C, 0x61, 0x2E, 0x62, 0x69,
                                     0x6E, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));

    // Nine characters, two of them Chinese: eleven bytes in the code page.
    ASSERT_TRUE(engine::WriteTemplateFile(dir / "t2", SplitTemplate{-1, "C:\\数据.bin", -2, -3}, error)) << error;
    // The length field counts encoded bytes, not characters: 3 for "C:\", 2 for each Chinese
    // character and 4 for ".bin" make 11, or 0x0B. Negative numbers are stored in two's complement
    // and not refused: -2 as FE FF, -3 as FD FF FF FF.
    EXPECT_EQ(dir.Read("t2"), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0B, 0x00, 0x43, 0x3A, 0x5C, 0xCA, 0xFD, 0xBE, 0xDD, 0x2E,
                                     0x62, 0x69, 0x6E, 0xFE, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF}));

    SplitTemplate back;
    // Reading must undo both conversions: the path comes back as UTF-8, and the 16-bit count FE FF
    // as -2, not 65534.
    ASSERT_TRUE(engine::ReadTemplateFile(dir / "t2", back, error)) << error;
    EXPECT_EQ(back.lFileLength, -1);
    EXPECT_EQ(back.strFileName, "C:\\数据.bin");
    EXPECT_EQ(back.iPieceCount, -2);
    EXPECT_EQ(back.lFirstIndex, -3);
}

// Windows' Chinese code page holds none of these: refused there (tests/win32).
#ifndef _WIN32
TEST(Format, PathsOutsideTheBasicPlaneRoundTrip) {
    TempDir dir;
    std::string error;
    const std::string path = "/tmp/𠀀😀é€.bin";  // four-byte GB18030 sequences
    ASSERT_TRUE(engine::WriteTemplateFile(dir / "t", SplitTemplate{5, path, 2, 0}, error)) << error;
    SplitTemplate back;
    ASSERT_TRUE(engine::ReadTemplateFile(dir / "t", back, error)) << error;
    EXPECT_EQ(back.strFileName, path);
}
#endif

TEST(Format, WritersReplaceTheWholeOfALongerFile) {
    TempDir dir;
    dir.Write("p", Pattern(5000));
    dir.Write("t", Pattern(5000));
    std::string error;
    const Bytes data = Pattern(3, 9);
    ASSERT_TRUE(engine::WritePieceFile(dir / "p", FilePiece{data, 3}, error)) << error;
    ASSERT_TRUE(engine::WriteTemplateFile(dir / "t", SplitTemplate{1, "", 2, 0}, error)) << error;
    // Whole files are compared because the readers ignore trailing bytes and would not notice a
    // tail left from the 5000. The new piece has 10 + 3 + 4 = 17 bytes, the template with its
    // empty path 12.
    EXPECT_EQ(dir.Read("p"), PieceRecord(data, 3));
    EXPECT_EQ(dir.Read("t"), Bytes({1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}));
}

TEST(Format, TemplateWriterRefusesAPathThatIsNotUtf8) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(engine::WriteTemplateFile(dir / "t", SplitTemplate{1, "bad\xFF", 2, 0}, error));
    // The message says which byte it is and what to do.
    const std::string said = engine::Describe(engine::Fault::NotUtf8, "bad\xFF") +
                             "\n第 4 个字节 0xFF 不是 UTF-8 文字的一部分。";
    // Only the opening is compared word for word; the advice after it must be there but may be
    // reworded.
    EXPECT_EQ(error.substr(0, said.size()), said);
    EXPECT_GT(error.size(), said.size() + 20) << error;
    EXPECT_FALSE(dir.Exists("t"));
}

// What a reader makes of piece files it did not write itself.
struct PieceCase {
    const char* name;
    Bytes file;
    bool ok;
    Bytes data;
};

// GoogleTest calls this to print the parameter. The size stands in for contents that run to 79014
// bytes.
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name << " (" << c.file.size() << " bytes)"; }

class PieceReader : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PieceReader, ReadsOnlyWhatTheHeaderCounts) {
    TempDir dir;
    dir.Write("p", GetParam().file);
    FilePiece piece;
    std::string error;
    const bool ok = engine::ReadPieceFile(dir / "p", piece, error);
    ASSERT_EQ(ok, GetParam().ok) << error;
    // Each refusal in the table gives the same BadRecord text with the file's path; what piece
    // holds afterwards is not checked.
    if (ok) EXPECT_EQ(piece.bytData, GetParam().data);
    else EXPECT_EQ(error, engine::Describe(engine::Fault::BadRecord, dir / "p"));
}

const Bytes kData = Pattern(20);
const Bytes kBig = Pattern(70000, 3);

// A record needs a dimension count of 1, the counted data and four size bytes; the size's value,
// the lower bound and anything after the record do not matter. The cuts at 32 and 70012 leave two
// of the four size bytes. HeaderClaimsGigabytes counts 4294967295 bytes where 24 follow the
// header, and must end as a bad record, not as a lack of memory.
INSTANTIATE_TEST_SUITE_P(
    Cases, PieceReader,
    ::testing::Values(
        PieceCase{"Plain", PieceRecord(kData, 20), true, kData},
        PieceCase{"Large", PieceRecord(kBig, 70000), true, kBig},
        PieceCase{"TrailingBytesIgnored", Concat({PieceRecord(kData, 20), Pattern(100, 7)}), true, kData},
        PieceCase{"LargeWithTrailingBytes", Concat({PieceRecord(kBig, 70000), Pattern(9000, 7)}), true, kBig},
        PieceCase{"SizeFieldDisagrees", PieceRecord(kData, 999), true, kData},
        PieceCase{"OtherLowerBound", Concat({{1, 0}, Le32(20), Le32(0xFFFFFFF0), kData, Le32(20)}), true, kData},
        PieceCase{"EmptyPiece", PieceRecord({}, 0), true, {}},
        PieceCase{"TwoDimensions", Concat({{2, 0}, Le32(20), Le32(1), kData, Le32(20)}), false, {}},
        PieceCase{"MissingSizeField", Slice(PieceRecord(kData, 20), 0, 32), false, {}},
        PieceCase{"LargeMissingSizeField", Slice(PieceRecord(kBig, 70000), 0, 70012), false, {}},
        PieceCase{"HeaderClaimsGigabytes", Concat({{1, 0}, Le32(0xFFFFFFFF), Le32(1), kData, Le32(20)}), false, {}},
        PieceCase{"HeaderOnly", Slice(PieceRecord(kData, 20), 0, 10), false, {}},
        PieceCase{"Empty", {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TemplateCase {
    const char* name;
    Bytes file;
    bool ok;
};

void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name << " (" << c.file.size() << " bytes)"; }

class TemplateReader : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateReader, RefusesRecordsThatDoNotFit) {
    TempDir dir;
    dir.Write("t", GetParam().file);
    SplitTemplate tpl;
    std::string error;
    EXPECT_EQ(engine::ReadTemplateFile(dir / "t", tpl, error), GetParam().ok) << error;
}

// Plain has 13 bytes: 4 for the file length, 2 for the path's size, 1 of path, 2 for the count and
// 4 for the first index. PathRunsPastTheEnd claims 65535 path bytes where 7 bytes remain. A NUL is
// a valid character in the code page, but as a C string the path would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateReader,
    ::testing::Values(
        TemplateCase{"Plain", {1, 0, 0, 0, 1, 0, 'a', 2, 0, 0, 0, 0, 0}, true},
        TemplateCase{"TrailingBytesIgnored", {1, 0, 0, 0, 1, 0, 'a', 2, 0, 0, 0, 0, 0, 9, 9, 9}, true},
        TemplateCase{"EndsBeforeFirstIndex", {1, 0, 0, 0, 1, 0, 'a', 2, 0, 0, 0, 0}, false},
        TemplateCase{"PathRunsPastTheEnd", {1, 0, 0, 0, 0xFF, 0xFF, 'a', 2, 0, 0, 0, 0, 0}, false},
        TemplateCase{"PathNotGb18030", {1, 0, 0, 0, 1, 0, 0xFF, 2, 0, 0, 0, 0, 0}, false},
        TemplateCase{"PathWithNul", {1, 0, 0, 0, 1, 0, 0x00, 2, 0, 0, 0, 0, 0}, false},
        TemplateCase{"Empty", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Readers, ReportTheFileThatIsMissing) {
    TempDir dir;
    FilePiece piece;
    SplitTemplate tpl;
    std::string error;
    EXPECT_FALSE(engine::ReadPieceFile(dir / "none", piece, error));
    EXPECT_EQ(error, engine::Describe(engine::Fault::FileNotFound, dir / "none"));
    // Here the folder "no" is missing as well, which is reported apart from a missing file in a
    // folder that exists.
    EXPECT_FALSE(engine::ReadTemplateFile(dir / "no/such", tpl, error));
    EXPECT_EQ(error, engine::Describe(engine::Fault::FolderNotFound, dir / "no/such"));
    // On Linux a folder can be opened for reading and only the read fails, so a successful open
    // does not yet prove there is a file.
    EXPECT_FALSE(engine::ReadTemplateFile(dir.path(), tpl, error));
    EXPECT_EQ(error, engine::Describe(engine::Fault::IsFolder, dir.path()));
}

}  // namespace
