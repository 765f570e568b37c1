#include "system/posix/calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace engine::posix {

int Calls::Openat(int dir, const char* path, int flags, mode_t mode) { return ::openat(dir, path, flags, mode); }
int Calls::Close(int fd) { return ::close(fd); }
ssize_t Calls::Read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t Calls::Writev(int fd, const iovec* iov, int count, off_t at) {
    return at < 0 ? ::writev(fd, iov, count) : ::pwritev(fd, iov, count, at);
}
int Calls::Pipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC); }
ssize_t Calls::Splice(int from, int to, off_t at, size_t count) {
    loff_t offset = at;
    return ::splice(from, nullptr, to, at < 0 ? nullptr : &offset, count, SPLICE_F_MOVE);
}
int Calls::SyncFileRange(int fd, off_t offset, off_t count) {
    return ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}
int Calls::Fsync(int fd) { return ::fsync(fd); }
int Calls::Syncfs(int fd) { return ::syncfs(fd); }
int Calls::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int Calls::Fcntl(int fd, int cmd, int arg) { return ::fcntl(fd, cmd, arg); }
int Calls::Flock(int fd, int operation) { return ::flock(fd, operation); }
int Calls::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int Calls::Fstatfs(int fd, struct statfs* st) { return ::fstatfs(fd, st); }
int Calls::Fstatat(int dir, const char* path, struct stat* st, int flags) { return ::fstatat(dir, path, st, flags); }
ssize_t Calls::Readlinkat(int dir, const char* path, char* buf, size_t size) {
    return ::readlinkat(dir, path, buf, size);
}
int Calls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int Calls::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int Calls::AccessToWrite(int dir, const char* path) { return ::faccessat(dir, path, W_OK, AT_EACCESS); }
int Calls::LinkOpenFile(int fd, int dir, const char* to) {
    // Through /proc no privilege is needed, unlike AT_EMPTY_PATH.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dir, to, AT_SYMLINK_FOLLOW);
}
int Calls::Renameat(int fromDir, const char* from, int toDir, const char* to) {
    return ::renameat(fromDir, from, toDir, to);
}
int Calls::Unlinkat(int dir, const char* path) { return ::unlinkat(dir, path, 0); }

namespace {
Calls g_system;
Calls* g_current = &g_system;
}  // namespace

Calls& Os() { return *g_current; }

void SetCalls(Calls* calls) { g_current = calls ? calls : &g_system; }

}  // namespace engine::posix
