// What the engine asks of the operating system, in the engine's own terms.
// One implementation per system (posix/, win32/); tests put their own in
// front of it to fail or watch any single call. Every name a call takes is
// one component, relative to a folder opened once, and no call follows a
// symbolic link at that name unless it says so: the engine decides which
// links it follows. Failures come back as a Status whose path is empty (the
// caller knows which file it asked about) and whose error is the system's
// code; interrupted calls are retried and short transfers continued inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <splitmerge/errors.h>

namespace engine {

// An open file or folder: a descriptor or a HANDLE.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// Which file a name leads to: two names are one file when these agree.
struct FileId {
    std::uint64_t volume = 0;  // device, or volume serial number
    std::uint64_t index = 0;   // inode, or file index
    bool operator==(const FileId&) const = default;
};

struct Stamp {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
};

enum class Kind { Regular, Folder, Link, Other /* pipe, device, socket */ };

struct Facts {
    FileId id;
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    std::uint32_t links = 0;  // names the file has
    Stamp modified;           // its data was last written
    Stamp changed;            // its data or its attributes were last changed
    std::uint32_t owner = 0;  // user and group ids; 0 where the system has none
    std::uint32_t group = 0;
    // What a successor carries over as it is, by system: the permission bits
    // (07777) on POSIX, the file attributes (FILE_ATTRIBUTE_*) on Windows;
    // 0 where the system has none.
    std::uint32_t mode = 0;
    std::uint32_t attributes = 0;
    // A folder where anyone may add names and only their owners remove them
    // (sticky and writable by all, as /tmp): there a link or file of another
    // user who does not own the folder is never followed or written into.
    bool shared = false;
};

enum class Access {
    Read,        // an existing file, to read; on Windows nobody may write it meanwhile
    // An existing file, only to hold a lock on: this process and others may
    // still read, write, replace and remove it (Windows shares it with all).
    Hold,
    Write,       // an existing file, to write into
    CreateNew,   // a new file at a name that nothing holds
    IntoDevice,  // an existing pipe or device, to write into; opening never waits for a reader
};

// Room on a folder's volume for new data, as far as its file system says.
struct Space {
    bool known = false;       // false where the file system does not say
    std::uint64_t bytes = 0;  // free for this user
    std::uint64_t unit = 1;   // a file takes whole units of this many bytes
    bool countsFiles = false; // its files are counted (inodes)
    std::uint64_t files = 0;  // new files it still takes, where it counts them
};

struct ByteSpan {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// A file being made in a folder before it has its name: unnamed, or under a
// hidden name of its own (then hidden is that name, and the file is held
// with a lock while it is written, so that a later run can tell it from one
// left by a killed run). ownerOnly is set where only its owner may read it
// until SetNewFileMode.
struct Temporary {
    Handle file = kNoHandle;
    std::string hidden;
    bool ownerOnly = false;
};

class System {
public:
    virtual ~System() = default;

    // The user whose access the system checks, as Facts::owner gives users.
    virtual std::uint32_t User() = 0;

    // Folders ---------------------------------------------------------------
    // Opens the folder at path ("." for the current one). Links on the way
    // are followed only as the system would let this user follow them
    // (foreign_names.h), whatever the machine's settings. A folder that may
    // be written but not listed opens too.
    [[nodiscard]] virtual Status OpenFolder(const std::string& path, Handle& folder) = 0;
    // The same, a relative path starting in from, wherever from is now.
    [[nodiscard]] virtual Status OpenFolderIn(Handle from, const std::string& path, Handle& folder) = 0;
    // What is at name, the link itself if it is one; exists false when nothing is.
    [[nodiscard]] virtual Status Look(Handle folder, const std::string& name, Facts& facts, bool& exists) = 0;
    [[nodiscard]] virtual Status ReadLink(Handle folder, const std::string& name, std::string& target) = 0;
    // Opens name, never through a link at it. Read and Write open an existing
    // file, CreateNew only a new one.
    [[nodiscard]] virtual Status Open(Handle folder, const std::string& name, Access access, Handle& file) = 0;
    // Whether this user may write the file at name, not only its folder.
    [[nodiscard]] virtual Status MayWrite(Handle folder, const std::string& name) = 0;
    // Whether the folder's file system takes name, counted in its own units
    // (bytes, or UTF-16 units on FAT, exFAT and NTFS), so that a set can be
    // refused before any of it is written.
    [[nodiscard]] virtual Status NameFits(Handle folder, const std::string& name, bool& fits) = 0;
    // What room the folder's volume has left; not known where it does not say.
    [[nodiscard]] virtual Status FreeSpace(Handle folder, Space& space) = 0;
    [[nodiscard]] virtual Status Remove(Handle folder, const std::string& name) = 0;
    // A new empty file in folder that no name leads to yet, and that nothing
    // is left of if the process dies (where the system allows that).
    [[nodiscard]] virtual Status CreateTemporary(Handle folder, Temporary& temp) = 0;
    // Gives temp's file name in folder in one rename, in place of whatever
    // name led to; on failure the temporary is discarded. Where the file
    // system renames over a name in steps (RenamesInSteps), the name may then
    // for a moment lead to neither file: files/replace_order.h orders a
    // replace there from the calls below.
    [[nodiscard]] virtual Status Publish(Handle folder, Temporary& temp, const std::string& name) = 0;
    // Whether the folder's file system renames over an existing name in
    // steps, so that a crash in a rename may leave the name leading nowhere
    // or to a part of the old file (FUSE daemons).
    virtual bool RenamesInSteps(Handle folder) = 0;
    // Moves what is at name to a hidden name of its own, never over another
    // file: hidden is that name, or empty when nothing was at name.
    [[nodiscard]] virtual Status MoveAside(Handle folder, const std::string& name, std::string& hidden) = 0;
    // Renames from to to in folder where nothing is at to.
    [[nodiscard]] virtual Status Rename(Handle folder, const std::string& from, const std::string& to) = 0;
    // Removes what is left of an unpublished temporary; its file stays open.
    virtual void Discard(Handle folder, Temporary& temp) = 0;
    // Gives a private temporary the permissions a new file gets in its folder.
    [[nodiscard]] virtual Status SetNewFileMode(Handle file) = 0;
    // The names in folder, in no order.
    [[nodiscard]] virtual Status List(Handle folder, std::vector<std::string>& names) = 0;
    // Names made and removed in folder reach the disk. Where the folder cannot
    // be flushed itself, the volume of inIt (a file in it) is.
    [[nodiscard]] virtual Status FlushFolder(Handle folder, Handle inIt) = 0;

    // Open files --------------------------------------------------------------
    [[nodiscard]] virtual Status Measure(Handle file, Facts& facts) = 0;
    // Measure of a file just made new in a folder whose volume is volume
    // (FileId::volume): the same facts, where a system can take the volume
    // from the folder for less than asking the file.
    [[nodiscard]] virtual Status MeasureNew(Handle file, std::uint64_t volume, Facts& facts) = 0;
    // Up to into.size() bytes from the file's position; got 0 at its end.
    [[nodiscard]] virtual Status Read(Handle file, std::span<std::uint8_t> into, std::size_t& got) = 0;
    // Every byte of parts at the file's position, in order.
    [[nodiscard]] virtual Status Write(Handle file, std::span<const ByteSpan> parts) = 0;
    // The same at offset at of a regular file, whatever its position, which
    // this may move: threads may write one file at different offsets at once.
    [[nodiscard]] virtual Status WriteAt(Handle file, std::uint64_t at, std::span<const ByteSpan> parts) = 0;
    // count bytes from from's position to to's; copied is less where from
    // ends first. buffer is scratch space the copy may use. A failure says
    // in writing whether it was to's, not from's.
    [[nodiscard]] virtual Status CopyRange(Handle from, Handle to, std::uint64_t count,
                                           std::span<std::uint8_t> buffer, std::uint64_t& copied,
                                           bool& writing) = 0;
    // The same into the regular file to at offset toAt, as WriteAt writes.
    [[nodiscard]] virtual Status CopyRangeAt(Handle from, Handle to, std::uint64_t toAt, std::uint64_t count,
                                             std::span<std::uint8_t> buffer, std::uint64_t& copied,
                                             bool& writing) = 0;
    [[nodiscard]] virtual Status Truncate(Handle file, std::uint64_t length) = 0;
    // old's owner, group and mode or attributes onto file, as far as this user and
    // the file system keep them.
    [[nodiscard]] virtual Status KeepAttributes(Handle file, const Facts& old) = 0;
    // An advisory lock, released at close or when the process dies; InUse
    // when another holds it and wait is false.
    [[nodiscard]] virtual Status Lock(Handle file, bool exclusive, bool wait) = 0;
    // Starts writing the range back to the disk and returns: advice only.
    [[nodiscard]] virtual Status StartWriteBack(Handle file, std::uint64_t offset, std::uint64_t count) = 0;
    // The file's data and size reach the disk.
    [[nodiscard]] virtual Status Flush(Handle file) = 0;
    // Whether FlushVolume reaches the disk for the volume file is on.
    [[nodiscard]] virtual Status CanFlushVolume(Handle file, bool& can) = 0;
    // Everything written on the volume file is on reaches the disk.
    [[nodiscard]] virtual Status FlushVolume(Handle file) = 0;
    // A failed close of a written file may mean lost data.
    [[nodiscard]] virtual Status Close(Handle file) = 0;
};

// The copy for systems and files that have no faster one: through buffer,
// with system's own Read and Write (WriteAt at *toAt + copied where toAt is
// given), from copied bytes on up to count.
[[nodiscard]] Status CopyThroughBuffer(System& system, Handle from, Handle to, std::uint64_t count,
                                       std::span<std::uint8_t> buffer, std::uint64_t& copied, bool& writing,
                                       const std::uint64_t* toAt = nullptr);

// The system the engine uses now: the machine's unless a test installed another.
System& Sys();
// Installs system for all later engine calls; nullptr restores the machine's.
void SetSystem(System* system);
// The machine's own, defined by the folder of this system.
System& NativeSystem();

}  // namespace engine
