// One split or assembly of a set at a time, and nothing it reads changing
// unseen: another copy of the program runs at a chosen call of this one.
#ifdef _WIN32
#include "child_process.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#ifndef _WIN32
#include "system/posix/calls.h"
#endif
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

// At 1000 bytes a piece the source makes exactly five pieces, src.000 to src.004. At the other
// size used below, 700, it makes eight: seven full ones take 4900 bytes and src.007 the last 100.
// The tests rely on these counts to tell which split wrote a file.
constexpr std::int32_t kUnit = 1000;
constexpr std::size_t kLength = 5 * kUnit;

// A status of -1 stands for a probe that did not run or did not exit by itself, so it cannot pass
// for the 1 the tests expect.
struct Probe {
    int status = -1;
    std::string output;
};

// The other copy of the program: a process of its own.
#ifdef _WIN32
Probe RunProbe(const std::string& verb, const std::string& a, const std::string& b) {
    using testing_support::Quoted;
    // The probe's path is relative, so the tests must run from a folder where it resolves.
    const testing_support::Finished done = testing_support::RunBeside(
        L"..\\win32\\engine_probe_win.exe", Quoted(verb) + L" " + Quoted(a) + L" " + Quoted(b));
    return Probe{static_cast<int>(done.status), done.output};
}
#else
// Blocks until the other process has ended. The tests call it from inside a hook, so this copy
// stands still in the middle of its work, locks and all, for as long as the probe runs.
Probe RunProbe(const std::string& verb, const std::string& a, const std::string& b) {
    // The quotes keep a path with spaces as one argument. The pipe carries standard output only,
    // so the message the tests compare must be printed there.
    const std::string command = std::string("'") + ENGINE_PROBE + "' " + verb + " '" + a + "' '" + b + "'";
    Probe probe;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return probe;
    char buffer[512];
    // The output is read to its end before the pipe is closed, as a child still writing could
    // otherwise be cut short. Appending by count keeps zero bytes.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) probe.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code. A probe ended by a signal has no exit code and
    // counts as -1.
    probe.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return probe;
}
#endif

// Searching backwards from position 0 can match only at the very start, so the rest of a long text
// is not scanned.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// What the set at src.tpl assembles to, or nothing when it does not.
Bytes Assembled(TempDir& dir, const std::string& tpl = "src.tpl") {
    // An earlier call may have left its result here. Removing it first means that what is read
    // below was written by this assembly. A failure gives empty bytes, which never equal the
    // pattern of 5000 bytes the tests compare with.
    if (dir.Exists("check")) dir.Remove("check");
    if (!engine::AssembleFile(dir / tpl, dir / "check")) return {};
    return dir.Read("check");
}

// Runs the split of src at unit with action just before its nth write.
bool SplitWith(TempDir& dir, std::int32_t unit, Op op, int nth, std::function<void()> action, std::string& error) {
    // No fault is asked for; the object serves for its hook alone. It is declared before the
    // Installed that refers to it, so it is destroyed after it, and the hook is gone by the time a
    // caller checks the result.
    FaultyAccess fa(Op::Count, 0, Fault::None);
    fa.Before(op, nth, std::move(action));
    Installed installed(fa);
    return engine::SplitFile(dir / "src", error, unit);
}

// The parameter is the second split's piece size, kept as text because it goes straight onto the
// probe's command line.
class SecondSplit : public ::testing::TestWithParam<const char*> {};

// Two windows, at the same piece size or another: the second starts while
// the first writes its second piece.
TEST_P(SecondSplit, OfTheFileBeingSplitSaysItIsInUse) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    Probe second;
    std::string error;
    ASSERT_TRUE(SplitWith(dir, kUnit, Op::Write, 2, [&] { second = RunProbe("split", dir / "src", GetParam()); }, error))
        << error;
    // The first split must succeed and the second fail: a refusal may not disturb the one already
    // at work.
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(StartsWith(second.output, Describe(Fault::InUse))) << second.output;
    EXPECT_EQ(Assembled(dir), Pattern(kLength));
    // Five pieces end at src.004. A second split at 700 bytes that got through would go on to
    // src.007, so a src.005 would betray it even if the set still assembled.
    EXPECT_FALSE(dir.Exists("src.005"));
}

// The name is chosen by comparing strings, since comparing two const char pointers would compare
// addresses.
INSTANTIATE_TEST_SUITE_P(PieceSizes, SecondSplit, ::testing::Values("1000", "700"), [](const auto& info) {
    return std::string(info.param) == "1000" ? "Same" : "Other";
});

TEST(OneAtATime, AReSplitWhileTheSetIsAssembledSaysItIsInUse) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    Probe resplit;
    // The probe asks for 700 bytes where the set has 1000, so a split that was let in would change
    // the pieces under the assembly.
    FaultyAccess fa(Op::Count, 0, Fault::None);
    // Every piece checked, the output not yet begun.
    fa.Before(Op::CreateTemporary, 1, [&] { resplit = RunProbe("split", dir / "src", "700"); });
    bool ok = false;
    {
        // The block ends the installation before the checks, so the assembly in Assembled runs
        // without the hook.
        Installed installed(fa);
        ok = engine::AssembleFile(dir / "src.tpl", dir / "out");
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(resplit.status, 1);
    EXPECT_TRUE(StartsWith(resplit.output, Describe(Fault::InUse))) << resplit.output;
    EXPECT_EQ(dir.Read("out"), Pattern(kLength));
    // The output alone would not show a set damaged after it was read; assembling once more from
    // the same template does.
    EXPECT_EQ(Assembled(dir), Pattern(kLength));
}

// A copy of the template elsewhere names the same pieces; the first piece holds them.
TEST(OneAtATime, AnAssemblyWhileItsPiecesAreSplitAgainSaysItIsInUse) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    // With a template of its own, the assembly cannot be refused for a lock on src.tpl. The
    // refusal has to come from the pieces both templates share.
    dir.Write("copy.tpl", dir.Read("src.tpl"));
    Probe assembly;
    // Two new pieces of 700 bytes written over the older ones of 1000.
    ASSERT_TRUE(SplitWith(dir, 700, Op::Write, 3, [&] { assembly = RunProbe("assemble", dir / "copy.tpl", dir / "out"); },
                          error))
        << error;
    EXPECT_EQ(assembly.status, 1);
    EXPECT_TRUE(StartsWith(assembly.output, Describe(Fault::InUse))) << assembly.output;
    EXPECT_FALSE(dir.Exists("out"));
    // The split that was interrupted still finishes: the set now has pieces of 700 bytes and gives
    // the same source back.
    EXPECT_EQ(Assembled(dir), Pattern(kLength));
}

// Locks held by hand, a killed child, an SMB share and files changed through
// Linux's own calls.
#ifndef _WIN32
struct Holder {
    const char* name;
    const char* held;  // the file another program holds
    bool exclusive;
    bool split;        // what is refused: a split, else an assembly
};

// Gives googletest a readable name for the parameter in its messages instead of the bytes of the
// struct.
void PrintTo(const Holder& h, std::ostream* os) { *os << h.name; }

// The set split again at 700, or assembled into out; message is what it says.
bool SplitOrAssemble(TempDir& dir, bool split, std::string& message) {
    if (split) return engine::SplitFile(dir / "src", message, 700);
    engine::Status why;
    const bool ok = engine::AssembleFile(dir / "src.tpl", dir / "out", why);
    message = why.Describe();
    return ok;
}

class HeldByAnother : public ::testing::TestWithParam<Holder> {};

// Held as the other copy holds it while it works; nothing of the set changes.
TEST_P(HeldByAnother, IsRefusedAsInUseBeforeAnythingChanges) {
    const Holder& h = GetParam();
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    const Bytes tpl = dir.Read("src.tpl"), first = dir.Read("src.000");
    const int fd = open((dir / h.held).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, h.exclusive ? LOCK_EX : LOCK_SH), 0);
    const bool ok = SplitOrAssemble(dir, h.split, error);
    close(fd);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(StartsWith(error, Describe(Fault::InUse))) << error;
    EXPECT_FALSE(dir.Exists("out"));
    EXPECT_EQ(dir.Read("src.tpl"), tpl);
    EXPECT_EQ(dir.Read("src.000"), first);
    EXPECT_EQ(Assembled(dir), Pattern(kLength));
}

// A shared lock on the template or the first piece is enough to refuse a split, while the case
// that refuses an assembly needs an exclusive one. Two assemblies of one set are therefore not
// covered here as a conflict.
INSTANTIATE_TEST_SUITE_P(
    Locks, HeldByAnother,
    ::testing::Values(Holder{"SourceBeingSplit", "src", true, true},
                      Holder{"TemplateBeingAssembled", "src.tpl", false, true},
                      Holder{"FirstPieceBeingAssembled", "src.000", false, true},
                      Holder{"FirstPieceOfASetBeingSplit", "src.000", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Whoever held a file of the set may have put another at its name before
// letting go: the lock is then on a file the set no longer has.
struct Replaced {
    const char* name;
    const char* file;  // renamed over by a copy of itself
    int lock;          // just before the nth lock taken
    bool split;        // what is refused: a split, else an assembly
};

void PrintTo(const Replaced& r, std::ostream* os) { *os << r.name; }

class ReplacedAsItIsLocked : public ::testing::TestWithParam<Replaced> {};

TEST_P(ReplacedAsItIsLocked, IsInUseAndNothingChanges) {
    const Replaced& r = GetParam();
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    const Bytes tpl = dir.Read("src.tpl");
    FaultyAccess fa(Op::Count, 0, Fault::None);
    fa.Before(Op::Lock, r.lock, [&] {
        dir.Write("copy", dir.Read(r.file));
        if (std::rename((dir / "copy").c_str(), (dir / r.file).c_str()) != 0) ADD_FAILURE() << "cannot replace";
    });
    bool ok = true;
    {
        Installed installed(fa);
        ok = SplitOrAssemble(dir, r.split, error);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, Describe(Fault::InUse, dir / r.file));
    EXPECT_FALSE(dir.Exists("out"));
    EXPECT_EQ(dir.Read("src.tpl"), tpl);
    EXPECT_EQ(Assembled(dir), Pattern(kLength));
}

// The split locks its source, then the first piece; the assembly its
// template, then the first piece.
INSTANTIATE_TEST_SUITE_P(Names, ReplacedAsItIsLocked,
                         ::testing::Values(Replaced{"FirstPieceOfTheSplit", "src.000", 2, true},
                                           Replaced{"TemplateOfTheAssembly", "src.tpl", 1, false},
                                           Replaced{"FirstPieceOfTheAssembly", "src.000", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A first piece the split makes anew, where none was or where the older one
// keeps another name, holds the set from its first byte to the template:
// another copy that finds it (through a template copied elsewhere, say)
// waits instead of reading a mixture.
struct NewFirstPiece {
    const char* name;
    std::function<void(TempDir&)> before;  // what stands beside src
};

void PrintTo(const NewFirstPiece& c, std::ostream* os) { *os << c.name; }

class FirstPieceMadeAnew : public ::testing::TestWithParam<NewFirstPiece> {};

TEST_P(FirstPieceMadeAnew, IsHeldUntilTheTemplateIsNamed) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    GetParam().before(dir);
    bool held = false, looked = false;
    std::string error;
    // The third piece: the first is written and closed.
    ASSERT_TRUE(SplitWith(
        dir, kUnit, Op::Write, 3,
        [&] {
            const int fd = open((dir / "src.000").c_str(), O_RDONLY);
            looked = fd >= 0;
            held = looked && flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (fd >= 0) close(fd);
        },
        error))
        << error;
    EXPECT_TRUE(looked) << "no first piece while the third was written";
    EXPECT_TRUE(held) << "another copy could lock the new first piece";
    EXPECT_EQ(Assembled(dir), Pattern(kLength));
}

INSTANTIATE_TEST_SUITE_P(
    Locks, FirstPieceMadeAnew,
    ::testing::Values(NewFirstPiece{"NoOlderSet", [](TempDir&) {}},
                      NewFirstPiece{"OlderFirstPieceWithABackupName",
                                    [](TempDir& dir) {
                                        std::string error;
                                        if (!engine::SplitFile(dir / "src", error, kUnit))
                                            throw std::runtime_error(error);
                                        dir.HardLink("src.000", "backup.000");
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OneAtATime, TheLocksGoWithTheProcessThatDies) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Dies at its second write, holding the source and the set.
        FaultyAccess fa(Op::Count, 0, Fault::None);
        // _exit runs no destructors, so nothing in the program gives the locks back; the kernel
        // drops them when it closes the dead process's descriptors.
        fa.Before(Op::Write, 2, [] { _exit(3); });
        Installed installed(fa);
        std::string error;
        (void)engine::SplitFile(dir / "src", error, kUnit);
        // Reached only if the second write never came. The parent then sees 0 instead of 3 and
        // stops, rather than passing without a death.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    std::string error;
    // Besides finding the locks free, this split must cope with what the dead one left behind.
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    EXPECT_EQ(Assembled(dir), Pattern(kLength));
}

// A system that reports every file system as an SMB share.
class OnSmb : public engine::posix::Calls {
public:
    // The real call is made first and only the type is replaced, so the other figures stay true
    // and a failure stays a failure.
    int Fstatfs(int fd, struct statfs* st) override {
        const int rc = engine::posix::Calls::Fstatfs(fd, st);
        if (rc == 0) st->f_type = 0xFF534D42;
        return rc;
    }
    // Passing the call on matters: a lock tried by mistake would meet the one the test holds and
    // fail, besides being counted.
    int Flock(int fd, int operation) override {
        ++flocks;
        return engine::posix::Calls::Flock(fd, operation);
    }
    int flocks = 0;
};

// Its server would hold the lock against the holder's own writes.
TEST(OneAtATime, OnAnSmbShareNoLockIsTaken) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    const int fd = open((dir / "src").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Taken through the system's own flock, so it is not counted in smb.flocks. On another file
    // system this lock makes the split fail as in use.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    OnSmb smb;
    engine::posix::SetCalls(&smb);
    std::string error;
    const bool ok = engine::SplitFile(dir / "src", error, kUnit);
    const bool assembled = engine::AssembleFile(dir / "src.tpl", dir / "out");
    // smb is a local object, so it must be withdrawn before the test returns. No ASSERT stands
    // between the two SetCalls, as one that failed would leave early and keep the pointer
    // installed.
    engine::posix::SetCalls(nullptr);
    close(fd);
    EXPECT_TRUE(ok) << error;
    EXPECT_TRUE(assembled);
    EXPECT_EQ(smb.flocks, 0);
    EXPECT_EQ(dir.Read("out"), Pattern(kLength));
}

// A way to change the source, given its full path, that the split has to notice.
struct SourceChange {
    const char* name;
    std::function<void(const std::string&)> make;
};

void PrintTo(const SourceChange& c, std::ostream* os) { *os << c.name; }

class SourceChangedWhileSplit : public ::testing::TestWithParam<SourceChange> {};

TEST_P(SourceChangedWhileSplit, FailsWithItsOwnMessageAndWritesNoTemplate) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    std::string error;
    // After the first piece, as another program saves the file.
    EXPECT_FALSE(SplitWith(dir, kUnit, Op::Write, 2, [&] { GetParam().make(dir / "src"); }, error));
    // The whole message is compared, path included. The folder began without a template, so
    // finding none shows that this split wrote none.
    EXPECT_EQ(error, Describe(Fault::SourceChanged, dir / "src"));
    EXPECT_FALSE(dir.Exists("src.tpl"));
}

// Writes 10 bytes without truncating. With no flags they replace the first 10 and the length stays
// 5000, so size alone gives nothing away; with O_APPEND the file grows to 5010.
void Rewrite(const std::string& path, int flags) {
    const int fd = open(path.c_str(), O_WRONLY | flags);
    const Bytes other = Pattern(10, 9);
    if (fd < 0 || write(fd, other.data(), other.size()) != static_cast<ssize_t>(other.size()))
        ADD_FAILURE() << "cannot write " << path;
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SourceChangedWhileSplit,
    ::testing::Values(SourceChange{"RewrittenInPlace", [](const std::string& p) { Rewrite(p, 0); }},
                      SourceChange{"AppendedTo", [](const std::string& p) { Rewrite(p, O_APPEND); }},
                      SourceChange{"WrittenThroughAMapping",
                                   [](const std::string& p) {
                                       const int fd = open(p.c_str(), O_RDWR);
                                       void* map = mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                                       // Mapping a descriptor of -1 fails as well, so this one
                                       // check also covers a file that could not be opened.
                                       if (map == MAP_FAILED) {
                                           ADD_FAILURE() << "cannot map " << p;
                                       } else {
                                           // Flipping a bit is sure to change the byte, whatever
                                           // it held. It is byte 4999, in the last piece, and the
                                           // length stays the same.
                                           static_cast<char*>(map)[kLength - 1] ^= 1;
                                           // A store through a mapping passes through no write
                                           // call, and its effect on the file's times may wait
                                           // until msync. Syncing here makes the change visible
                                           // before the split goes on.
                                           msync(map, kLength, MS_SYNC);
                                           munmap(map, kLength);
                                       }
                                       close(fd);
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The change gets the folder rather than a path, as replacing the template needs a second name in
// it.
struct TemplateChange {
    const char* name;
    std::function<void(TempDir&)> make;
};

void PrintTo(const TemplateChange& c, std::ostream* os) { *os << c.name; }

class TemplateChangedWhileAssembled : public ::testing::TestWithParam<TemplateChange> {};

TEST_P(TemplateChangedWhileAssembled, FailsBeforeTheOutputIsNamed) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    // An older output of 100 bytes is there from the start. Finding it unchanged at the end shows
    // that the failed assembly neither replaced nor removed it.
    dir.Write("out", Pattern(100, 5));
    FaultyAccess fa(Op::Count, 0, Fault::None);
    // While the output's data is written.
    fa.Before(Op::Write, 1, [&] { GetParam().make(dir); });
    engine::Status why;
    bool ok = true;
    {
        Installed installed(fa);
        ok = engine::AssembleFile(dir / "src.tpl", dir / "out", why);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(why.fault(), Fault::Changed) << why.Describe();
    EXPECT_EQ(why.path(), dir / "src.tpl");
    EXPECT_EQ(dir.Read("out"), Pattern(100, 5));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TemplateChangedWhileAssembled,
    ::testing::Values(TemplateChange{"ReplacedByANewOne",
                                     [](TempDir& dir) {
                                         // The new template has the same bytes as the old one, so
                                         // comparing contents would find no change; it is another
                                         // file under the same name.
                                         dir.Write("new.tpl", dir.Read("src.tpl"));
                                         (void)std::rename((dir / "new.tpl").c_str(), (dir / "src.tpl").c_str());
                                     }},
                      TemplateChange{"RewrittenInPlace",
                                     [](TempDir& dir) {
                                         // Again the bytes end up as they were, so the refusal
                                         // cannot rest on a difference in content.
                                         const Bytes same = dir.Read("src.tpl");
                                         dir.Write("src.tpl", same);
                                     }},
                      TemplateChange{"Removed",
                                     [](TempDir& dir) { (void)std::remove((dir / "src.tpl").c_str()); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The output's name made a link to a piece after the pieces were checked.
TEST(OneAtATime, AnOutputLinkedToAPieceMeanwhileIsRefused) {
    TempDir dir;
    dir.Write("src", Pattern(kLength));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    const Bytes piece = dir.Read("src.001");
    FaultyAccess fa(Op::Count, 0, Fault::None);
    // Folders are opened for a look at the output, for the template and for
    // the pieces; the fourth is the output's, as it is written.
    fa.Before(Op::OpenFolder, 4, [&] {
        if (symlink("src.001", (dir / "out").c_str()) != 0) ADD_FAILURE() << "cannot link out";
    });
    engine::Status why;
    bool ok = true;
    {
        Installed installed(fa);
        ok = engine::AssembleFile(dir / "src.tpl", dir / "out", why);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(why.fault(), Fault::OutputIsInput) << why.Describe();
    EXPECT_EQ(dir.Read("src.001"), piece);
}

#endif

}  // namespace
