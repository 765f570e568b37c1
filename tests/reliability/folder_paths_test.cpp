// The engine walks a folder's path one name at a time, to see each link on
// the way: ordinary paths must lead where the kernel's own walk does.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include <splitmerge/engine.h>
#include "temp_dir.h"

namespace {

using testing_support::Pattern;
using testing_support::TempDir;

struct PathCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Called inside the test once the links exist, so it may also change the working directory.
    std::function<std::string(const TempDir&)> folder;  // how the case spells dir/real
};

// Found by GoogleTest through the argument's namespace; failures then show the case's name instead
// of raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class FolderPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(FolderPaths, SplitAndAssemblyLandInTheFolderTheKernelFinds) {
    // Taken before the case runs, since the Relative one moves the process into the temporary
    // folder.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "real/sub").c_str(), 0755), 0);
    // A relative target is resolved from the folder that holds the link, so "real" means dir/real
    // wherever the test runs.
    ASSERT_EQ(symlink("real", (dir / "alias").c_str()), 0);
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "absolute").c_str()), 0);
    ASSERT_EQ(symlink("alias", (dir / "chain").c_str()), 0);
    ASSERT_EQ(symlink("real/sub", (dir / "deep").c_str()), 0);
    dir.Write("real/src", Pattern(2500, 3));
    const std::string folder = GetParam().folder(dir);
    std::string error;
    // 2500 bytes in units of 1000 give pieces of 1000, 1000 and 500, hence .000 to .002 below.
    ASSERT_TRUE(engine::SplitFile(folder + "/src", error, 1000)) << error;
    ASSERT_TRUE(engine::AssembleFile(folder + "/src.tpl", folder + "/out"));
    // Lists through the plain path, not the case's spelling, so files that landed elsewhere show
    // up as missing.
    EXPECT_EQ(dir.List("real"), (std::vector<std::string>{"out", "src", "src.000", "src.001", "src.002", "src.tpl",
                                                          "sub"}));
    EXPECT_EQ(dir.Read("real/out"), Pattern(2500, 3));
    EXPECT_EQ(chdir(here), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, FolderPaths,
    ::testing::Values(PathCase{"Plain", [](const TempDir& d) { return d / "real"; }},
                      PathCase{"DotsAndDoubleSlashes", [](const TempDir& d) { return d.path() + "/./real//."; }},
                      PathCase{"UpAndDownAgain", [](const TempDir& d) { return d / "real/sub/../../real"; }},
                      PathCase{"OwnRelativeLink", [](const TempDir& d) { return d / "alias"; }},
                      PathCase{"OwnAbsoluteLink", [](const TempDir& d) { return d / "absolute"; }},
                      PathCase{"ChainOfLinks", [](const TempDir& d) { return d / "chain"; }},
                      // ".." after a link is the parent of where the link leads, as the kernel has it.
                      PathCase{"UpFromALinkedFolder", [](const TempDir& d) { return d / "deep/.."; }},
                      // Longer than the kernel takes in one call: the template stores it as it is.
                      PathCase{"LongerThanPathMax",
                               [](const TempDir& d) {
                                   std::string path = d / "real";
                                   while (path.size() <= 4096) path += "/sub/..";
                                   return path;
                               }},
                      PathCase{"Relative",
                               [](const TempDir& d) {
                                   if (chdir(d.path().c_str()) != 0) ADD_FAILURE() << "cannot enter the folder";
                                   return std::string("alias/sub/..");
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
