// Where the file system has no unnamed files (FUSE, NFS), a file being made
// has a hidden name others can see: only its owner may read it until it is
// complete, it is locked while written, and the next run beside it removes
// what killed runs left of their new files, and nothing else: never an old
// output that a killed run had moved aside.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "system/posix/calls.h"
#include "system/system.h"
#include "temp_dir.h"

namespace {

using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Op;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::TempDir;

// Split at 1000 bytes a piece, as SplitSource does, these 5000 bytes make five full pieces.
const Bytes kSource = Pattern(5000, 4);

// FAT, exFAT and NTFS through FUSE: no unnamed files.
class NoUnnamedFiles : public engine::posix::Calls {
public:
    // The object's own lifetime is the time the engine calls it, so each test keeps it in a block
    // of its own around the assembly.
    NoUnnamedFiles() { engine::posix::SetCalls(this); }
    ~NoUnnamedFiles() override { engine::posix::SetCalls(nullptr); }
    int Openat(int dir, const char* path, int flags, mode_t mode) override {
        // O_TMPFILE is more than one bit and shares one with O_DIRECTORY, so the whole mask is
        // compared: a plain non-zero test would refuse the opening of folders too.
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return Calls::Openat(dir, path, flags, mode);
    }
};

// Only the prefix is checked, so anything the program hides is found, whether a new file or an old
// output moved aside.
std::vector<std::string> Hidden(const TempDir& dir) {
    std::vector<std::string> hidden;
    for (const std::string& name : dir.List())
        if (name.rfind(".splitmerge-", 0) == 0) hidden.push_back(name);
    return hidden;
}

void SplitSource(const TempDir& dir) {
    dir.Write("src", kSource);
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 1000)) << error;
}

struct ModeCase {
    const char* name;
    int oldMode;  // of an output already there; 0 for none
    mode_t expected;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class WhileWritten : public ::testing::TestWithParam<ModeCase> {};

// The look at the hidden file happens inside the assembly, in a hook that only records what it
// sees; the checks wait until the engine has returned.
TEST_P(WhileWritten, TheHiddenOutputIsItsOwnersAloneAndLockedThenGetsItsMode) {
    const ModeCase& c = GetParam();
    TempDir dir;
    SplitSource(dir);
    if (c.oldMode) {
        dir.Write("out", Pattern(10, 9));
        // The mode is set apart from the writing, because chmod is not cut by the umask and 0666
        // has to arrive whole.
        ASSERT_EQ(chmod((dir / "out").c_str(), static_cast<mode_t>(c.oldMode)), 0);
    }
    // A fixed mask makes the mode of a new output predictable wherever the test runs: 0666 without
    // 022 is 0644.
    const mode_t mask = umask(022);
    std::vector<std::string> seen;
    mode_t modeWhileWritten = 0;
    int lockWhileWritten = 0;
    {
        NoUnnamedFiles calls;
        // This one injects no fault; it is there to carry the hook.
        FaultyAccess fa(Op::Count, 0, engine::Fault::None);
        // Before the first write the hidden file already exists but holds no data yet, so the mode
        // and lock seen here are those it has from the start.
        fa.Before(Op::Write, 1, [&] {
            seen = Hidden(dir);
            // With no single hidden file there is nothing to look at; seen keeps the names and its
            // size is checked after the assembly.
            if (seen.size() != 1) return;
            struct stat st {};
            if (stat((dir / seen[0]).c_str(), &st) == 0) modeWhileWritten = st.st_mode & 07777;
            // A flock lock belongs to the open file, not to the process, so a second opening here
            // meets the engine's lock as another program would.
            const int other = open((dir / seen[0]).c_str(), O_RDONLY | O_CLOEXEC);
            // LOCK_NB matters: the engine is waiting for this hook to return, so waiting for its
            // lock here would never end.
            lockWhileWritten = flock(other, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
            close(other);
        });
        Installed installed(fa);
        ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    }
    umask(mask);
    ASSERT_EQ(seen.size(), 1u) << "no hidden output while the data was copied";
    EXPECT_EQ(modeWhileWritten, 0600u) << "others could read the output before it was complete";
    EXPECT_EQ(lockWhileWritten, EWOULDBLOCK) << "the hidden output was not locked while written";
    struct stat st {};
    ASSERT_EQ(stat((dir / "out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(dir.Read("out"), kSource);
    // Covers the old output as well: where one was replaced, it must not stay behind under a
    // hidden name.
    EXPECT_EQ(Hidden(dir), std::vector<std::string>{});
}

// 0666 over an existing output shows that the old mode is carried over: made afresh under the mask
// 022, the file would end as 0644.
INSTANTIATE_TEST_SUITE_P(Outputs, WhileWritten,
                         ::testing::Values(ModeCase{"New", 0, 0644}, ModeCase{"OverOne", 0640, 0640},
                                           ModeCase{"OverOneOthersMayWrite", 0666, 0666}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Leftovers, TheNextAssemblyRemovesOnlyThisProgramsHiddenFilesThatNoOneHolds) {
    TempDir dir;
    SplitSource(dir);
    const std::string left = ".splitmerge-0123456789ab.tmp";
    const std::string held = ".splitmerge-0123456789ac.tmp";
    const std::string folder = ".splitmerge-0123456789ad.tmp";
    const std::string link = ".splitmerge-0123456789ae.tmp";
    // Each misses the pattern of twelve lower-case hex digits and .tmp by one detail: capital
    // letters, eleven digits, thirteen digits, a shortened ending.
    const std::vector<std::string> others = {".splitmerge-0123456789AB.tmp", ".splitmerge-0123456789a.tmp",
                                             ".splitmerge-0123456789abc.tmp", ".splitmerge-0123456789ab.tm"};
    dir.Write(left, Pattern(100, 1));
    dir.Write(held, Pattern(100, 2));
    for (const std::string& name : others) dir.Write(name, Pattern(100, 3));
    dir.MakeFolder(folder);
    // The name fits but it is a link, and it leads to the source: neither the link nor src may go.
    ASSERT_EQ(symlink("src", (dir / link).c_str()), 0);
    // A split or assembly still at work holds its file locked.
    const int holder = open((dir / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    {
        NoUnnamedFiles calls;
        ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    }
    // Closing gives up the lock, so it has to come after the assembly.
    close(holder);
    EXPECT_FALSE(dir.Exists(left)) << "a killed run's hidden file was left";
    for (const std::string& name : others) EXPECT_TRUE(dir.Exists(name)) << name;
    EXPECT_TRUE(dir.Exists(held)) << "a file another run holds was removed";
    EXPECT_TRUE(dir.Exists(folder));
    EXPECT_TRUE(dir.Exists(link));
    EXPECT_EQ(dir.Read("out"), kSource);
    EXPECT_EQ(dir.Read("src"), kSource);
}

// A run killed after it moved the old output aside, before the new one took
// the name, leaves the old output only under its hidden name.
TEST(Leftovers, AnOldOutputMovedAsideByAKilledRunStays) {
    TempDir dir;
    SplitSource(dir);
    const Bytes old = Pattern(700, 6);
    dir.Write("out", old);
    // The engine's own system layer moves the output aside, so the hidden name has the very form a
    // killed run would leave.
    engine::System& sys = engine::NativeSystem();
    engine::Handle folder = engine::kNoHandle;
    ASSERT_TRUE(sys.OpenFolder(dir.path(), folder).ok());
    std::string aside;
    // The result is kept and checked only after the folder is closed, since a failed ASSERT leaves
    // the test at once.
    const bool moved = sys.MoveAside(folder, "out", aside).ok();
    (void)sys.Close(folder);
    ASSERT_TRUE(moved);
    ASSERT_FALSE(aside.empty());
    {
        NoUnnamedFiles calls;
        // The output has another name but the same folder, so the cleaning passes over the file
        // moved aside.
        ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "another"));
    }
    ASSERT_TRUE(dir.Exists(aside)) << "the only copy of the old output was removed as a leftover";
    EXPECT_EQ(dir.Read(aside), old);
}

TEST(Leftovers, AnotherUsersHiddenFileInASharedFolderStays) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    TempDir dir;
    dir.MakeFolder("shared");
    // The sticky bit lets users remove only their own files, but it does not stop root, which runs
    // this test: if the file stays, the engine chose to leave it.
    ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);
    TempDir shared(dir / "shared");
    SplitSource(shared);
    const std::string theirs = ".splitmerge-0123456789ab.tmp";
    const std::string mine = ".splitmerge-0123456789ac.tmp";
    shared.Write(theirs, Pattern(100, 1));
    shared.Write(mine, Pattern(100, 2));
    ASSERT_EQ(chown((shared / theirs).c_str(), 65534, 65534), 0);
    {
        NoUnnamedFiles calls;
        ASSERT_TRUE(engine::AssembleFile(shared / "src.tpl", shared / "out"));
    }
    EXPECT_TRUE(shared.Exists(theirs)) << "another user's file in a shared folder was removed";
    // Shows that the cleaning did run here, so the other file stayed because of its owner.
    EXPECT_FALSE(shared.Exists(mine));
}

}  // namespace
