// Every piece, template and output is written as a new file: other names of
// the old one keep their bytes, and no name that leads to the source, made
// before or during a split, gets it written into or replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "system/posix/calls.h"
#include "snapshot.h"
#include "temp_dir.h"

namespace {

using engine::Describe;
using engine::Fault;
using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Op;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::TempDir;

// 3500 bytes at this unit make three pieces of 1000 and a last one of 500, src.000 to src.003.
constexpr std::int32_t kUnit = 1000;
const Bytes kOld = Pattern(3500, 1);
// As long as kOld but different in content, so a second split makes the same names again and stale
// bytes show up in a comparison.
const Bytes kNew = Pattern(3500, 2);

bool Split(const TempDir& dir, std::string& error) { return engine::SplitFile(dir / "src", error, kUnit); }

// A hard link is a second name for the same file: had the engine written into the old file, the
// backup would change with it.
TEST(NewFiles, AHardLinkedBackupKeepsItsBytesThroughAResplitAndAnAssembly) {
    TempDir dir;
    dir.Write("src", kOld);
    std::string error;
    ASSERT_TRUE(Split(dir, error)) << error;
    ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    // As cp -al, rsync --link-dest or a deduplicating tool leave it.
    ASSERT_EQ(mkdir((dir / "backup").c_str(), 0755), 0);
    // Taken before the links are made, so it holds the first split's files under their plain
    // names, which the last loop looks up.
    const auto before = reliability::Take(dir.path());
    for (const char* name : {"src.000", "src.001", "src.002", "src.003", "src.tpl", "out"})
        ASSERT_EQ(link((dir / name).c_str(), (dir / (std::string("backup/") + name)).c_str()), 0) << name;

    dir.Write("src", kNew);
    ASSERT_TRUE(Split(dir, error)) << error;
    ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    EXPECT_EQ(dir.Read("out"), kNew);
    for (const char* name : {"src.000", "src.001", "src.002", "src.003", "src.tpl", "out"})
        EXPECT_EQ(reliability::AsString(dir.Read(std::string("backup/") + name)), before.at(name).content) << name;
}

// One way for a name the split will write to lead to the source, and the moment at which it
// appears.
struct LinkCase {
    const char* name;
    const char* at;           // the name that comes to lead to the source
    bool symbolic;
    int beforeWrite;          // made just before this write of the split (0: before the split)
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkToTheSource : public ::testing::TestWithParam<LinkCase> {};

// The split has to notice the link whenever it appears, fail with an error that names the link and
// not the source, and leave both as they were.
TEST_P(LinkToTheSource, StopsTheSplitAndLeavesTheSourceWhole) {
    const LinkCase& c = GetParam();
    TempDir dir;
    dir.Write("src", kNew);
    const auto make = [&] {
        // A symbolic link's target is read from the link's own folder, so the bare name will do;
        // link() starts from the working directory and needs the full path.
        const std::string from = c.symbolic ? std::string("src") : dir / "src";
        const int rc = c.symbolic ? symlink(from.c_str(), (dir / c.at).c_str()) : link(from.c_str(), (dir / c.at).c_str());
        // May run inside the split, so it reports a failure without trying to leave the test.
        if (rc != 0) ADD_FAILURE() << "cannot link " << c.at << ": " << std::strerror(errno);
    };
    FaultyAccess fa(Op::Count, 0, engine::Fault::None);
    // Writes 1 to 4 are the pieces and write 5 the template. A link at src.003 made before write 2
    // thus appears while src.001 is about to be written, well before its own piece is made.
    if (c.beforeWrite == 0) make();
    else fa.Before(Op::Write, c.beforeWrite, make);
    std::string error;
    bool ok = true;
    {
        Installed installed(fa);
        ok = Split(dir, error);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, Describe(Fault::SameAsSource, dir / c.at));
    EXPECT_EQ(dir.Read("src"), kNew);
    // lstat looks at the name itself; stat would follow a symbolic link and report the source.
    struct stat st {};
    ASSERT_EQ(lstat((dir / c.at).c_str(), &st), 0);
    // A symbolic link replaced by a new file would show up here as a regular one.
    EXPECT_EQ(S_ISLNK(st.st_mode), c.symbolic) << "the link was replaced";
}

// Writes: one a piece, then the template.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkToTheSource,
    ::testing::Values(LinkCase{"TemplateSymlinkBefore", "src.tpl", true, 0},
                      LinkCase{"TemplateSymlinkWhilePiecesAreWritten", "src.tpl", true, 2},
                      LinkCase{"TemplateHardLinkWhilePiecesAreWritten", "src.tpl", false, 3},
                      LinkCase{"PieceSymlinkBefore", "src.002", true, 0},
                      LinkCase{"PieceSymlinkWhileAnEarlierOneIsWritten", "src.002", true, 1},
                      LinkCase{"PieceHardLinkWhileAnEarlierOneIsWritten", "src.003", false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Links that do not lead to the source are followed: the new file takes the place of what they
// point to, or is made there if nothing is, and the links themselves stay.
TEST(NewFiles, ASymbolicLinkAtATemplateOrPieceNameKeepsPointingWhereItDid) {
    TempDir dir;
    dir.Write("src", kNew);
    ASSERT_EQ(mkdir((dir / "elsewhere").c_str(), 0755), 0);
    dir.Write("elsewhere/old-piece", kOld);
    ASSERT_EQ(symlink("elsewhere/old-piece", (dir / "src.001").c_str()), 0);
    ASSERT_EQ(symlink("elsewhere/tpl", (dir / "src.tpl").c_str()), 0);  // dangling: nothing to read there
    std::string error;
    ASSERT_TRUE(Split(dir, error)) << error;
    ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    EXPECT_EQ(dir.Read("out"), kNew);
    for (const char* name : {"src.001", "src.tpl"}) {
        struct stat st {};
        ASSERT_EQ(lstat((dir / name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    // The exact list also shows that tpl was made through the dangling link and that no hidden
    // file stayed in the folder the links lead to.
    EXPECT_EQ(dir.List("elsewhere"), (std::vector<std::string>{"old-piece", "tpl"}));
}

// File systems and systems that lack something the writer would like to use,
// below the seam: its own answers to them.
enum class Call { Stat, Open, Fchmod, Fchown, LinkOpenFile };

// A lack is a rule that picks the calls to refuse, and the one error they all fail with.
struct Lack {
    const char* name;
    std::function<bool(Call, const std::string&, bool)> refuses;  // the call to refuse: on which path, for writing
    int error;
};

void PrintTo(const Lack& c, std::ostream* os) { *os << c.name; }

// Asks the rule before each of these five calls and passes on what it does not refuse. Fchmod and
// Fchown know only a descriptor, so the rule gets an empty path from them.
class Refusing : public engine::posix::Calls {
public:
    explicit Refusing(const Lack& lack) : lack_(lack) {}
    int Fstatat(int dir, const char* path, struct stat* st, int flags) override {
        return lack_.refuses(Call::Stat, path, false) ? Fail() : Calls::Fstatat(dir, path, st, flags);
    }
    int Openat(int dir, const char* path, int flags, mode_t mode) override {
        // When an unnamed file is opened the path is that of its folder, so the rule is given the
        // word "unnamed" to tell it from the opening of the folder itself.
        const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
        // O_RDONLY is zero and cannot be tested as a bit; the access mode has to be masked out and
        // compared.
        const bool writing = (flags & O_ACCMODE) != O_RDONLY;
        return lack_.refuses(Call::Open, unnamed ? "unnamed" : path, writing) ? Fail()
                                                                             : Calls::Openat(dir, path, flags, mode);
    }
    int Fchmod(int fd, mode_t mode) override {
        return lack_.refuses(Call::Fchmod, "", true) ? Fail() : Calls::Fchmod(fd, mode);
    }
    int Fchown(int fd, uid_t u, gid_t g) override {
        return lack_.refuses(Call::Fchown, "", true) ? Fail() : Calls::Fchown(fd, u, g);
    }
    int LinkOpenFile(int fd, int dir, const char* to) override {
        return lack_.refuses(Call::LinkOpenFile, to, true) ? Fail() : Calls::LinkOpenFile(fd, dir, to);
    }

private:
    // Fails as a system call does, with -1 and the reason in errno.
    int Fail() const {
        errno = lack_.error;
        return -1;
    }
    // Only a reference, so the Lack has to outlive this object; the test parameter and the local
    // one below both do.
    const Lack& lack_;
};

// Installs calls below the seam for the lifetime of the guard.
class Below {
public:
    explicit Below(engine::posix::Calls& calls) { engine::posix::SetCalls(&calls); }
    ~Below() { engine::posix::SetCalls(nullptr); }
};

class Without : public ::testing::TestWithParam<Lack> {};

// The first split runs with nothing refused, so an ordinary older set and an output are in place
// when the lack begins, and both the re-split and the assembly must get round it.
TEST_P(Without, SplitAssembleAndResplitOverAnOutputStillWorkAndLeaveNothingBehind) {
    TempDir dir;
    dir.Write("src", kOld);
    std::string error;
    ASSERT_TRUE(Split(dir, error)) << error;
    dir.Write("out", Pattern(10, 9));
    // Gives the old output a mode other than the usual one, so the assembly has something to carry
    // over even where permission bits cannot be set.
    chmod((dir / "out").c_str(), 0640);
    dir.Write("src", kNew);
    Refusing access(GetParam());
    {
        Below installed(access);
        ASSERT_TRUE(Split(dir, error)) << error;
        ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    }
    EXPECT_EQ(dir.Read("out"), kNew);
    // The whole folder is compared, so a hidden file left by a fallback fails the test as surely
    // as a missing piece.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"out", "src", "src.000", "src.001", "src.002", "src.003", "src.tpl"}));
}

INSTANTIATE_TEST_SUITE_P(
    Systems, Without,
    ::testing::Values(
        // A chroot or small container: nothing names an unnamed file.
        Lack{"Proc", [](Call call, const std::string& path, bool) {
                 // Paths under /proc look absent and giving an open file a name fails, while every
                 // other look at a name goes through.
                 return (call == Call::Stat && path.rfind("/proc", 0) == 0) || call == Call::LinkOpenFile;
             },
             ENOENT},
        // FAT, exFAT and NTFS through FUSE.
        Lack{"UnnamedFiles", [](Call call, const std::string& path, bool) { return call == Call::Open && path == "unnamed"; },
             EOPNOTSUPP},
        // FAT: neither permission bits nor owners.
        Lack{"PermissionBits", [](Call call, const std::string&, bool) { return call == Call::Fchmod || call == Call::Fchown; }, ENOSYS}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewFiles, FailuresNameTheFileAskedForAndSayWhenTheDiskIsReadOnly) {
    TempDir dir;
    dir.Write("src", kNew);
    std::string error;
    ASSERT_TRUE(Split(dir, error)) << error;
    engine::Status why;
    // Only the folder is missing, yet the failure names the whole output path the caller gave.
    EXPECT_FALSE(engine::AssembleFile(dir / "src.tpl", dir / "missing/out", why));
    EXPECT_EQ(why.Describe(), Describe(Fault::FolderNotFound, dir / "missing/out"));

    // A write-protected card, a read-only mount.
    const Lack readOnly{"ReadOnly", [](Call call, const std::string&, bool writing) { return call == Call::Open && writing; },
                        EROFS};
    // Opening for reading still works, so the template, the pieces and the source can be read and
    // only the making of files fails.
    Refusing access(readOnly);
    {
        Below installed(access);
        EXPECT_FALSE(engine::AssembleFile(dir / "src.tpl", dir / "out", why));
        EXPECT_FALSE(Split(dir, error));
    }
    // The assembly inside the block has replaced the earlier folder fault in why.
    EXPECT_EQ(why.fault(), Fault::ReadOnly) << why.Describe();
    // The split's message only has to begin with the fault's text, as a file name may follow it.
    EXPECT_EQ(error.rfind(Describe(Fault::ReadOnly), 0), 0u) << error;
}

}  // namespace
