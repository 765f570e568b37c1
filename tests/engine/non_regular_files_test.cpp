// Names that lead back to the source, pipes where files are expected, and
// a file named where a folder should be.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <splitmerge/engine.h>
#include "temp_dir.h"

using namespace testing_support;
using engine::Describe;
using engine::Fault;

namespace {

struct LinkCase {
    const char* name;
    const char* culprit;  // the name that leads to the source
    std::function<int(TempDir&)> make;  // links to "data", which holds the source's bytes
    std::vector<std::string> before;    // names written before the culprit is found
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class SplitOntoItsSource : public ::testing::TestWithParam<LinkCase> {};

// The source reached by another name: writing that piece would destroy it.
TEST_P(SplitOntoItsSource, FailsBeforeAnyByteOfTheSourceIsTouched) {
    TempDir dir;
    const Bytes source = Pattern(3000);
    dir.Write("data", source);
    ASSERT_EQ(GetParam().make(dir), 0);
    auto expected = dir.List();
    expected.insert(expected.end(), GetParam().before.begin(), GetParam().before.end());
    std::sort(expected.begin(), expected.end());
    std::string error;
    EXPECT_FALSE(engine::SplitFile(dir / "a", error, 1000));
    EXPECT_EQ(error, Describe(Fault::SameAsSource, dir / GetParam().culprit));
    EXPECT_EQ(dir.Read("data"), source);
    EXPECT_EQ(dir.List(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    HardLinks, SplitOntoItsSource,
    ::testing::Values(LinkCase{"APieceIsAHardLinkToTheSource", "a.001",
                               [](TempDir& d) {
                                   d.HardLink("data", "a");
                                   d.HardLink("data", "a.001");
                                   return 0;
                               },
                               {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Symbolic links on Windows: tests/win32 (wine makes none).
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Links, SplitOntoItsSource,
    ::testing::Values(
        LinkCase{"TheFirstPieceIsTheSourceBehindASymbolicLink", "a.000",
                 [](TempDir& d) { return rename((d / "data").c_str(), (d / "a.000").c_str()) ||
                                         symlink("a.000", (d / "a").c_str()) || symlink("a.000", (d / "data").c_str()); },
                 {}},
        LinkCase{"TheTemplateIsALinkToTheSource", "a.tpl",
                 [](TempDir& d) { return link((d / "data").c_str(), (d / "a").c_str()) ||
                                         symlink("data", (d / "a.tpl").c_str()); },
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A pipe nobody writes to or reads from would block an open or a read forever.
// Windows has no pipes in folders.
TEST(NonRegularFiles, APipeIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    std::string error;
    EXPECT_FALSE(engine::SplitFile(dir / "pipe", error, 10));
    EXPECT_EQ(error, Describe(Fault::NotARegularFile, dir / "pipe"));

    dir.Write("src", Pattern(30));
    ASSERT_EQ(mkfifo((dir / "src.001").c_str(), 0644), 0);
    EXPECT_FALSE(engine::SplitFile(dir / "src", error, 10));
    EXPECT_EQ(error, Describe(Fault::NotARegularFile, dir / "src.001"));
    EXPECT_FALSE(dir.Exists("src.tpl"));

    dir.Write("set", Pattern(30));
    ASSERT_TRUE(engine::SplitFile(dir / "set", error, 10)) << error;
    engine::Status why;
    EXPECT_FALSE(engine::AssembleFile(dir / "set.tpl", dir / "pipe", why));
    EXPECT_EQ(why.fault(), Fault::NotARegularFile);
    ASSERT_EQ(unlink((dir / "set.002").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "set.002").c_str(), 0644), 0);
    EXPECT_FALSE(engine::AssembleFile(dir / "set.tpl", dir / "out", why));
    EXPECT_EQ(why.fault(), Fault::NotARegularFile);
    EXPECT_EQ(why.path(), dir / "set.002");
    EXPECT_FALSE(dir.Exists("out"));
}
#endif

TEST(NonRegularFiles, AFileUsedAsAFolderIsNotAFolder) {
    TempDir dir;
    dir.Write("f", Pattern(30));
    std::string error;
    EXPECT_FALSE(engine::SplitFile(dir / "f/", error, 10));
    EXPECT_EQ(error, Describe(Fault::NotAFolder, dir / "f/"));
    EXPECT_FALSE(engine::SplitFile(dir / "f/g", error, 10));
    EXPECT_EQ(error, Describe(Fault::NotAFolder, dir / "f/g"));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"f"});
}

}  // namespace
