// What the Win32 seam promises, on real files: a file replaced whole is made
// under a hidden name and is gone if the run dies; names are taken relative
// to the folder's handle; files are told apart by volume and index; the
// source is shared for reading only; device names and read-only files are
// refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "child_process.h"
#include "system/system.h"
#include "temp_dir.h"
#include "system/win32/system_path.h"
#include "wine.h"

using engine::Fault;
using engine::Handle;
using namespace testing_support;

// Evaluates the call once and gives its text, fault and system error on failure. The ASSERT inside
// returns from the enclosing function, so this fits only functions that return void.
#define ASSERT_OK(call)                                                                              \
    do {                                                                                             \
        const engine::Status s_ = (call);                                                            \
        ASSERT_TRUE(s_.ok()) << #call << ": " << s_.Describe() << " (system error " << s_.error() << ")"; \
    } while (false)

namespace {

// The long form, for the tests' own Win32 calls. It returns a value, so it can only EXPECT: a
// failed conversion is reported and the test goes on.
std::wstring Wide(const std::string& path) {
    std::wstring out;
    EXPECT_TRUE(engine::win32::SystemPath(path, out).ok()) << path;
    return out;
}

// A handle of the seam's, closed at the end of the test.
struct Held {
    // A test that closes the handle itself must set this back to kNoHandle, or the destructor
    // closes it a second time. The destructor also runs when an ASSERT leaves the test early.
    Handle h = engine::kNoHandle;
    ~Held() {
        if (h != engine::kNoHandle) (void)engine::NativeSystem().Close(h);
    }
};

// Each test gets a fresh folder and a handle on it; the seam's calls take that handle and a bare
// name, while the TempDir looks at the same files by path.
class Win32System : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_OK(sys.OpenFolder(dir.path(), folder.h)); }

    engine::Status Put(const Handle file, const std::string& text) {
        // The seam writes a list of parts; this is a list of one. It points into the text, which
        // need only outlive the call.
        const engine::ByteSpan part{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
        return sys.Write(file, std::span(&part, 1));
    }
    // Hidden names begin with a dot, so all others are dropped. What is left shows which temporary
    // files stand in the folder at this moment.
    std::vector<std::string> Hidden() const {
        std::vector<std::string> names = dir.List();
        names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n[0] != '.'; }),
                    names.end());
        return names;
    }

    engine::System& sys = engine::NativeSystem();
    TempDir dir;
    // Declared after dir and so destroyed before it: the folder's handle is closed by the time
    // TempDir removes the folder.
    Held folder;
};

TEST_F(Win32System, ReplacesWholeThroughAHiddenName) {
    dir.Write("out", "old");
    // The old file's identity is kept to compare with that of the file that takes its name.
    engine::Facts before;
    bool exists = false;
    ASSERT_OK(sys.Look(folder.h, "out", before, exists));
    engine::Temporary temp;
    ASSERT_OK(sys.CreateTemporary(folder.h, temp));
    // Held takes over the closing; temp.file keeps the same value for the calls below.
    Held file{temp.file};
    ASSERT_FALSE(temp.hidden.empty());
    EXPECT_EQ(Hidden(), std::vector<std::string>{temp.hidden});
    EXPECT_EQ(dir.Read("out"), Bytes({'o', 'l', 'd'})) << "the old file stays until the new one is whole";
    ASSERT_OK(Put(temp.file, "new data"));
    // The data is flushed before the name changes, so "out" does not come to stand for data still
    // on its way to the disk.
    ASSERT_OK(sys.Flush(temp.file));
    ASSERT_OK(sys.Publish(folder.h, temp, "out"));
    // An emptied hidden name tells that there is no temporary name left to discard.
    EXPECT_TRUE(temp.hidden.empty());
    // Closed before "out" is read: the temporary was opened shared with no one, and that lasts as
    // long as its handle, whatever the file is called.
    ASSERT_OK(sys.Close(file.h));
    file.h = engine::kNoHandle;
    ASSERT_OK(sys.FlushFolder(folder.h, engine::kNoHandle));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out"});
    const std::string text = "new data";
    EXPECT_EQ(dir.Read("out"), Bytes(text.begin(), text.end()));
    engine::Facts after;
    ASSERT_OK(sys.Look(folder.h, "out", after, exists));
    EXPECT_NE(after.id, before.id) << "a new file, not the old one written into";
}

// What a run's clean-up of killed runs' hidden files reads, and the moves
// a replace makes where a file system renames in steps.
TEST_F(Win32System, ListsTheFolderAndMovesANameAsideAndBack) {
    dir.Write("数据.bin", "data");
    dir.MakeFolder("sub");
    std::vector<std::string> names;
    ASSERT_OK(sys.List(folder.h, names));
    // The folder's order is not promised, so the names are sorted. "sub" comes first, as its first
    // byte is below those of the Chinese name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sub", "数据.bin"}));
    EXPECT_FALSE(sys.RenamesInSteps(folder.h));
    std::string hidden;
    ASSERT_OK(sys.MoveAside(folder.h, "数据.bin", hidden));
    EXPECT_EQ(Hidden(), std::vector<std::string>{hidden});
    dir.Write("taken", "x");
    // Rename must not replace. The refusal also has to leave the hidden file where it is, since
    // the next step moves it back.
    EXPECT_FALSE(sys.Rename(folder.h, hidden, "taken").ok()) << "renamed over another file";
    ASSERT_OK(sys.Rename(folder.h, hidden, "数据.bin"));
    EXPECT_EQ(dir.Read("数据.bin"), Bytes({'d', 'a', 't', 'a'}));
    // A missing name is no failure: the call succeeds and empties the hidden name, which still
    // held the earlier one here.
    ASSERT_OK(sys.MoveAside(folder.h, "missing", hidden));
    EXPECT_TRUE(hidden.empty());
}

TEST_F(Win32System, TemporaryIsSharedWithNoOneAndDiscarded) {
    engine::Temporary temp;
    ASSERT_OK(sys.CreateTemporary(folder.h, temp));
    Held file{temp.file};
    // This open allows others everything, so its own sharing cannot be what stops it; the refusal
    // comes from the way the temporary is held.
    const HANDLE other = CreateFileW(Wide(dir / temp.hidden).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    // Discard takes the name away while the handle is still open; the handle still has to be
    // closed by its holder.
    sys.Discard(folder.h, temp);
    ASSERT_OK(sys.Close(file.h));
    file.h = engine::kNoHandle;
    EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

// A run killed between creating and publishing leaves no file behind.
TEST_F(Win32System, KilledRunLeavesNothing) {
    testing_support::Child child(HOLD_TEMPORARY, testing_support::Quoted(dir.path()));
    ASSERT_TRUE(child.started()) << GetLastError();
    // Waits for the child's word that its file is made; listing the folder earlier could find
    // nothing yet.
    const std::string said = child.ReadSome();
    const std::vector<std::string> during = Hidden();
    // Killed and waited for before anything is asserted, so a failed check cannot leave the test
    // with the child still running. The wait also lets Windows close the child's handles before
    // the folder is listed.
    child.Kill();
    child.Wait();
    ASSERT_EQ(said.rfind("ready", 0), 0u) << said;
    EXPECT_EQ(during.size(), 1u) << "the child's file was there while it ran";
    EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

TEST_F(Win32System, NamesStayWithTheFolderHandle) {
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / "a").c_str(), nullptr));
    Held a;
    ASSERT_OK(sys.OpenFolder(dir / "a", a.h));
    // The folder moves while its handle is open, which Windows permits only if the handle was
    // opened to share deletion. A second "a" then takes the old path, so a lookup by path would
    // put "x" in the wrong folder.
    ASSERT_TRUE(MoveFileW(Wide(dir / "a").c_str(), Wide(dir / "b").c_str())) << GetLastError();
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / "a").c_str(), nullptr));
    Held file;
    ASSERT_OK(sys.Open(a.h, "x", engine::Access::CreateNew, file.h));
    EXPECT_TRUE(dir.Exists("b/x"));
    EXPECT_FALSE(dir.Exists("a/x"));
}

// Where a link with a folder part leads: from where its folder is now.
TEST_F(Win32System, FoldersOpenFromWhereTheFolderIsNow) {
    dir.MakeFolder("a");
    dir.MakeFolder("a/sub");
    // Stands beside "a", so that "..\..\c" from b\sub climbs to "b", then to the test's folder,
    // and goes down to "c".
    dir.MakeFolder("c");
    Held a;
    ASSERT_OK(sys.OpenFolder(dir / "a", a.h));
    dir.Rename("a", "b");
    dir.MakeFolder("a");
    dir.MakeFolder("a/sub");
    Held sub, up;
    ASSERT_OK(sys.OpenFolderIn(a.h, "sub", sub.h));
    Held file;
    ASSERT_OK(sys.Open(sub.h, "x", engine::Access::CreateNew, file.h));
    EXPECT_TRUE(dir.Exists("b/sub/x"));
    EXPECT_FALSE(dir.Exists("a/sub/x"));
    // Up and down again: by the path the folder is at now.
    ASSERT_OK(sys.OpenFolderIn(sub.h, "..\\..\\c", up.h));
    Held other;
    ASSERT_OK(sys.Open(up.h, "y", engine::Access::CreateNew, other.h));
    EXPECT_TRUE(dir.Exists("c/y"));
}

TEST_F(Win32System, FreeSpaceIsTheVolumes) {
    engine::Space space;
    ASSERT_OK(sys.FreeSpace(folder.h, space));
    // The seam may answer that the space is unknown; for the temporary folder it has to know.
    ASSERT_TRUE(space.known);
    EXPECT_GE(space.unit, 512u);
    // The first figure Windows gives is what this user may still fill, with any quota counted.
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(Wide(dir.path() + "\\").c_str(), &free, nullptr, nullptr));
    // Others may write meanwhile; the two agree to a few MiB.
    const auto difference = static_cast<double>(space.bytes) - static_cast<double>(free.QuadPart);
    // Either figure may be the larger, so the difference is taken in floating point: unsigned
    // numbers would wrap below zero.
    EXPECT_LT(difference < 0 ? -difference : difference, 64.0 * 1024 * 1024);
}

TEST_F(Win32System, SameFileByVolumeAndIndex) {
    dir.Write("p.000", "data");
    // A hard link is a second name for one file. "other" holds the same four bytes, so equal
    // contents alone must not make equal ids.
    ASSERT_TRUE(CreateHardLinkW(Wide(dir / "p.001").c_str(), Wide(dir / "p.000").c_str(), nullptr)) << GetLastError();
    dir.Write("other", "data");
    engine::Facts first, second, other;
    bool exists = false;
    ASSERT_TRUE(sys.Look(folder.h, "p.000", first, exists).ok() && exists);
    ASSERT_TRUE(sys.Look(folder.h, "p.001", second, exists).ok() && exists);
    ASSERT_TRUE(sys.Look(folder.h, "other", other, exists).ok() && exists);
    EXPECT_EQ(first.id, second.id);
    EXPECT_NE(first.id, other.id);
    EXPECT_EQ(first.links, 2u);
    EXPECT_EQ(other.links, 1u);
    EXPECT_EQ(first.kind, engine::Kind::Regular);
    EXPECT_EQ(first.size, 4u);
    // A name that is not there is an answer, not a failure: the status is good and exists turns
    // false.
    ASSERT_OK(sys.Look(folder.h, "none", other, exists));
    EXPECT_FALSE(exists);
}

// A new piece is measured without asking its volume: what comes back must be
// what a full look gives, or the split's checks of which names lead to one
// file would compare ids of two kinds.
TEST_F(Win32System, NewFileMeasuredByItsFolderIsMeasuredAlike) {
    // The folder's volume id stands in for the new file's own, as a file made in a folder lies on
    // that folder's volume.
    engine::Facts home;
    ASSERT_OK(sys.Measure(folder.h, home));
    Held file;
    ASSERT_OK(sys.Open(folder.h, "p.000", engine::Access::CreateNew, file.h));
    ASSERT_OK(Put(file.h, "data"));
    // The second name is made before measuring, so the link count must be read from the file: a
    // new file taken to have one link would fail below.
    ASSERT_TRUE(CreateHardLinkW(Wide(dir / "p.001").c_str(), Wide(dir / "p.000").c_str(), nullptr)) << GetLastError();
    engine::Facts fresh, full, other;
    ASSERT_OK(sys.MeasureNew(file.h, home.id.volume, fresh));
    ASSERT_OK(sys.Measure(file.h, full));
    bool exists = false;
    // Looked at through its other name, the file must still give the id measured through the
    // handle.
    ASSERT_TRUE(sys.Look(folder.h, "p.001", other, exists).ok() && exists);
    EXPECT_EQ(fresh.id, full.id);
    EXPECT_EQ(fresh.id, other.id);
    EXPECT_EQ(fresh.kind, engine::Kind::Regular);
    EXPECT_EQ(fresh.size, 4u);
    EXPECT_EQ(fresh.links, 2u);
    EXPECT_EQ(fresh.modified, full.modified);
    EXPECT_EQ(fresh.changed, full.changed);
    EXPECT_EQ(fresh.attributes, full.attributes);
}

TEST_F(Win32System, SourceIsSharedForReadingOnly) {
    dir.Write("src", "data");
    Held source;
    ASSERT_OK(sys.Open(folder.h, "src", engine::Access::Read, source.h));
    const std::wstring path = Wide(dir / "src");
    // Two opens must agree both ways: each one's access has to be allowed by the other's sharing.
    // This one shares reading, so the source's own handle does not stand in its way.
    const HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "others may read";
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    // The same sharing as the reader's, with write access instead, so the refusal is due to what
    // the source's handle allows.
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "nobody may write";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST_F(Win32System, FileHeldByAnotherProgramIsInUse) {
    dir.Write("held", "data");
    // As an editor that locks its document holds it: shared with no one.
    const HANDLE holder = CreateFileW(Wide(dir / "held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Held file;
    // Both answers are taken while the holder is open; once it closes, neither call would have a
    // reason to report InUse.
    const engine::Status read = sys.Open(folder.h, "held", engine::Access::Read, file.h);
    const engine::Status write = sys.MayWrite(folder.h, "held");
    CloseHandle(holder);
    EXPECT_EQ(read.fault(), Fault::InUse);
    EXPECT_EQ(write.fault(), Fault::InUse);
    EXPECT_EQ(engine::Describe(read.fault(), dir / "held"), "文件正被另一个程序使用：" + dir / "held");
}

TEST_F(Win32System, ReadOnlyFileIsAccessDenied) {
    dir.Write("ro", "data");
    ASSERT_TRUE(SetFileAttributesW(Wide(dir / "ro").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(sys.MayWrite(folder.h, "ro").fault(), Fault::AccessDenied);
    // The counterpart: an ordinary file in the same folder may be written, so the denial above
    // comes from the attribute and not from the folder.
    dir.Write("rw", "data");
    EXPECT_TRUE(sys.MayWrite(folder.h, "rw").ok());
}

// MayWrite denies such a file, yet Remove takes it away: the attribute guards the contents, not
// the name.
TEST_F(Win32System, ReadOnlyFileIsRemovedAsItsFolderAllows) {
    dir.Write("ro", "data");
    ASSERT_TRUE(SetFileAttributesW(Wide(dir / "ro").c_str(), FILE_ATTRIBUTE_READONLY));
    // Windows opens a read-only file to change its attributes; wine, for a
    // user other than root, needs the file's write permission for that.
    const HANDLE probe = CreateFileW(Wide(dir / "ro").c_str(), DELETE | FILE_WRITE_ATTRIBUTES, 7, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) SKIP_UNDER_WINE("opens no read-only file to change its attributes unless run as root");
    // The probe must be closed before the removal: a deleted file's name can stay until the last
    // handle on it closes, and Exists would still find it.
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    // As on Linux, removing a name is the folder's business.
    EXPECT_TRUE(sys.Remove(folder.h, "ro").ok());
    EXPECT_FALSE(dir.Exists("ro"));
}

TEST_F(Win32System, ReadOnlyFileIsNotReplaced) {
    SKIP_UNDER_WINE("replaces a read-only file by rename");
    dir.Write("ro", "old");
    ASSERT_TRUE(SetFileAttributesW(Wide(dir / "ro").c_str(), FILE_ATTRIBUTE_READONLY));
    engine::Temporary temp;
    ASSERT_OK(sys.CreateTemporary(folder.h, temp));
    Held file{temp.file};
    // The refusal must come with the old contents untouched. The temporary is not discarded here;
    // Held closes its handle before TempDir clears the folder.
    EXPECT_EQ(sys.Publish(folder.h, temp, "ro").fault(), Fault::AccessDenied);
    EXPECT_EQ(dir.Read("ro"), Bytes({'o', 'l', 'd'}));
}

TEST_F(Win32System, DeviceNamesAreRefused) {
    // "COM1.000" and "Aux.tpl" have the endings of a piece and a template: a set named after a
    // device would ask for just such files.
    for (const char* name : {"CON", "nul.txt", "COM1.000", "Aux.tpl"}) {
        Held file;
        // Making, looking and reading are each refused, so no call can reach a device by a name
        // that another call turns away.
        EXPECT_EQ(sys.Open(folder.h, name, engine::Access::CreateNew, file.h).fault(), Fault::DeviceName) << name;
        engine::Facts facts;
        bool exists = false;
        EXPECT_EQ(sys.Look(folder.h, name, facts, exists).fault(), Fault::DeviceName) << name;
        EXPECT_EQ(sys.Open(folder.h, name, engine::Access::Read, file.h).fault(), Fault::DeviceName) << name;
    }
    EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

TEST_F(Win32System, LockKeepsOutOtherLockersButNotReaders) {
    dir.Write("set.tpl", "data");
    Held first, second;
    ASSERT_OK(sys.Open(folder.h, "set.tpl", engine::Access::Read, first.h));
    // Two opens of one file in one process: the lock goes with the handle, so the second is kept
    // out as another program would be.
    ASSERT_OK(sys.Open(folder.h, "set.tpl", engine::Access::Read, second.h));
    ASSERT_OK(sys.Lock(first.h, true, false));
    EXPECT_EQ(sys.Lock(second.h, false, false).fault(), Fault::InUse);
    std::uint8_t buffer[8];
    std::size_t got = 0;
    // An exclusive Win32 range lock also stops reads of its range through other handles, so a lock
    // laid over the data itself would fail here. The buffer is larger than the file, and got tells
    // the four bytes there are.
    ASSERT_OK(sys.Read(second.h, buffer, got));
    EXPECT_EQ(got, 4u);
    // Closing without unlocking first is enough to let the other handle in.
    ASSERT_OK(sys.Close(first.h));
    first.h = engine::kNoHandle;
    EXPECT_TRUE(sys.Lock(second.h, false, false).ok()) << "released at close";
}

// Beyond 260 characters, with Chinese names, through the same calls.
TEST_F(Win32System, LongPaths) {
    std::string path = dir.path();
    // Each level adds 25 characters and a backslash, so twelve add 312, past the limit however
    // short the temporary folder's path is.
    for (int depth = 0; depth < 12; ++depth) {
        path += "\\一个相当长的文件夹名字用来超过二百六十个字符的限制";
        ASSERT_TRUE(CreateDirectoryW(Wide(path).c_str(), nullptr)) << GetLastError();
    }
    ASSERT_GT(Wide(path).size(), 300u);
    Held deep;
    // The long path is used once, here; the calls after it give short names relative to the
    // handle.
    ASSERT_OK(sys.OpenFolder(path, deep.h));
    engine::Temporary temp;
    ASSERT_OK(sys.CreateTemporary(deep.h, temp));
    Held file{temp.file};
    ASSERT_OK(Put(temp.file, "x"));
    ASSERT_OK(sys.Publish(deep.h, temp, "数据.bin.tpl"));
    engine::Facts facts;
    bool exists = false;
    ASSERT_OK(sys.Look(deep.h, "数据.bin.tpl", facts, exists));
    ASSERT_TRUE(exists);
    EXPECT_EQ(facts.size, 1u);
}

// A symbolic link at a name is seen as a link, never opened for its target.
TEST_F(Win32System, SymbolicLinkIsNotWrittenThrough) {
    dir.Write("source", "data");
    const bool made = CreateSymbolicLinkW(Wide(dir / "p.000").c_str(), Wide(dir / "source").c_str(),
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Exists asks for the attributes of the link itself, so a link that was really made is found
    // whatever it leads to.
    if (made && !dir.Exists("p.000")) SKIP_UNDER_WINE("makes no symbolic links (CreateSymbolicLinkW returns TRUE)");
    if (!made) GTEST_SKIP() << "no symbolic link may be made here (error " << GetLastError() << "; needs developer mode or the privilege)";
    engine::Facts facts;
    bool exists = false;
    ASSERT_OK(sys.Look(folder.h, "p.000", facts, exists));
    // Look describes the link, not the regular file behind it.
    EXPECT_EQ(facts.kind, engine::Kind::Link);
    std::string target;
    ASSERT_OK(sys.ReadLink(folder.h, "p.000", target));
    // The link was made with the long form of the path; ReadLink gives the target back without
    // that prefix, as the tests write paths.
    EXPECT_EQ(target, dir / "source");
    Held file;
    // Opening for writing must fail outright, as following the link would give a handle on
    // "source".
    EXPECT_FALSE(sys.Open(folder.h, "p.000", engine::Access::Write, file.h).ok());
    EXPECT_EQ(dir.Read("source"), Bytes({'d', 'a', 't', 'a'}));
}

}  // namespace
