/*
 * Passes each call straight to the system and leaves errno as the call set it; retries are up to
 * the callers. They reach the object through Files(), which SetFileAccess can point at a
 * replacement.
 */
#include "file_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace engine {

int FileAccess::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileAccess::Close(int fd) { return ::close(fd); }
ssize_t FileAccess::Read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t FileAccess::Writev(int fd, const iovec* iov, int count) { return ::writev(fd, iov, count); }
// O_CLOEXEC is set as the pipe is made, leaving no moment when another thread's fork and exec
// could inherit it.
int FileAccess::Pipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC); }
ssize_t FileAccess::Splice(int from, int to, size_t count) {
    // Null offsets make splice use and advance each descriptor's own position.
    return ::splice(from, nullptr, to, nullptr, count, SPLICE_F_MOVE);
}
int FileAccess::SyncFileRange(int fd, off_t offset, off_t count) {
    // A count of 0 reaches to the end of the file, so offset 0 with count 0 covers it whole.
    return ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}
int FileAccess::Fsync(int fd) { return ::fsync(fd); }
int FileAccess::Syncfs(int fd) { return ::syncfs(fd); }
int FileAccess::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileAccess::Fcntl(int fd, int cmd, int arg) { return ::fcntl(fd, cmd, arg); }
int FileAccess::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileAccess::Fstatfs(int fd, struct statfs* st) { return ::fstatfs(fd, st); }
int FileAccess::Stat(const char* path, struct stat* st) { return ::stat(path, st); }
int FileAccess::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
// The result is a length: readlink adds no terminating zero and cuts a longer target at size.
ssize_t FileAccess::Readlink(const char* path, char* buf, size_t size) { return ::readlink(path, buf, size); }
int FileAccess::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileAccess::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
// AT_EACCESS checks the effective ids, as a real open would; the default is the real ids.
int FileAccess::AccessToWrite(const char* path) { return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS); }
int FileAccess::LinkOpenFile(int fd, const char* to) {
    // Through /proc no privilege is needed, unlike AT_EMPTY_PATH.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a symbolic link, so it must be followed to link the open file.
    // Unlike Rename, this fails if the name to exists.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}
int FileAccess::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileAccess::Unlink(const char* path) { return ::unlink(path); }

namespace {
FileAccess g_system;
FileAccess* g_current = &g_system;
}  // namespace

FileAccess& Files() { return *g_current; }

// The access is not owned: it must outlive its use here.
void SetFileAccess(FileAccess* access) { g_current = access ? access : &g_system; }

}  // namespace engine
