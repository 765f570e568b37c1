// How the pieces reach the disk, by what the file system says it is: one
// flush of the whole volume only where that is known to write every file,
// a flush of each piece wherever else, and wherever the file system cannot
// be told. Below the seam, fstatfs answers for the chosen file system. And
// the volume flushed is the pieces', wherever the source lies.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <splitmerge/engine.h>
#include "system/posix/calls.h"
#include "system/system.h"
#include "temp_dir.h"

namespace {

using engine::posix::Calls;
using testing_support::Pattern;
using testing_support::TempDir;

// Sources are kPieces * 1000 - 10 bytes long and split at 1000, so 4990 bytes give four full
// pieces and a last one of 990.
constexpr int kPieces = 5;

// One row of the table: the type fstatfs is made to report, and whether the split is then expected
// to flush the volume once instead of each piece.
struct FileSystem {
    const char* name;
    long type;  // f_type; 0: fstatfs fails
    bool wholeVolume;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const FileSystem& c, std::ostream* os) { *os << c.name; }

class Pretending : public Calls {
public:
    explicit Pretending(const FileSystem& fs) : fs_(fs) {}
    int Fstatfs(int fd, struct statfs* st) override {
        if (fs_.type == 0) {
            errno = ENOSYS;
            return -1;
        }
        // The real call fills in the rest of the structure, so only the type is pretended.
        const int r = Calls::Fstatfs(fd, st);
        st->f_type = fs_.type;
        return r;
    }
    int Fsync(int fd) override {
        // Folders come through here too. Only regular files are counted, so the tests can expect
        // exact numbers however often a folder is flushed.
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
    // Borrowed, not copied: the row must outlive this object, as GetParam() does for the length of
    // a test.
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
    // Taken out before the first ASSERT, which may leave the function and destroy calls while the
    // engine still points to it. The assembly below then runs without the counting.
    engine::posix::SetCalls(nullptr);
    ASSERT_TRUE(split) << error;
    // The template is flushed on its own in both cases.
    if (GetParam().wholeVolume) {
        EXPECT_EQ(calls.volumeFlushes, 1);
        EXPECT_EQ(calls.fileFlushes, 1) << "pieces were flushed one by one";
    } else {
        EXPECT_EQ(calls.volumeFlushes, 0) << "a volume flush trusted on " << GetParam().name;
        // Five pieces and the template make six.
        EXPECT_EQ(calls.fileFlushes, kPieces + 1);
    }
    ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    EXPECT_EQ(dir.Read("out"), source);
}

// Counts the volume flushes of each device.
class Watching : public Calls {
public:
    int Fsync(int fd) override {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ++fileFlushes;
        return Calls::Fsync(fd);
    }
    int Syncfs(int fd) override {
        struct stat st {};
        // The device is kept rather than a count, so one comparison shows both how many volumes
        // were flushed and which.
        if (fstat(fd, &st) == 0) flushedDevices.push_back(st.st_dev);
        return Calls::Syncfs(fd);
    }
    int fileFlushes = 0;
    std::vector<dev_t> flushedDevices;
};

// A folder of the test's own on another file system than near, if there is one.
class FolderElsewhere {
public:
    // Takes the first candidate whose device number differs from near's and where a folder can be
    // made. If there is none, path() stays empty and the caller has to skip.
    explicit FolderElsewhere(const std::string& near) {
        struct stat here {};
        if (stat(near.c_str(), &here) != 0) return;
        for (const char* base : {"/dev/shm", "/var/tmp", "/tmp"}) {
            struct stat st {};
            if (stat(base, &st) != 0 || st.st_dev == here.st_dev) continue;
            std::string templ = std::string(base) + "/engine-test-XXXXXX";
            // mkdtemp replaces the X's inside templ itself. path_ is set only once that has
            // succeeded, so the destructor removes nothing but a folder made here.
            if (mkdtemp(templ.data())) {
                path_ = templ;
                return;
            }
        }
    }
    ~FolderElsewhere() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(VolumeFlushElsewhere, ASourceOnAnotherFileSystemLeavesThePiecesFlushedWhereTheyAre) {
    TempDir dir;
    FolderElsewhere other(dir.path());
    if (other.path().empty()) GTEST_SKIP() << "no other file system to put the source on";
    // Stays false if the question cannot be answered, and the test is then skipped rather than
    // failed.
    bool can = false;
    {
        engine::Handle probe = engine::kNoHandle;
        ASSERT_TRUE(engine::NativeSystem().OpenFolder(dir.path(), probe).ok());
        (void)engine::NativeSystem().CanFlushVolume(probe, can);
        (void)engine::NativeSystem().Close(probe);
    }
    if (!can) GTEST_SKIP() << "the test folder's file system is not flushed whole";
    const auto source = Pattern(kPieces * 1000 - 10, 4);
    {
        // The stream is a temporary, closed at the end of this statement, so the whole source is
        // in the file before the split reads it.
        std::ofstream(other.path() + "/src", std::ios::binary)
            .write(reinterpret_cast<const char*>(source.data()), static_cast<std::streamsize>(source.size()));
    }
    // The split is given the link's name, so the pieces belong in dir while their bytes are read
    // from the other device.
    std::filesystem::create_symlink(other.path() + "/src", dir / "src");
    Watching calls;
    engine::posix::SetCalls(&calls);
    std::string error;
    const bool split = engine::SplitFile(dir / "src", error, 1000);
    engine::posix::SetCalls(nullptr);
    ASSERT_TRUE(split) << error;
    struct stat here {};
    ASSERT_EQ(stat(dir.path().c_str(), &here), 0);
    EXPECT_EQ(calls.flushedDevices, std::vector<dev_t>{here.st_dev}) << "the volume flushed is not the pieces'";
    EXPECT_EQ(calls.fileFlushes, 1) << "pieces were flushed one by one";
    ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    EXPECT_EQ(dir.Read("out"), source);
}

// Where each piece is flushed on its own, many pieces are flushed several at
// a time: each still is, and the one whose flush fails fails the split.
class FlushingEachOnThreads : public Calls {
public:
    // Counting starts at 1, so a failAt of 0 never matches and every flush goes through.
    explicit FlushingEachOnThreads(int failAt) : failAt_(failAt) {}
    int Fstatfs(int fd, struct statfs* st) override {
        const int r = Calls::Fstatfs(fd, st);
        st->f_type = 0x65735546;  // FUSE
        return r;
    }
    int Fsync(int fd) override {
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Calls::Fsync(fd);
        // Calls may come from several threads. The lock gives each flush its own number, so
        // exactly one can equal failAt_, and it guards failed as well.
        std::lock_guard lock(mutex_);
        if (++fileFlushes == failAt_) {
            char link[64];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            // Only the descriptor is known here; its link under /proc/self/fd gives the file's
            // path. errno is set after this, since reading the link may change it.
            failed = std::filesystem::read_symlink(link).string();
            errno = EIO;
            return -1;
        }
        return Calls::Fsync(fd);
    }
    std::mutex mutex_;
    int fileFlushes = 0;
    std::string failed;

private:
    int failAt_;
};

TEST(VolumeFlush, ManyPiecesFlushedEachOnTheirOwnAreFlushedOnThreadsAndEveryFailureCounts) {
    constexpr int kMany = 100;
    const auto source = Pattern(kMany * 1000 - 10, 5);
    // No failure, then the first, second, a middle and the hundredth flush of a regular file.
    for (const int failAt : {0, 1, 2, 50, kMany}) {
        SCOPED_TRACE("flush #" + std::to_string(failAt) + " fails");
        TempDir dir;
        dir.Write("src", source);
        FlushingEachOnThreads calls(failAt);
        engine::posix::SetCalls(&calls);
        std::string error;
        const bool split = engine::SplitFile(dir / "src", error, 1000);
        engine::posix::SetCalls(nullptr);
        if (failAt == 0) {
            ASSERT_TRUE(split) << error;
            EXPECT_EQ(calls.fileFlushes, kMany + 1);  // and the template's
            ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
            EXPECT_EQ(dir.Read("out"), source);
            continue;
        }
        ASSERT_FALSE(split);
        ASSERT_FALSE(calls.failed.empty());
        // Which piece gets a given number depends on how the threads run, so the error is compared
        // with the path noted at the failure, not with a fixed name.
        EXPECT_NE(error.find(calls.failed), std::string::npos) << error << " does not name " << calls.failed;
        EXPECT_FALSE(dir.Exists("src.tpl"));
    }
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
