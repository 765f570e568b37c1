// Path text in templates on Windows: the ANSI code page, refused rather than
// stored as "?" where the code page lacks a character.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "text/code_page.h"

namespace {

// Each case converts UTF-8 to the ANSI code page and, where that succeeds, back again, so a
// character swapped for a lookalike shows up as a difference. The expected bytes are those of code
// page 936, so under another ANSI code page the tests skip rather than fail.
struct Conversion {
    const char* name;
    std::string utf8;
    std::optional<std::string> stored;  // none: refused
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class ToCodePage936 : public ::testing::TestWithParam<Conversion> {
protected:
    void SetUp() override {
        if (GetACP() != 936) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", these are 936's bytes";
    }
};

TEST_P(ToCodePage936, StoresTheBytesOrRefuses) {
    const Conversion& c = GetParam();
    std::string out = "untouched";
    const bool ok = engine::Utf8ToCodePage(c.utf8, out);
    // Stops on a mismatch, so past the next line stored is known to hold a value and can be
    // dereferenced.
    ASSERT_EQ(ok, c.stored.has_value()) << out;
    if (!ok) return;
    EXPECT_EQ(out, *c.stored);
    std::string back;
    ASSERT_TRUE(engine::CodePageToUtf8(out, back));
    EXPECT_EQ(back, c.utf8);
}

// The Chinese literals must be compiled as UTF-8, since they are the input itself; the stored
// bytes are escaped, two per Chinese character, as in CA FD for the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToCodePage936,
    ::testing::Values(
        Conversion{"ascii", "C:\\data\\a.bin", "C:\\data\\a.bin"},
        Conversion{"chinese", "C:\\数据.bin", "C:\\\xCA\xFD\xBE\xDD.bin"},
        Conversion{"euro_as_one_byte", "\xE2\x82\xAC", "\x80"},
        Conversion{"full_width_colon", "文件：", "\xCE\xC4\xBC\xFE\xA3\xBA"},
        Conversion{"beyond_the_basic_plane", "\xF0\xA0\x80\x80.bin", std::nullopt},  // U+20000
        Conversion{"hangul", "\xED\x95\x9C", std::nullopt},
        Conversion{"best_fit_would_drop_the_macron", "\xC4\x80", std::nullopt},  // U+0100
        Conversion{"emoji", "\xF0\x9F\x98\x80", std::nullopt},
        Conversion{"not_utf8", "a\xFF", std::nullopt},
        Conversion{"surrogate_in_utf8", "\xED\xA0\x80", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FromCodePage936, RefusesWhatTheCodePageCannotHold) {
    if (GetACP() != 936) GTEST_SKIP() << "the ANSI code page is " << GetACP();
    std::string out = "untouched";
    EXPECT_FALSE(engine::CodePageToUtf8("a\x81", out)) << "a lead byte with nothing after it";
    EXPECT_EQ(out, "untouched");
    // Empty input is a success that clears out, while the refusal above left it as it was.
    ASSERT_TRUE(engine::CodePageToUtf8("", out));
    EXPECT_EQ(out, "");
}

}  // namespace
