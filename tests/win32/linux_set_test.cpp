// Sets made on Linux, as Windows finds them: their templates store "/"
// paths, which name no place here, so the pieces are looked for beside the
// template. And names the Chinese code page cannot hold, refused before any
// file is written.
#include <windows.h>

#include <gtest/gtest.h>

#include <splitmerge/engine.h>
#include "temp_dir.h"

using namespace testing_support;

namespace {

Bytes TemplateRecord(const std::string& pathBytes, std::int16_t count) {
    return Concat({Le32(500), Le16(static_cast<std::uint16_t>(pathBytes.size())),
                   Bytes(pathBytes.begin(), pathBytes.end()), Le16(static_cast<std::uint16_t>(count)), Le32(0)});
}

TEST(LinuxSet, AssemblesFromThePiecesBesideTheTemplate) {
    TempDir dir;
    dir.MakeFolder("收到的");
    Bytes expected;
    for (int i = 0; i < 3; ++i) {
        const Bytes data = Pattern(i < 2 ? 200 : 100, static_cast<std::uint32_t>(i + 1));
        expected.insert(expected.end(), data.begin(), data.end());
        dir.Write("收到的\\" + engine::PieceFileName("电影.avi", i), PieceRecord(data));
    }
    // "/home/张三/电影.avi" as Linux stores it (GB18030, which holds GBK).
    dir.Write("收到的\\电影.avi.tpl", TemplateRecord("/home/\xD5\xC5\xC8\xFD/\xB5\xE7\xD3\xB0.avi", 3));
    ASSERT_TRUE(engine::AssembleFile(dir / "收到的\\电影.avi.tpl", dir / "out.avi"));
    EXPECT_EQ(dir.Read("out.avi"), expected);
    {
        InFolder here(dir.path());
        ASSERT_TRUE(engine::AssembleFile("收到的\\电影.avi.tpl", "relative.avi"));
    }
    EXPECT_EQ(dir.Read("relative.avi"), expected);
}

TEST(CodePage, ANameItCannotHoldIsRefusedWithTheCharacterAndTheCodePage) {
    if (GetACP() != 936) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not Chinese Windows' 936";
    // Plain characters of other scripts, and one outside GBK's planes.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"B\xC3\xA4r.bin", "“\xC3\xA4”（U+00E4）"},
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.bin", "“\xED\x95\x9C”（U+D55C）"},
        {"\xF0\xA0\x80\x80.bin", "“\xF0\xA0\x80\x80”（U+20000）"},
    };
    for (const auto& one : cases) {
        TempDir dir;
        dir.Write(one.name, Pattern(100));
        std::string error;
        EXPECT_FALSE(engine::SplitFile(dir / one.name, error, 10));
        EXPECT_EQ(error.substr(0, error.find('\n')), engine::Describe(engine::Fault::NotInCodePage, dir / one.name));
        EXPECT_NE(error.find(std::string("\n") + one.shown + "不在本机的代码页 936 里"), std::string::npos) << error;
        EXPECT_NE(error.find("改一个不含这个字符的名字"), std::string::npos) << error;
        EXPECT_EQ(dir.List(), std::vector<std::string>{one.name});
    }
}

}  // namespace
