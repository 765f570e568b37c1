#include "power_loss.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace reliability {
namespace {

constexpr long kFuseMagic = 0x65735546;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

PowerLoss::PowerLoss(std::string root, int cutAt, bool fuse) : root_(std::move(root)), cutAt_(cutAt), fuse_(fuse) {
    // Everything there before the operation is on the disk.
    FlushAll();
}

bool PowerLoss::Down() {
    if (cut_) return true;
    if (++calls_ == cutAt_) cut_ = true;
    if (cut_) errno = EIO;
    return cut_;
}

int PowerLoss::IdOf(ino_t ino) {
    auto [it, fresh] = ids_.emplace(ino, 0);
    if (fresh) it->second = nextId_++;
    return it->second;
}

std::string PowerLoss::Relative(const std::string& path) const {
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real)) return {};
    const std::string full = real;
    if (full == root_) return ".";
    if (full.compare(0, root_.size() + 1, root_ + "/") != 0) return {};
    return full.substr(root_.size() + 1);
}

void PowerLoss::FlushNames(const std::string& folder) {
    const std::string full = folder == "." ? root_ : root_ + "/" + folder;
    Names names;
    DIR* dir = opendir(full.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = full + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        Entry entry{S_ISDIR(st.st_mode) ? 'd' : S_ISLNK(st.st_mode) ? 'l' : 'f', 0, {}};
        if (entry.kind == 'f') entry.id = IdOf(st.st_ino);
        if (entry.kind == 'l') entry.link = std::filesystem::read_symlink(path).string();
        names[name] = entry;
    }
    closedir(dir);
    folders_[folder] = std::move(names);
}

void PowerLoss::FlushData(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int id = IdOf(st.st_ino);
    data_[id] = ReadAll("/proc/self/fd/" + std::to_string(fd));
    // Its own name goes with it, if it still has the one it was opened by;
    // nothing else of the folder does.
    const std::string path = paths_[fd];
    struct stat named {};
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || ::lstat(path.c_str(), &named) != 0 || named.st_ino != st.st_ino) return;
    const std::string folder = Relative(path.substr(0, slash));
    if (!folder.empty()) folders_[folder][path.substr(slash + 1)] = Entry{'f', id, {}};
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

void PowerLoss::Restore() {
    for (const auto& e : std::filesystem::directory_iterator(root_)) std::filesystem::remove_all(e.path());
    // Folders in order of their paths: a parent before what it holds.
    for (const auto& [folder, names] : folders_) {
        const std::string full = folder == "." ? root_ : root_ + "/" + folder;
        std::filesystem::create_directories(full);
        for (const auto& [name, entry] : names) {
            const std::string path = full + "/" + name;
            if (entry.kind == 'd') {
                std::filesystem::create_directories(path);
            } else if (entry.kind == 'l') {
                std::filesystem::create_symlink(entry.link, path);
            } else {
                const auto it = data_.find(entry.id);
                std::ofstream(path, std::ios::binary) << (it == data_.end() ? std::string() : it->second);
            }
        }
    }
}

int PowerLoss::Open(const char* path, int flags, mode_t mode) {
    const Lock lock(mutex_);
    if (Down()) return -1;
    struct stat before {};
    const bool existed = (flags & O_TMPFILE) != O_TMPFILE && ::lstat(path, &before) == 0;
    const int fd = FileAccess::Open(path, flags, mode);
    if (fd < 0) return fd;
    paths_[fd] = path;
    struct stat st {};
    // A file made now is a file of its own, whatever inode number it reuses.
    if (!existed && (flags & (O_CREAT | O_TMPFILE)) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        ids_[st.st_ino] = nextId_++;
    return fd;
}

int PowerLoss::Close(int fd) {
    const Lock lock(mutex_);
    paths_.erase(fd);
    if (Down()) {
        ::close(fd);
        return -1;
    }
    return FileAccess::Close(fd);
}

int PowerLoss::Fsync(int fd) {
    const Lock lock(mutex_);
    if (Down()) return -1;
    const int rc = FileAccess::Fsync(fd);
    if (rc != 0) return rc;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return rc;
    if (S_ISDIR(st.st_mode)) {
        const std::string folder = Relative(paths_[fd]);
        if (!folder.empty()) FlushNames(folder);
    } else {
        FlushData(fd);
    }
    return rc;
}

int PowerLoss::Syncfs(int fd) {
    const Lock lock(mutex_);
    if (Down()) return -1;
    const int rc = FileAccess::Syncfs(fd);
    if (rc == 0 && !fuse_) FlushAll();
    return rc;
}

int PowerLoss::Fstatfs(int fd, struct statfs* st) {
    const Lock lock(mutex_);
    if (Down()) return -1;
    const int rc = FileAccess::Fstatfs(fd, st);
    if (rc == 0 && fuse_) st->f_type = kFuseMagic;
    return rc;
}

// The rest only count, and stop with the power.
ssize_t PowerLoss::Read(int fd, void* buf, size_t count) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Read(fd, buf, count); }
ssize_t PowerLoss::Writev(int fd, const iovec* iov, int count) {
    const Lock lock(mutex_);
    return Down() ? -1 : FileAccess::Writev(fd, iov, count);
}
int PowerLoss::Pipe(int fds[2]) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Pipe(fds); }
ssize_t PowerLoss::Splice(int from, int to, size_t count) {
    const Lock lock(mutex_);
    return Down() ? -1 : FileAccess::Splice(from, to, count);
}
int PowerLoss::SyncFileRange(int fd, off_t offset, off_t count) {
    const Lock lock(mutex_);
    return Down() ? -1 : FileAccess::SyncFileRange(fd, offset, count);
}
int PowerLoss::Ftruncate(int fd, off_t length) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Ftruncate(fd, length); }
int PowerLoss::Fcntl(int fd, int cmd, int arg) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Fcntl(fd, cmd, arg); }
int PowerLoss::Fstat(int fd, struct stat* st) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Fstat(fd, st); }
int PowerLoss::Stat(const char* path, struct stat* st) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Stat(path, st); }
int PowerLoss::Lstat(const char* path, struct stat* st) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Lstat(path, st); }
ssize_t PowerLoss::Readlink(const char* path, char* buf, size_t size) {
    const Lock lock(mutex_);
    return Down() ? -1 : FileAccess::Readlink(path, buf, size);
}
int PowerLoss::Fchmod(int fd, mode_t mode) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Fchmod(fd, mode); }
int PowerLoss::Fchown(int fd, uid_t owner, gid_t group) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Fchown(fd, owner, group); }
int PowerLoss::AccessToWrite(const char* path) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::AccessToWrite(path); }
int PowerLoss::LinkOpenFile(int fd, const char* to) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::LinkOpenFile(fd, to); }
int PowerLoss::Rename(const char* from, const char* to) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Rename(from, to); }
int PowerLoss::Unlink(const char* path) { const Lock lock(mutex_); return Down() ? -1 : FileAccess::Unlink(path); }

}  // namespace reliability
