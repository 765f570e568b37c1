/*
 * Passes engine calls on to the real system until a chosen one, then fails as if the power had
 * gone, and afterwards rebuilds the tree as a disk might hold it. Two pictures decide the result:
 * data_ and folders_ hold what was flushed, now_ and nowNames_ what the tree held when captured.
 * Restore starts from the first and takes over differences from the second as Kept decides. Files
 * are matched between the two by an id, not by name, so renames can be followed. Restore may be
 * repeated with other states, since the capture is kept.
 */
#include "power_loss.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "text/paths.h"

namespace reliability {
namespace {

using engine::Status;

// What every call gives once the power is off.
Status Off() { return Status(engine::Fault::WriteError, {}, EIO); }

// Throws when the file cannot be opened, so that a failure of the test's own reading is not
// mistaken for an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

// The root must be absolute, with links resolved and no slash at its end: Relative compares it
// with what realpath gives.
PowerLoss::PowerLoss(std::string root, int cutAt, bool fuse)
    : inner_(engine::NativeSystem()), root_(std::move(root)), cutAt_(cutAt), fuse_(fuse) {
    // Everything there before the operation is on the disk.
    FlushAll();
}

// The call that reaches cutAt_ is itself refused: with 3, two calls go through and the third
// fails. From then on calls_ stands still, which keeps the choices in Kept fixed. Callers hold
// mutex_, as both fields change here.
bool PowerLoss::Down() {
    if (cut_) return true;
    if (++calls_ == cutAt_) cut_ = true;
    return cut_;
}

// An inode keeps its number until NewFile gives it another, so a file is still recognised after a
// rename.
int PowerLoss::IdOf(ino_t ino) {
    auto [it, fresh] = ids_.emplace(ino, 0);
    if (fresh) it->second = nextId_++;
    return it->second;
}

// The path below the root, "." for the root itself, or empty when it lies outside or cannot be
// resolved. The slash in the comparison matters: with the root /t/a, /t/a/b gives "b", while /t/ab
// is outside.
std::string PowerLoss::Relative(const std::string& path) const {
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real)) return {};
    const std::string full = real;
    if (full == root_) return ".";
    if (full.compare(0, root_.size() + 1, root_ + "/") != 0) return {};
    return full.substr(root_.size() + 1);
}

// A folder that cannot be opened gives no names. Only files get an id; anything that is neither a
// folder nor a link counts as a file.
PowerLoss::Names PowerLoss::ReadNames(const std::string& folder) {
    const std::string full = folder == "." ? root_ : root_ + "/" + folder;
    Names names;
    DIR* dir = opendir(full.c_str());
    if (!dir) return names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = full + "/" + name;
        struct stat st {};
        // Not stat: a link must be recorded as a link, even if its target is gone.
        if (lstat(path.c_str(), &st) != 0) continue;
        Entry entry{S_ISDIR(st.st_mode) ? 'd' : S_ISLNK(st.st_mode) ? 'l' : 'f', 0, {}};
        if (entry.kind == 'f') entry.id = IdOf(st.st_ino);
        if (entry.kind == 'l') entry.link = std::filesystem::read_symlink(path).string();
        names[name] = entry;
    }
    closedir(dir);
    return names;
}

// Replaces the whole record of the folder, so creations, renames and removals in it reach the disk
// together.
void PowerLoss::FlushNames(const std::string& folder) { folders_[folder] = ReadNames(folder); }

void PowerLoss::FlushData(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    // Opened again through /proc, the file can be read from its start even if fd is write-only or
    // its name has changed, and the offset of fd does not move.
    data_[IdOf(st.st_ino)] = ReadAll("/proc/self/fd/" + std::to_string(fd));
}

void PowerLoss::FlushAll() {
    FlushNames(".");
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
        const std::string path = e.path().string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) FlushNames(path.substr(root_.size() + 1));
        else if (S_ISREG(st.st_mode)) data_[IdOf(st.st_ino)] = ReadAll(path);
    }
}

// Must run before Restore deletes anything: ids hang on inode numbers, which the rebuilt files do
// not share.
void PowerLoss::Capture() {
    nowNames_["."] = ReadNames(".");
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
        const std::string path = e.path().string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) nowNames_[path.substr(root_.size() + 1)] = ReadNames(path.substr(root_.size() + 1));
        else if (S_ISREG(st.st_mode)) now_[IdOf(st.st_ino)] = ReadAll(path);
    }
    // Ids of files that still had a name. One missing here was removed or replaced, and its space
    // may have been used again.
    for (const auto& [folder, names] : nowNames_)
        for (const auto& [name, entry] : names)
            if (entry.kind == 'f') named_.insert(entry.id);
    captured_ = true;
}

// Names the change that Kept decides on. Both halves of a rename within a folder get the same key,
// so they are kept or lost together. If tmp was file 7 and src.tpl file 3, and src.tpl is now file
// 7, then both names give "move 7": the disk shows either the old pair or the new src.tpl alone.
std::string PowerLoss::ChangeOf(const std::string& folder, const std::string& name, const Names& flushed,
                                const Names& now) const {
    // True if the file has a name in one picture that the other lacks or gives to something else.
    const auto movedFile = [](const Names& in, const Names& from, int id) {
        for (const auto& [n, e] : in)
            if (e.kind == 'f' && e.id == id && !(from.count(n) && from.at(n) == e)) return true;
        return false;
    };
    const auto was = flushed.find(name);
    if (was != flushed.end() && was->second.kind == 'f' && movedFile(now, flushed, was->second.id))
        return "move " + std::to_string(was->second.id);
    const auto is = now.find(name);
    if (is != now.end() && is->second.kind == 'f' && movedFile(flushed, now, is->second.id))
        return "move " + std::to_string(is->second.id);
    return "name " + folder + "/" + name;
}

// State 0 loses every unflushed change and state 1 keeps every one; from 2 on, a hash chooses. The
// same key gets the same answer throughout a Restore, which ChangeOf needs for its pairs.
bool PowerLoss::Kept(int state, const std::string& what) const {
    if (state < 2) return state == 1;
    // A different, fixed part for each state and each cut.
    std::uint64_t h = std::hash<std::string>{}(what) ^ (std::uint64_t(state) * 0x9E3779B97F4A7C15ULL) ^
                      (std::uint64_t(calls_) << 32);
    h ^= h >> 31, h *= 0xBF58476D1CE4E5B9ULL, h ^= h >> 29;
    return (h >> 17) & 1;
}

// Deletes everything under the root before rebuilding it, so the root must hold nothing but the
// test's own files.
void PowerLoss::Restore(int state) {
    if (!captured_) Capture();
    for (const auto& e : std::filesystem::directory_iterator(root_)) std::filesystem::remove_all(e.path());
    std::map<std::string, Names> folders = folders_;
    // A folder never flushed starts with no names; emplace leaves the record of a flushed one
    // alone.
    for (const auto& [folder, names] : nowNames_) folders.emplace(folder, Names{});
    // Folders in order of their paths: a parent before what it holds.
    for (const auto& [folder, flushed] : folders) {
        const std::string full = folder == "." ? root_ : root_ + "/" + folder;
        std::filesystem::create_directories(full);
        const auto current = nowNames_.find(folder);
        // A folder gone by the capture has no newer picture, and so counts as unchanged.
        const Names& now = current == nowNames_.end() ? flushed : current->second;
        Names names = flushed;
        // New names and names that now stand for something else; those that have disappeared
        // follow in the next loop.
        for (const auto& [name, entry] : now)
            if (!flushed.count(name) || !(flushed.at(name) == entry))
                if (Kept(state, ChangeOf(folder, name, flushed, now))) names[name] = entry;
        for (const auto& [name, entry] : flushed)
            if (!now.count(name) && Kept(state, ChangeOf(folder, name, flushed, now))) names.erase(name);
        for (const auto& [name, entry] : names) {
            const std::string path = full + "/" + name;
            if (entry.kind == 'd') {
                std::filesystem::create_directories(path);
            } else if (entry.kind == 'l') {
                std::filesystem::create_symlink(entry.link, path);
            } else {
                // Never flushed: empty, unless the disk kept what was written.
                const auto disk = data_.find(entry.id);
                // Names and data are decided apart: a name may survive while its bytes do not,
                // which gives an empty file or the last flushed contents.
                std::string bytes = disk == data_.end() ? std::string() : disk->second;
                const auto written = now_.find(entry.id);
                if (written != now_.end() && written->second != bytes &&
                    Kept(state, "data " + std::to_string(entry.id)))
                    bytes = written->second;
                // The name came back but its file had been removed, so part of its space may be
                // lost: 1000 bytes come back as 500.
                if (fuse_ && !named_.count(entry.id) && Kept(state, "free " + std::to_string(entry.id)))
                    bytes.resize(bytes.size() / 2);
                // Two names of one file come back as two files with equal bytes, since the choices
                // go by id.
                std::ofstream(path, std::ios::binary) << bytes;
            }
        }
    }
}

// A handle with no recorded path gives "?", which Relative normally cannot resolve, so a later
// FlushFolder records nothing for it.
std::string PowerLoss::PathIn(engine::Handle folder, const std::string& name) const {
    const auto it = paths_.find(folder);
    return (it == paths_.end() ? std::string("?") : it->second) + "/" + name;
}

// The system may reuse the inode number of a removed file. Without a fresh id, the new file would
// inherit the flushed bytes of the old one.
void PowerLoss::NewFile(engine::Handle file) {
    struct stat st {};
    if (::fstat(static_cast<int>(file), &st) == 0 && S_ISREG(st.st_mode)) ids_[st.st_ino] = nextId_++;
}

Status PowerLoss::OpenFolder(const std::string& path, engine::Handle& folder) {
    const Serial lock(mutex_);
    if (Down()) return Off();
    Status s = inner_.OpenFolder(path, folder);
    // Kept for FlushFolder, which gets only a handle and must find the folder's names.
    if (s.ok()) paths_[folder] = path;
    return s;
}

Status PowerLoss::Open(engine::Handle folder, const std::string& name, engine::Access access, engine::Handle& file) {
    const Serial lock(mutex_);
    if (Down()) return Off();
    Status s = inner_.Open(folder, name, access, file);
    if (!s.ok()) return s;
    paths_[file] = PathIn(folder, name);
    // Only a file made here gets a new id; an existing one must keep the id its flushed data is
    // stored under.
    if (access == engine::Access::CreateNew) NewFile(file);
    return s;
}

Status PowerLoss::CreateTemporary(engine::Handle folder, engine::Temporary& temp) {
    const Serial lock(mutex_);
    if (Down()) return Off();
    Status s = inner_.CreateTemporary(folder, temp);
    if (!s.ok()) return s;
    paths_[temp.file] = PathIn(folder, temp.hidden);
    NewFile(temp.file);
    return s;
}

Status PowerLoss::Publish(engine::Handle folder, engine::Temporary& temp, const std::string& name) {
    const Serial lock(mutex_);
    if (Down()) return Off();
    engine::Facts facts;
    bool exists = false;
    if (fuse_ && inner_.Look(folder, name, facts, exists).ok() && exists) {
        // In steps: the old name goes first.
        if (Status s = inner_.Remove(folder, name); !s.ok()) return s;
        // A second point for the cut: the old name is gone and the new one not yet there.
        // Replacing a name this way therefore counts as two calls.
        if (Down()) return Off();
    }
    Status s = inner_.Publish(folder, temp, name);
    if (s.ok()) paths_[temp.file] = PathIn(folder, name);
    return s;
}

// Once the power is off the temporary stays in the tree, as a real cut would leave it.
void PowerLoss::Discard(engine::Handle folder, engine::Temporary& temp) {
    const Serial lock(mutex_);
    if (!Down()) inner_.Discard(folder, temp);
}

bool PowerLoss::RenamesInSteps(engine::Handle) { return fuse_; }

Status PowerLoss::SetNewFileMode(engine::Handle file) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.SetNewFileMode(file);
}

Status PowerLoss::List(engine::Handle folder, std::vector<std::string>& names) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.List(folder, names);
}

// Like Rename and Remove, changes only the real tree. Until the folder is flushed, Restore may
// undo it.
Status PowerLoss::MoveAside(engine::Handle folder, const std::string& name, std::string& hidden) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.MoveAside(folder, name, hidden);
}

Status PowerLoss::Rename(engine::Handle folder, const std::string& from, const std::string& to) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.Rename(folder, from, to);
}

Status PowerLoss::Close(engine::Handle file) {
    const Serial lock(mutex_);
    // Handle numbers are reused, so a stale path must not pass to the next file opened.
    paths_.erase(file);
    // The descriptor is closed even without power, or the test process would run out of them over
    // many cuts.
    if (Down()) {
        ::close(static_cast<int>(file));
        return Off();
    }
    return inner_.Close(file);
}

// Makes the bytes last but not the name: a new file can still vanish until its folder is flushed.
Status PowerLoss::Flush(engine::Handle file) {
    const Serial lock(mutex_);
    if (Down()) return Off();
    Status s = inner_.Flush(file);
    if (s.ok()) FlushData(static_cast<int>(file));
    return s;
}

// Makes the names last but not the bytes of the files behind them. A folder outside the root is
// passed on and not recorded.
Status PowerLoss::FlushFolder(engine::Handle folder, engine::Handle inIt) {
    const Serial lock(mutex_);
    if (Down()) return Off();
    Status s = inner_.FlushFolder(folder, inIt);
    if (!s.ok()) return s;
    const std::string relative = Relative(paths_[folder]);
    if (!relative.empty()) FlushNames(relative);
    return s;
}

Status PowerLoss::CanFlushVolume(engine::Handle file, bool& can) {
    const Serial lock(mutex_);
    if (Down()) return Off();
    Status s = inner_.CanFlushVolume(file, can);
    // Overrides the real answer, so that the caller has to flush files and folders one by one.
    if (fuse_) can = false;
    return s;
}

Status PowerLoss::FlushVolume(engine::Handle file) {
    const Serial lock(mutex_);
    if (Down()) return Off();
    Status s = inner_.FlushVolume(file);
    // With fuse_ set, even a successful flush of the volume counts for nothing here.
    if (s.ok() && !fuse_) FlushAll();
    return s;
}

// The rest only count, and stop with the power.
Status PowerLoss::Look(engine::Handle folder, const std::string& name, engine::Facts& facts, bool& exists) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.Look(folder, name, facts, exists);
}
Status PowerLoss::ReadLink(engine::Handle folder, const std::string& name, std::string& target) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.ReadLink(folder, name, target);
}
Status PowerLoss::OpenFolderIn(engine::Handle from, const std::string& path, engine::Handle& folder) {
    const Serial lock(mutex_);
    if (Down()) return Off();
    Status s = inner_.OpenFolderIn(from, path, folder);
    // The path may hold links or "..": Relative resolves them when the folder is flushed.
    if (s.ok()) paths_[folder] = engine::IsAbsolutePath(path) ? path : PathIn(from, path);
    return s;
}

Status PowerLoss::MayWrite(engine::Handle folder, const std::string& name) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.MayWrite(folder, name);
}

Status PowerLoss::NameFits(engine::Handle folder, const std::string& name, bool& fits) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.NameFits(folder, name, fits);
}
Status PowerLoss::FreeSpace(engine::Handle folder, engine::Space& space) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.FreeSpace(folder, space);
}
Status PowerLoss::Remove(engine::Handle folder, const std::string& name) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.Remove(folder, name);
}
Status PowerLoss::Measure(engine::Handle file, engine::Facts& facts) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.Measure(file, facts);
}
Status PowerLoss::MeasureNew(engine::Handle file, std::uint64_t volume, engine::Facts& facts) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.MeasureNew(file, volume, facts);
}
Status PowerLoss::Read(engine::Handle file, std::span<std::uint8_t> into, std::size_t& got) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.Read(file, into, got);
}
// The cut falls between calls, so a refused write leaves no bytes at all. Earlier unflushed writes
// to a file are kept or lost as a whole, through its "data" key.
Status PowerLoss::Write(engine::Handle file, std::span<const engine::ByteSpan> parts) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.Write(file, parts);
}
Status PowerLoss::CopyRange(engine::Handle from, engine::Handle to, std::uint64_t count,
                            std::span<std::uint8_t> buffer, std::uint64_t& copied, bool& writing) {
    const Serial lock(mutex_);
    // Set before the power is checked, so the caller finds a definite value, matching the write
    // error, when the inner call is never made.
    writing = true;
    return Down() ? Off() : inner_.CopyRange(from, to, count, buffer, copied, writing);
}
Status PowerLoss::WriteAt(engine::Handle file, std::uint64_t at, std::span<const engine::ByteSpan> parts) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.WriteAt(file, at, parts);
}
Status PowerLoss::CopyRangeAt(engine::Handle from, engine::Handle to, std::uint64_t toAt, std::uint64_t count,
                              std::span<std::uint8_t> buffer, std::uint64_t& copied, bool& writing) {
    const Serial lock(mutex_);
    writing = true;
    return Down() ? Off() : inner_.CopyRangeAt(from, to, toAt, count, buffer, copied, writing);
}
Status PowerLoss::Truncate(engine::Handle file, std::uint64_t length) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.Truncate(file, length);
}
Status PowerLoss::KeepAttributes(engine::Handle file, const engine::Facts& old) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.KeepAttributes(file, old);
}
Status PowerLoss::Lock(engine::Handle file, bool exclusive, bool wait) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.Lock(file, exclusive, wait);
}
// Starting write-back promises nothing, so data_ is left alone; only Flush or FlushVolume makes
// bytes count as stored.
Status PowerLoss::StartWriteBack(engine::Handle file, std::uint64_t offset, std::uint64_t count) {
    const Serial lock(mutex_);
    return Down() ? Off() : inner_.StartWriteBack(file, offset, count);
}

}  // namespace reliability
