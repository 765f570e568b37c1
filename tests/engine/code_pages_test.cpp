// Templates whose path another system wrote in its own code page: where
// this system's reading names no piece, the reading that does is taken, on
// both systems alike; two that do are an error.
#include <gtest/gtest.h>

#include <splitmerge/engine.h>
#include "temp_dir.h"
#include "text/gb18030_four_bytes.h"
#include "text/stored_path_readings.h"

using namespace testing_support;

namespace {

Bytes TemplateRecord(const std::string& pathBytes, std::int16_t count) {
    return Concat({Le32(250), Le16(static_cast<std::uint16_t>(pathBytes.size())),
                   Bytes(pathBytes.begin(), pathBytes.end()), Le16(static_cast<std::uint16_t>(count)), Le32(0)});
}

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

struct Written {
    const char* name;
    std::string stored;  // the name's bytes in the code page that wrote it
    std::string leaf;    // the pieces' name here, UTF-8
};

void PrintTo(const Written& c, std::ostream* os) { *os << c.name; }

// The pieces of a 250-byte file split at 150 under leaf in dir; their data,
// as an assembly gives it.
Bytes MakeSet(const TempDir& dir, const std::string& leaf) {
    Bytes expected;
    for (int i = 0; i < 2; ++i) {
        const Bytes data = Pattern(150 - 50 * i, static_cast<std::uint32_t>(i + 1));
        expected.insert(expected.end(), data.begin(), data.end());
        dir.Write(engine::PieceFileName(leaf, i), PieceRecord(data));
    }
    return expected;
}

void WriteTemplate(const TempDir& dir, const std::string& storedLeaf) {
    dir.Write("made.tpl", TemplateRecord(dir.path() + TempDir::kSeparator + storedLeaf, 2));
}

class CodePages : public ::testing::TestWithParam<Written> {
protected:
    // Two pieces under the name's own spelling; the template stores the
    // folder (ASCII) and the name's bytes.
    void SetUp() override {
        if (!IsAscii(dir_.path())) GTEST_SKIP() << "the temporary folder's name is not ASCII";
        expected_ = MakeSet(dir_, GetParam().leaf);
        WriteTemplate(dir_, GetParam().stored);
    }
    TempDir dir_;
    Bytes expected_;
};

TEST_P(CodePages, AssemblesFromTheReadingThatNamesThePieces) {
    engine::Status why;
    ASSERT_TRUE(engine::AssembleFile(dir_ / "made.tpl", dir_ / "out", why)) << why.Describe();
    EXPECT_EQ(dir_.Read("out"), expected_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePages,
    ::testing::Values(
        // Windows 11 set to UTF-8; GB18030 reads these bytes as other characters.
        Written{"utf8", "\xE5\xBD\xB1\xE7\x89\x87.bin", "影片.bin"},
        // Linux, or Chinese Windows' GB18030: four-byte codes beyond GBK.
        Written{"gb18030_hangul", "\x83\x36\x84\x33\x82\x37\xF4\x30\x83\x32\xEB\x35.bin", "한국어.bin"},
        Written{"gb18030_beyond_the_basic_plane", "\x95\x32\x82\x36.bin", "\xF0\xA0\x80\x80.bin"},
        Written{"big5_950", "\xBC\x76\xA4\xF9.bin", "影片.bin"},
        Written{"shift_jis_932", "\x89\x66\x89\xE6.bin", "映画.bin"},
        Written{"korean_949", "\xBF\xB5\xC8\xAD.bin", "영화.bin"},
        Written{"western_1252", "B\xE4r.bin", "Bär.bin"}),
    [](const ::testing::TestParamInfo<Written>& info) { return std::string(info.param.name); });

// Pieces under two readings of the same bytes (1252's "Bär" and 950's): which
// set is meant cannot be told, and no guess is made.
TEST(CodePagesUnclear, TwoReadingsThatNameSetsAreRefused) {
    TempDir dir;
    if (!IsAscii(dir.path())) GTEST_SKIP() << "the temporary folder's name is not ASCII";
    (void)MakeSet(dir, "Bär.bin");
    (void)MakeSet(dir, "B\xE9\x85\xBA.bin");
    WriteTemplate(dir, "B\xE4r.bin");
    engine::Status why;
    EXPECT_FALSE(engine::AssembleFile(dir / "made.tpl", dir / "out", why));
    EXPECT_EQ(why.fault(), engine::Fault::CodePageUnclear) << why.Describe();
    EXPECT_FALSE(dir.Exists("out"));
}

TEST(CodePagesUnclear, BytesNoReadingNamesAreTheNativeReadingsMissingPiece) {
    TempDir dir;
    // 950, 932, 949 and 1252 read these, but no piece lies under any reading.
    WriteTemplate(dir, "\xBC\x76\xA4\xF9.bin");
    engine::Status why;
    EXPECT_FALSE(engine::AssembleFile(dir / "made.tpl", dir / "out", why));
    EXPECT_EQ(why.fault(), engine::Fault::FileNotFound) << why.Describe();
    EXPECT_FALSE(dir.Exists("out"));
}

#ifndef _WIN32
// The table a Windows without code page 54936 reads four-byte codes with,
// against iconv's GB18030: every code of the basic plane, and the planes above.
TEST(Gb18030Table, ReadsEveryFourByteCodeAsIconvDoes) {
    int differ = 0;
    const auto check = [&](std::uint8_t lead, std::uint32_t index) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(lead + index / 12600),
                                   static_cast<std::uint8_t>(0x30 + index / 1260 % 10),
                                   static_cast<std::uint8_t>(0x81 + index / 10 % 126),
                                   static_cast<std::uint8_t>(0x30 + index % 10)};
        std::string iconv;
        std::uint32_t character = 0;
        const bool ours = engine::Gb18030FourBytes(b, character);
        const bool theirs = engine::ReadAsCodePage(54936, std::string(reinterpret_cast<const char*>(b), 4), iconv);
        std::string utf8;
        if (ours) {
            // The character as UTF-8, to compare with iconv's.
            if (character < 0x800) utf8 = {char(0xC0 | character >> 6), char(0x80 | (character & 0x3F))};
            else if (character < 0x10000)
                utf8 = {char(0xE0 | character >> 12), char(0x80 | (character >> 6 & 0x3F)), char(0x80 | (character & 0x3F))};
            else
                utf8 = {char(0xF0 | character >> 18), char(0x80 | (character >> 12 & 0x3F)),
                        char(0x80 | (character >> 6 & 0x3F)), char(0x80 | (character & 0x3F))};
        }
        if (ours != theirs || (ours && utf8 != iconv)) {
            if (++differ < 5)
                ADD_FAILURE() << std::hex << "code " << int(b[0]) << ' ' << int(b[1]) << ' ' << int(b[2]) << ' '
                              << int(b[3]) << ": ours " << ours << " U+" << character << ", iconv " << theirs;
        }
    };
    for (std::uint32_t index = 0; index < 39420; ++index) check(0x81, index);
    for (std::uint32_t index = 0; index < 0x100000; index += 997) check(0x90, index);
    EXPECT_EQ(differ, 0);
}
#endif

}  // namespace
