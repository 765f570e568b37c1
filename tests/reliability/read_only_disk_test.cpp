// The message that the disk is read-only is given when it is, and only then.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include <splitmerge/engine.h>
#include "as_user.h"
#include "temp_dir.h"

namespace {

using engine::Describe;
using engine::Fault;
using testing_support::Pattern;
using testing_support::TempDir;

// A file system of its own under dir, made read-only once filled.
class ReadOnlyDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
        disk_ = dir / "disk";
        ASSERT_EQ(mkdir(disk_.c_str(), 0755), 0);
        if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount tmpfs here";
        mounted_ = true;
        dir.Write("disk/src", Pattern(3000));
        std::string error;
        ASSERT_TRUE(engine::SplitFile(dir / "disk/src", error, 1000)) << error;
        ASSERT_EQ(mount(nullptr, disk_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }
    void TearDown() override {
        if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
    }

    TempDir dir;
    std::string disk_;
    bool mounted_ = false;
};

TEST_F(ReadOnlyDisk, TheSplitAndTheAssemblySayTheDiskIsReadOnly) {
    std::string error;
    EXPECT_FALSE(engine::SplitFile(dir / "disk/src", error, 700));
    EXPECT_EQ(error.rfind(Describe(Fault::ReadOnly), 0), 0u) << error;
    engine::Status why;
    EXPECT_FALSE(engine::AssembleFile(dir / "disk/src.tpl", dir / "disk/out", why));
    EXPECT_EQ(why.fault(), Fault::ReadOnly) << why.Describe();
    // Read from it, the set still assembles elsewhere.
    ASSERT_TRUE(engine::AssembleFile(dir / "disk/src.tpl", dir / "out", why)) << why.Describe();
    EXPECT_EQ(dir.Read("out"), Pattern(3000));
}

// A file or folder that this user may not write, on a disk that may be
// written, is refused access: never told as a read-only disk.
TEST(WritableDisk, AFileOrFolderNotWritableIsNotAReadOnlyDisk) {
    if (!testing_support::WhyNoOrdinaryUser().empty()) GTEST_SKIP() << testing_support::WhyNoOrdinaryUser();
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    dir.Write("src", Pattern(3000));
    ASSERT_EQ(mkdir((dir / "locked").c_str(), 0555), 0);
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 1000)) << error;
    ASSERT_EQ(chmod((dir / "src").c_str(), 0444), 0);  // not even for its owner
    for (const std::string& out : {dir / "locked/out", dir / "src"}) {
        const auto outcome =
            testing_support::RunAsOrdinaryUser({ENGINE_PROBE, "assemble", dir / "src.tpl", out});
        EXPECT_EQ(outcome.status, 1) << out;
        EXPECT_EQ(outcome.output.rfind(Describe(Fault::AccessDenied), 0), 0u) << out << ": " << outcome.output;
    }
}

}  // namespace
