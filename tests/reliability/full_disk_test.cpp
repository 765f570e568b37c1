// A real full disk: a small tmpfs too small for a set (or short of inodes) is
// found before the split begins; one filled by another program meanwhile
// stops it in the middle of a write, the way a user's disk does. Needs root
// to mount.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "snapshot.h"
#include "temp_dir.h"

namespace {

using engine::Describe;
using engine::Fault;
using reliability::AsString;
using reliability::Differences;
using reliability::Take;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::PieceRecord;
using testing_support::Slice;
using testing_support::TempDir;

// Moves this process, once, into a mount namespace of its own whose mounts
// propagate nowhere: they then end with the process however it ends, even
// killed before it could unmount. Empty, or why it cannot.
const std::string& PrivateMounts() {
    static const std::string why = [] {
        const auto failed = [](const char* what) {
            return std::string("cannot ") + what + " (" + std::strerror(errno) +
                   "); run the tests as root where mounting is allowed";
        };
        if (unshare(CLONE_NEWNS) != 0) return failed("take a mount namespace of its own");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("make its mounts private");
        return std::string();
    }();
    return why;
}

// A tmpfs mounted on a new folder for the lifetime of the object, seen by this
// process only.
class SmallDisk {
public:
    SmallDisk(const std::string& where, const char* options) : path_(where) {
        mkdir(path_.c_str(), 0755);
        if (!PrivateMounts().empty()) {
            why_ = PrivateMounts();
        } else if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options) == 0) {
            mounted_ = true;
        } else {
            why_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) +
                   "); run the tests as root where mounting is allowed";
        }
    }
    ~SmallDisk() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    unsigned long freeBlocks() const {
        struct statvfs s {};
        statvfs(path_.c_str(), &s);
        return s.f_bfree;
    }

private:
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

struct SplitCase {
    const char* name;
    const char* options;
    std::size_t olderLength;  // an older set of src, split first
    std::size_t length;
    std::int32_t unit;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitOnAFullDisk : public ::testing::TestWithParam<SplitCase> {};

// What the new set needs beyond what it replaces is more than the disk has:
// found before anything changes, and told with the folder.
TEST_P(SplitOnAFullDisk, IsRefusedBeforeTheOlderSetIsTouched) {
    const SplitCase& c = GetParam();
    TempDir dir;
    SmallDisk disk(dir / "disk", c.options);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const Bytes older = Pattern(c.olderLength, 2);
    dir.Write("disk/src", older);
    std::string message;
    ASSERT_TRUE(engine::SplitFile(dir / "disk/src", message, c.unit)) << message;
    dir.Write("disk/src", Pattern(c.length, 3));
    const auto before = Take(dir / "disk");

    ASSERT_FALSE(engine::SplitFile(dir / "disk/src", message, c.unit));
    EXPECT_EQ(message, Describe(Fault::DiskFull, dir / "disk"));
    EXPECT_EQ(Differences(before, Take(dir / "disk")), "");
    dir.Write("disk/src", older);
    ASSERT_TRUE(engine::AssembleFile(dir / "disk/src.tpl", dir / "out"));
    EXPECT_EQ(dir.Read("out"), older);
}

INSTANTIATE_TEST_SUITE_P(
    Tmpfs, SplitOnAFullDisk,
    ::testing::Values(SplitCase{"BytesRunOut", "size=64k", 10000, 40000, 4000},
                      SplitCase{"InodesRunOut", "size=1m,nr_inodes=8", 120, 300, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program fills the disk once the split has begun: the disk stops it
// at the piece that did not fit.
TEST(SplitOnAFullDisk, FilledMeanwhileSaysTheDiskIsFullKeepsWrittenPiecesAndWritesNoTemplate) {
    TempDir dir;
    SmallDisk disk(dir / "disk", "size=128k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const Bytes source = Pattern(40000, 3);
    const std::int32_t unit = 10000;
    dir.Write("disk/src", source);
    reliability::FaultyAccess filler(reliability::Op::Count, 0, Fault::None);
    // Just before the third piece is made.
    filler.Before(reliability::Op::Open, 3, [&] {
        const int fd = open((dir / "disk/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'f');
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0) close(fd);
    });
    std::string message;
    {
        reliability::Installed installed(filler);
        ASSERT_FALSE(engine::SplitFile(dir / "disk/src", message, unit));
    }

    // The description names the piece that did not fit; the ones before it are whole.
    const int count = 4;
    int failed = -1;
    for (int k = 0; k < count; ++k)
        if (message == Describe(Fault::DiskFull, engine::PieceFileName(dir / "disk/src", k))) failed = k;
    ASSERT_GE(failed, 0) << "unexpected description: " << message;
    auto files = Take(dir / "disk");
    files.erase("filler");
    EXPECT_EQ(files.at("src").content, AsString(source));
    for (int k = 0; k < failed; ++k) {
        const std::size_t size = static_cast<std::size_t>(unit);
        const std::string name = engine::PieceFileName("src", k);
        ASSERT_TRUE(files.count(name)) << name;
        const std::size_t first = static_cast<std::size_t>(k) * size;
        EXPECT_EQ(files.at(name).content, AsString(PieceRecord(Slice(source, first, first + size))));
    }
    for (int k = failed + 1; k < count; ++k) EXPECT_FALSE(files.count(engine::PieceFileName("src", k)));
    EXPECT_FALSE(files.count("src.tpl"));
}

TEST(AssembleOnAFullDisk, FillsTheDiskThenFailsLeavingEveryOutputAsItWas) {
    TempDir dir;
    SmallDisk disk(dir / "disk", "size=64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    // The set lives on an ordinary disk; only the outputs go to the small one.
    const Bytes source = Pattern(20000, 5);
    dir.Write("src", source);
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 7000)) << error;
    dir.Write("other", Pattern(20000, 6));
    ASSERT_TRUE(engine::SplitFile(dir / "other", error, 7000)) << error;

    // Copies go on until one no longer fits.
    int copies = 0;
    unsigned long freeBefore = 0;
    for (; copies < 10; ++copies) {
        freeBefore = disk.freeBlocks();
        if (!engine::AssembleFile(dir / "src.tpl", dir / ("disk/copy" + std::to_string(copies)))) break;
    }
    ASSERT_GT(copies, 0);
    ASSERT_LT(copies, 10) << "the disk never filled up";
    std::printf("[ disk     ] %d copies fitted before the disk was full\n", copies);
    EXPECT_EQ(disk.freeBlocks(), freeBefore) << "a failed copy kept space";
    const auto full = Take(dir / "disk");
    EXPECT_EQ(full.size(), static_cast<std::size_t>(copies)) << "a failed copy left a file behind";
    for (const auto& [name, entry] : full) EXPECT_EQ(entry.content, AsString(source)) << name;

    // Replacing a copy with other bytes needs room for them beside it: it fails and the old copy stays.
    EXPECT_FALSE(engine::AssembleFile(dir / "other.tpl", dir / "disk/copy0"));
    EXPECT_EQ(Differences(full, Take(dir / "disk")), "");
}

}  // namespace
