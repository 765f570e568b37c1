#include "faulty_access.h"

#include <fcntl.h>
#include <sys/uio.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <iterator>
#include <vector>

namespace reliability {

const char* Name(Op op) {
    static const char* const names[] = {"open",   "close",     "read",   "writev",   "pipe", "splice", "sync_file_range",
                                        "fsync",  "syncfs",    "ftruncate", "fcntl", "fstat",
                                        "fstatfs", "stat",     "lstat",  "readlink", "fchmod",
                                        "fchown", "access",    "linkat", "rename",   "unlink"};
    static_assert(std::size(names) == static_cast<std::size_t>(Op::Count));
    return names[static_cast<int>(op)];
}

FaultyAccess::FaultyAccess(Op op, int nth, int error, Mode mode) : op_(op), nth_(nth), error_(error), mode_(mode) {}

bool FaultyAccess::Hit(Op op, const std::string& path, bool writing, int flags) {
    sequence_.push_back(op);
    if (++total_ == nth_ && mode_ == Mode::Kill) raise(SIGKILL);
    const int n = ++calls_[static_cast<int>(op)];
    if (op == actionOp_ && n == actionNth_ && action_) action_();
    if (mode_ == Mode::Kill) return false;
    if (op != op_ || n != nth_) return false;
    injected_ = true;
    failedPath_ = path;
    failedWhileWriting_ = writing;
    failedFlags_ = flags;
    return true;
}

void FaultyAccess::Before(Op op, int nth, std::function<void()> action) {
    actionOp_ = op;
    actionNth_ = nth;
    action_ = std::move(action);
}

int FaultyAccess::Refuse() const {
    errno = error_;
    return -1;
}

const FaultyAccess::OpenFile& FaultyAccess::Of(int fd) const {
    static const OpenFile unknown{"?", false};
    const auto it = files_.find(fd);
    return it == files_.end() ? unknown : it->second;
}

std::vector<std::string> FaultyAccess::openFiles() const {
    std::vector<std::string> paths;
    for (const auto& [fd, file] : files_) paths.push_back(file.path);
    return paths;
}

int FaultyAccess::Open(const char* path, int flags, mode_t mode) {
    const std::lock_guard lock(mutex_);
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (Hit(Op::Open, path, writing, flags)) {
        errno = error_;
        return -1;
    }
    if (injected_) ++opensAfterFailure_;
    const int fd = FileAccess::Open(path, flags, mode);
    if (fd >= 0) {
        files_[fd] = OpenFile{path, writing, false, flags};
        mostOpen_ = std::max(mostOpen_, files_.size());
        if (writing) openedForWriting_.push_back(path);
    }
    return fd;
}

int FaultyAccess::Close(int fd) {
    const std::lock_guard lock(mutex_);
    const OpenFile file = Of(fd);
    files_.erase(fd);
    if (fd == brokenFd_) brokenFd_ = -1;
    const bool fail = Hit(Op::Close, file.path, file.writing && !file.flushed, file.flags);
    // Linux releases the descriptor even when close reports an error.
    const int rc = FileAccess::Close(fd);
    if (fail) {
        errno = error_;
        return -1;
    }
    return rc;
}

ssize_t FaultyAccess::Read(int fd, void* buf, size_t count) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Read, fd, false)) {
        errno = error_;
        return -1;
    }
    return FileAccess::Read(fd, buf, count);
}

ssize_t FaultyAccess::Writev(int fd, const iovec* iov, int count) {
    const std::lock_guard lock(mutex_);
    if (fd == brokenFd_) {
        errno = error_;
        return -1;
    }
    if (!Hit(Op::Writev, fd, true)) return FileAccess::Writev(fd, iov, count);
    if (mode_ == Mode::Error) {
        errno = error_;
        return -1;
    }
    // Part of the bytes reach the file, as when a disk fills up in the middle of a write.
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) total += iov[i].iov_len;
    std::size_t want = total / 2;
    brokenFd_ = fd;
    if (want == 0) {
        errno = error_;
        return -1;
    }
    std::vector<iovec> part;
    for (int i = 0; i < count && want > 0; ++i) {
        const std::size_t len = iov[i].iov_len < want ? iov[i].iov_len : want;
        part.push_back({iov[i].iov_base, len});
        want -= len;
    }
    return FileAccess::Writev(fd, part.data(), static_cast<int>(part.size()));
}

int FaultyAccess::Pipe(int fds[2]) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Pipe, "pipe", false)) return Refuse();
    const int rc = FileAccess::Pipe(fds);
    if (rc == 0) {
        files_[fds[0]] = OpenFile{"pipe", false, false, O_RDONLY};
        files_[fds[1]] = OpenFile{"pipe", false, false, O_WRONLY};
        mostOpen_ = std::max(mostOpen_, files_.size());
    }
    return rc;
}

ssize_t FaultyAccess::Splice(int from, int to, size_t count) {
    const std::lock_guard lock(mutex_);
    // Into the pipe it reads the source; out of it, it writes the output.
    const bool writing = Of(to).writing;
    if (Hit(Op::Splice, writing ? to : from, writing)) return Refuse();
    return FileAccess::Splice(from, to, count);
}

int FaultyAccess::Fsync(int fd) {
    const std::lock_guard lock(mutex_);
    // A flush is a write, of data or of a folder's names.
    if (Hit(Op::Fsync, fd, true)) {
        errno = error_;
        return -1;
    }
    const int rc = FileAccess::Fsync(fd);
    if (rc == 0 && files_.count(fd)) files_[fd].flushed = true;
    return rc;
}

int FaultyAccess::Syncfs(int fd) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Syncfs, fd, true)) return Refuse();
    return FileAccess::Syncfs(fd);
}

int FaultyAccess::Fstatfs(int fd, struct statfs* st) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Fstatfs, fd, Of(fd).writing)) return Refuse();
    return FileAccess::Fstatfs(fd, st);
}

int FaultyAccess::Ftruncate(int fd, off_t length) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Ftruncate, fd, true)) {
        errno = error_;
        return -1;
    }
    return FileAccess::Ftruncate(fd, length);
}

int FaultyAccess::Fstat(int fd, struct stat* st) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Fstat, fd, Of(fd).writing)) {
        errno = error_;
        return -1;
    }
    return FileAccess::Fstat(fd, st);
}

int FaultyAccess::Stat(const char* path, struct stat* st) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Stat, path, false)) {
        errno = error_;
        return -1;
    }
    return FileAccess::Stat(path, st);
}

int FaultyAccess::Lstat(const char* path, struct stat* st) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Lstat, path, false)) {
        errno = error_;
        return -1;
    }
    return FileAccess::Lstat(path, st);
}

ssize_t FaultyAccess::Readlink(const char* path, char* buf, size_t size) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Readlink, path, false)) {
        errno = error_;
        return -1;
    }
    return FileAccess::Readlink(path, buf, size);
}

int FaultyAccess::Fchmod(int fd, mode_t mode) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Fchmod, fd, true)) {
        errno = error_;
        return -1;
    }
    return FileAccess::Fchmod(fd, mode);
}

int FaultyAccess::Fchown(int fd, uid_t owner, gid_t group) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Fchown, fd, true)) {
        errno = error_;
        return -1;
    }
    return FileAccess::Fchown(fd, owner, group);
}

int FaultyAccess::AccessToWrite(const char* path) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::AccessToWrite, path, false)) {
        errno = error_;
        return -1;
    }
    return FileAccess::AccessToWrite(path);
}

int FaultyAccess::Rename(const char* from, const char* to) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Rename, to, true)) {
        errno = error_;
        return -1;
    }
    return FileAccess::Rename(from, to);
}

int FaultyAccess::SyncFileRange(int fd, off_t offset, off_t count) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::SyncFileRange, fd, true)) return Refuse();
    return FileAccess::SyncFileRange(fd, offset, count);
}

int FaultyAccess::Fcntl(int fd, int cmd, int arg) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Fcntl, fd, Of(fd).writing)) return Refuse();
    return FileAccess::Fcntl(fd, cmd, arg);
}

int FaultyAccess::LinkOpenFile(int fd, const char* to) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::LinkOpenFile, to, true)) return Refuse();
    return FileAccess::LinkOpenFile(fd, to);
}

int FaultyAccess::Unlink(const char* path) {
    const std::lock_guard lock(mutex_);
    if (Hit(Op::Unlink, path, true)) return Refuse();
    return FileAccess::Unlink(path);
}

Installed::Installed(engine::FileAccess& access) { engine::SetFileAccess(&access); }
Installed::~Installed() { engine::SetFileAccess(nullptr); }

}  // namespace reliability
