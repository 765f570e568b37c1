// How the pieces reach the disk, by what the file system says it is: one
// flush of the whole volume only where that is known to write every file,
// a flush of each piece wherever else, and wherever the file system cannot
// be told. Below the seam, fstatfs answers for the chosen file system.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <splitmerge/engine.h>
#include "posix/calls.h"
#include "temp_dir.h"

namespace {

using engine::posix::Calls;
using testing_support::Pattern;
using testing_support::TempDir;

constexpr int kPieces = 5;

struct FileSystem {
    const char* name;
    long type;  // f_type; 0: fstatfs fails
    bool wholeVolume;
};

void PrintTo(const FileSystem& c, std::ostream* os) { *os << c.name; }

class Pretending : public Calls {
public:
    explicit Pretending(const FileSystem& fs) : fs_(fs) {}
    int Fstatfs(int fd, struct statfs* st) override {
        if (fs_.type == 0) {
            errno = ENOSYS;
            return -1;
        }
        const int r = Calls::Fstatfs(fd, st);
        st->f_type = fs_.type;
        return r;
    }
    int Fsync(int fd) override {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ++fileFlushes;
        return Calls::Fsync(fd);
    }
    int Syncfs(int fd) override {
        ++volumeFlushes;
        return Calls::Syncfs(fd);
    }
    int fileFlushes = 0;
    int volumeFlushes = 0;

private:
    const FileSystem& fs_;
};

class VolumeFlush : public ::testing::TestWithParam<FileSystem> {};

TEST_P(VolumeFlush, PiecesAreFlushedTogetherOnlyWhereTheFileSystemHonoursIt) {
    TempDir dir;
    const auto source = Pattern(kPieces * 1000 - 10, 3);
    dir.Write("src", source);
    Pretending calls(GetParam());
    engine::posix::SetCalls(&calls);
    std::string error;
    const bool split = engine::SplitFile(dir / "src", error, 1000);
    engine::posix::SetCalls(nullptr);
    ASSERT_TRUE(split) << error;
    // The template is flushed on its own in both cases.
    if (GetParam().wholeVolume) {
        EXPECT_EQ(calls.volumeFlushes, 1);
        EXPECT_EQ(calls.fileFlushes, 1) << "pieces were flushed one by one";
    } else {
        EXPECT_EQ(calls.volumeFlushes, 0) << "a volume flush trusted on " << GetParam().name;
        EXPECT_EQ(calls.fileFlushes, kPieces + 1);
    }
    ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    EXPECT_EQ(dir.Read("out"), source);
}

INSTANTIATE_TEST_SUITE_P(
    Types, VolumeFlush,
    ::testing::Values(FileSystem{"Ext4", 0xEF53, true}, FileSystem{"Xfs", 0x58465342, true},
                      FileSystem{"Btrfs", 0x9123683E, true}, FileSystem{"F2fs", 0xF2F52010, true},
                      FileSystem{"Tmpfs", 0x01021994, true}, FileSystem{"Fuse", 0x65735546, false},
                      FileSystem{"Cifs", 0xFF534D42, false}, FileSystem{"Nfs", 0x6969, false},
                      FileSystem{"Unknown", 0x12345678, false}, FileSystem{"CannotBeTold", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
