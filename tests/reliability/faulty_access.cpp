/*
 * Stands between the engine and the native file system so that a test can fail one chosen call,
 * cut a write short, kill the process at a call, or run an action just before one. The calls that
 * can fail this way take mutex_ and go through Hit, which counts them and decides; the method then
 * either refuses or passes the call to inner_. Opened and Close keep a table of open handles with
 * their paths and write state, from which leaks, the peak of open files and the file behind a
 * failure are told. An Installed object puts the wrapper in the engine's place for one scope.
 */
#include "faulty_access.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "text/paths.h"

namespace reliability {

using engine::Access;
using engine::ByteSpan;
using engine::Facts;
using engine::Handle;
using engine::Status;

// The names stand in the order of Op's values, since the value is the index. Op::Count is not an
// operation here: it would index one past the end.
const char* Name(Op op) {
    static const char* const names[] = {
        "open folder", "look",  "read link",   "open",           "may write", "remove",
        "create temporary", "publish", "flush folder", "measure",
        "read",        "write", "copy range",  "truncate",       "keep attributes", "lock",
        "start write-back", "flush", "can flush volume", "flush volume", "close", "name fits", "open folder in",
        "free space", "move aside", "rename"};
    // Catches a name missing or too many, but not two names in the wrong order.
    static_assert(std::size(names) == static_cast<std::size_t>(Op::Count));
    return names[static_cast<int>(op)];
}

namespace {

// As sudden as a power cut is to the process: nothing of its own runs.
[[noreturn]] void Die() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), kKilledStatus);
#else
    // SIGKILL cannot be caught, so no destructor, exit handler or buffer flush runs and the files
    // stay as they are at this instant.
    raise(SIGKILL);
#endif
    // Keeps the promise of [[noreturn]] should the call above come back.
    std::abort();
}

}  // namespace

// nth counts from 1. In Mode::Kill it counts calls of all kinds and op plays no part; in the other
// modes it counts calls of op alone. Passing Op::Count with 0 injects nothing and leaves a plain
// counter.
FaultyAccess::FaultyAccess(Op op, int nth, engine::Fault fault, Mode mode)
    : inner_(engine::NativeSystem()), op_(op), nth_(nth), fault_(fault), mode_(mode) {}

// Callers hold mutex_, so the counters need no lock of their own and the action runs with the lock
// held. With op_ Read and nth_ 2, the first read gives false, the second true and the third false
// again: the match is exact, so one run injects one failure. The call is recorded before anything
// else happens, which puts a killed or failed call in sequence_ too.
bool FaultyAccess::Hit(Op op, const std::string& path, bool writing, bool temporary) {
    sequence_.push_back(op);
    if (++total_ == nth_ && mode_ == Mode::Kill) Die();
    const int n = ++calls_[static_cast<int>(op)];
    // Runs before the real call, so the engine meets the change at this very call. It comes ahead
    // of the injection test, so both can fall on the same call.
    if (op == actionOp_ && n == actionNth_ && action_) action_();
    if (mode_ == Mode::Kill) return false;
    if (op != op_ || n != nth_) return false;
    injected_ = true;
    failedPath_ = path;
    failedWhileWriting_ = writing;
    failedOnTemporary_ = temporary;
    return true;
}

// Holds one action at a time: a second call replaces the first.
void FaultyAccess::Before(Op op, int nth, std::function<void()> action) {
    actionOp_ = op;
    actionNth_ = nth;
    action_ = std::move(action);
}

// A handle not in the table yields the "?" entry instead of adding one. The reference to a found
// entry dies when Close erases it.
const FaultyAccess::OpenFile& FaultyAccess::Of(Handle h) const {
    static const OpenFile unknown{"?"};
    const auto it = files_.find(h);
    return it == files_.end() ? unknown : it->second;
}

std::string FaultyAccess::PathIn(Handle folder, const std::string& name) const {
    return engine::JoinPath(Of(folder).path, name);
}

// Reached only after a successful open, so the injected failure itself is not counted in
// opensAfterFailure_. Folders count towards mostOpen_ as files do.
void FaultyAccess::Opened(Handle h, OpenFile file) {
    if (injected_) ++opensAfterFailure_;
    // Must come before the move below, which empties file.
    if (file.writing) openedForWriting_.push_back(file.path);
    files_[h] = std::move(file);
    mostOpen_ = std::max(mostOpen_, files_.size());
}

std::vector<std::string> FaultyAccess::openFiles() const {
    std::vector<std::string> paths;
    for (const auto& [h, file] : files_) paths.push_back(file.path);
    return paths;
}

// Not counted, so asking does not shift the number of any later call.
std::uint32_t FaultyAccess::User() { const Serial lock(mutex_); return inner_.User(); }

Status FaultyAccess::OpenFolder(const std::string& path, Handle& folder) {
    const Serial lock(mutex_);
    if (Hit(Op::OpenFolder, path, false)) return Refuse();
    Status s = inner_.OpenFolder(path, folder);
    if (s.ok()) Opened(folder, OpenFile{path});
    return s;
}

Status FaultyAccess::OpenFolderIn(Handle from, const std::string& path, Handle& folder) {
    const Serial lock(mutex_);
    // An absolute path does not depend on the folder it is opened from, so it is shown as it is.
    const std::string shown = engine::IsAbsolutePath(path) ? path : PathIn(from, path);
    if (Hit(Op::OpenFolderIn, shown, false)) return Refuse();
    Status s = inner_.OpenFolderIn(from, path, folder);
    if (s.ok()) Opened(folder, OpenFile{shown});
    return s;
}

Status FaultyAccess::Look(Handle folder, const std::string& name, Facts& facts, bool& exists) {
    const Serial lock(mutex_);
    if (Hit(Op::Look, PathIn(folder, name), false)) return Refuse();
    return inner_.Look(folder, name, facts, exists);
}

Status FaultyAccess::ReadLink(Handle folder, const std::string& name, std::string& target) {
    const Serial lock(mutex_);
    if (Hit(Op::ReadLink, PathIn(folder, name), false)) return Refuse();
    return inner_.ReadLink(folder, name, target);
}

Status FaultyAccess::Open(Handle folder, const std::string& name, Access access, Handle& file) {
    const Serial lock(mutex_);
    const std::string path = PathIn(folder, name);
    // Read and Hold are the accesses that do not count as writing; a file opened with another one
    // also lands in openedForWriting_.
    const bool writing = access != Access::Read && access != Access::Hold;
    if (Hit(Op::Open, path, writing)) return Refuse();
    Status s = inner_.Open(folder, name, access, file);
    if (s.ok()) Opened(file, OpenFile{path, writing});
    return s;
}

Status FaultyAccess::MayWrite(Handle folder, const std::string& name) {
    const Serial lock(mutex_);
    if (Hit(Op::MayWrite, PathIn(folder, name), false)) return Refuse();
    return inner_.MayWrite(folder, name);
}

Status FaultyAccess::NameFits(Handle folder, const std::string& name, bool& fits) {
    const Serial lock(mutex_);
    if (Hit(Op::NameFits, PathIn(folder, name), false)) return Refuse();
    return inner_.NameFits(folder, name, fits);
}

Status FaultyAccess::FreeSpace(Handle folder, engine::Space& space) {
    const Serial lock(mutex_);
    if (Hit(Op::FreeSpace, Of(folder).path, false)) return Refuse();
    return inner_.FreeSpace(folder, space);
}

Status FaultyAccess::Remove(Handle folder, const std::string& name) {
    const Serial lock(mutex_);
    if (Hit(Op::Remove, PathIn(folder, name), true)) return Refuse();
    return inner_.Remove(folder, name);
}

Status FaultyAccess::CreateTemporary(Handle folder, engine::Temporary& temp) {
    const Serial lock(mutex_);
    // The file has no final name yet, so a placeholder stands in until Publish puts the real one
    // in the table.
    const std::string path = PathIn(folder, "(new file)");
    if (Hit(Op::CreateTemporary, path, true, true)) return Refuse();
    Status s = inner_.CreateTemporary(folder, temp);
    if (s.ok()) Opened(temp.file, OpenFile{path, true, false, true});
    return s;
}

Status FaultyAccess::Publish(Handle folder, engine::Temporary& temp, const std::string& name) {
    const Serial lock(mutex_);
    if (Hit(Op::Publish, PathIn(folder, name), true)) {
        // Goes to inner_ directly, as mutex_ is already held here. The table entry stays until
        // Close.
        inner_.Discard(folder, temp);
        return Refuse();
    }
    Status s = inner_.Publish(folder, temp, name);
    // The handle is still open after naming, so later failures on it are told with the real path.
    // The check keeps operator[] from adding an entry that would look like an open file.
    if (s.ok() && files_.count(temp.file)) {
        files_[temp.file].path = PathIn(folder, name);
        files_[temp.file].temporary = false;
    }
    return s;
}

void FaultyAccess::Discard(Handle folder, engine::Temporary& temp) { const Serial lock(mutex_); inner_.Discard(folder, temp); }

Status FaultyAccess::SetNewFileMode(Handle file) {
    const Serial lock(mutex_);
    // Shares the counter of KeepAttributes, so the nth call of that operation may be either
    // method.
    if (Hit(Op::KeepAttributes, file, true)) return Refuse();
    return inner_.SetNewFileMode(file);
}

// Only read, to find what a killed run left: a failure here changes nothing.
Status FaultyAccess::List(Handle folder, std::vector<std::string>& names) {
    const Serial lock(mutex_);
    return inner_.List(folder, names);
}

bool FaultyAccess::RenamesInSteps(Handle folder) {
    const Serial lock(mutex_);
    return inner_.RenamesInSteps(folder);
}

Status FaultyAccess::MoveAside(Handle folder, const std::string& name, std::string& hidden) {
    const Serial lock(mutex_);
    if (Hit(Op::MoveAside, PathIn(folder, name), true)) return Refuse();
    return inner_.MoveAside(folder, name, hidden);
}

Status FaultyAccess::Rename(Handle folder, const std::string& from, const std::string& to) {
    const Serial lock(mutex_);
    // A failed rename is told with the new name, not the old one.
    if (Hit(Op::Rename, PathIn(folder, to), true)) return Refuse();
    return inner_.Rename(folder, from, to);
}

Status FaultyAccess::FlushFolder(Handle folder, Handle inIt) {
    const Serial lock(mutex_);
    // A flush is a write, of a folder's names.
    if (Hit(Op::FlushFolder, folder, true)) return Refuse();
    return inner_.FlushFolder(folder, inIt);
}

Status FaultyAccess::Measure(Handle file, Facts& facts) {
    const Serial lock(mutex_);
    if (Hit(Op::Measure, file, Of(file).writing)) return Refuse();
    return inner_.Measure(file, facts);
}

// One call to the engine, as Measure is.
Status FaultyAccess::MeasureNew(Handle file, std::uint64_t volume, Facts& facts) {
    const Serial lock(mutex_);
    if (Hit(Op::Measure, file, Of(file).writing)) return Refuse();
    return inner_.MeasureNew(file, volume, facts);
}

Status FaultyAccess::Read(Handle file, std::span<std::uint8_t> into, std::size_t& got) {
    const Serial lock(mutex_);
    if (Hit(Op::Read, file, false)) return Refuse();
    return inner_.Read(file, into, got);
}

Status FaultyAccess::Write(Handle file, std::span<const ByteSpan> parts) { return WriteParts(file, nullptr, parts); }

Status FaultyAccess::WriteAt(Handle file, std::uint64_t at, std::span<const ByteSpan> parts) {
    return WriteParts(file, &at, parts);
}

// A null at means a plain Write, without an offset.
Status FaultyAccess::WriteParts(Handle file, const std::uint64_t* at, std::span<const ByteSpan> parts) {
    const Serial lock(mutex_);
    const auto pass = [&](std::span<const ByteSpan> bytes) {
        return at ? inner_.WriteAt(file, *at, bytes) : inner_.Write(file, bytes);
    };
    // After a short write the file refuses further writes and copies into it until it is closed,
    // so a retry cannot complete the data. These refusals are not counted.
    if (file == broken_) return Refuse();
    // New data makes an earlier flush out of date, which Close looks at.
    if (files_.count(file)) files_[file].flushed = false;
    if (!Hit(Op::Write, file, true)) return pass(parts);
    if (mode_ == Mode::Error) return Refuse();
    // Part of the bytes reach the file, as when a disk fills up in the middle of a write.
    std::size_t total = 0;
    for (const ByteSpan& p : parts) total += p.size;
    // Half of all the bytes, taken from the front. Parts of 10 and 3000 bytes give 1505: the first
    // part whole, then 1495 bytes of the second. A single byte gives 0, and nothing is written.
    std::size_t want = total / 2;
    broken_ = file;
    std::vector<ByteSpan> part;
    for (const ByteSpan& p : parts) {
        if (want == 0) break;
        const std::size_t len = std::min(p.size, want);
        part.push_back({p.data, len});
        want -= len;
    }
    // The result is dropped because the call reports failure either way.
    if (!part.empty()) (void)pass(part);
    return Refuse();
}

Status FaultyAccess::CopyRange(Handle from, Handle to, std::uint64_t count, std::span<std::uint8_t> buffer,
                               std::uint64_t& copied, bool& writing) {
    return CopyParts(from, to, nullptr, count, buffer, copied, writing);
}

Status FaultyAccess::CopyRangeAt(Handle from, Handle to, std::uint64_t toAt, std::uint64_t count,
                                 std::span<std::uint8_t> buffer, std::uint64_t& copied, bool& writing) {
    return CopyParts(from, to, &toAt, count, buffer, copied, writing);
}

Status FaultyAccess::CopyParts(Handle from, Handle to, const std::uint64_t* toAt, std::uint64_t count,
                               std::span<std::uint8_t> buffer, std::uint64_t& copied, bool& writing) {
    const Serial lock(mutex_);
    // A refusal because of an earlier short write is blamed on the destination.
    writing = true;
    if (to == broken_) return Refuse();
    if (files_.count(to)) files_[to].flushed = false;
    // The copy reads the one and writes the other: a failure here is told as
    // either, by the fault chosen.
    writing = fault_ != engine::Fault::ReadError;
    // Path and flags follow the side blamed: ReadError names the source and is never temporary,
    // while DiskFull names the destination.
    if (Hit(Op::CopyRange, writing ? Of(to).path : Of(from).path, writing, writing && Of(to).temporary))
        return Refuse();
    return toAt ? inner_.CopyRangeAt(from, to, *toAt, count, buffer, copied, writing)
                : inner_.CopyRange(from, to, count, buffer, copied, writing);
}

Status FaultyAccess::Truncate(Handle file, std::uint64_t length) {
    const Serial lock(mutex_);
    if (Hit(Op::Truncate, file, true)) return Refuse();
    return inner_.Truncate(file, length);
}

Status FaultyAccess::KeepAttributes(Handle file, const Facts& old) {
    const Serial lock(mutex_);
    if (Hit(Op::KeepAttributes, file, true)) return Refuse();
    return inner_.KeepAttributes(file, old);
}

Status FaultyAccess::Lock(Handle file, bool exclusive, bool wait) {
    const Serial lock(mutex_);
    if (Hit(Op::Lock, file, false)) return Refuse();
    return inner_.Lock(file, exclusive, wait);
}

Status FaultyAccess::StartWriteBack(Handle file, std::uint64_t offset, std::uint64_t count) {
    const Serial lock(mutex_);
    if (Hit(Op::StartWriteBack, file, true)) return Refuse();
    return inner_.StartWriteBack(file, offset, count);
}

Status FaultyAccess::Flush(Handle file) {
    const Serial lock(mutex_);
    // A flush is a write, of data.
    if (Hit(Op::Flush, file, true)) return Refuse();
    Status s = inner_.Flush(file);
    // Only a flush that succeeded lets a later failed Close count as harmless.
    if (s.ok() && files_.count(file)) files_[file].flushed = true;
    return s;
}

Status FaultyAccess::CanFlushVolume(Handle file, bool& can) {
    const Serial lock(mutex_);
    if (Hit(Op::CanFlushVolume, file, false)) return Refuse();
    return inner_.CanFlushVolume(file, can);
}

Status FaultyAccess::FlushVolume(Handle file) {
    const Serial lock(mutex_);
    if (Hit(Op::FlushVolume, file, true)) return Refuse();
    Status s = inner_.FlushVolume(file);
    // Marks every tracked file as flushed, so closing one without writing to it again no longer
    // counts as a failure while writing.
    if (s.ok())
        for (auto& [h, f] : files_) f.flushed = true;
    return s;
}

Status FaultyAccess::Close(Handle file) {
    const Serial lock(mutex_);
    // A copy, because the next line erases the entry that Of refers to.
    const OpenFile f = Of(file);
    files_.erase(file);
    // The system may give the same handle value to the next file opened, which must not inherit
    // the refusals.
    if (file == broken_) broken_ = engine::kNoHandle;
    // Write, flush, close counts as not writing; write, flush, write, close counts as writing, as
    // the last data was never flushed.
    const bool fail = Hit(Op::Close, f.path, f.writing && !f.flushed, f.temporary);
    // The handle is gone even when closing reports an error.
    const Status s = inner_.Close(file);
    if (fail) return Refuse();
    return s;
}

// Hands over a bare pointer, so system must outlive this object. The destructor sets null and not
// the system set before, so these scopes are not meant to be nested.
Installed::Installed(engine::System& system) { engine::SetSystem(&system); }
Installed::~Installed() { engine::SetSystem(nullptr); }

}  // namespace reliability
