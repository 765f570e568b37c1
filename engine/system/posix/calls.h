// The system calls behind the POSIX seam, one virtual each, so that tests of
// what the seam does on systems that lack something (no /proc, no unnamed
// files, no permission bits) or when a call is interrupted can refuse any of
// them. Calls follow the POSIX convention: -1 (or a short count) with errno.
#pragma once

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/uio.h>

namespace engine::posix {

class Calls {
public:
    virtual ~Calls() = default;
    virtual int Openat(int dir, const char* path, int flags, mode_t mode);
    virtual int Close(int fd);
    virtual ssize_t Read(int fd, void* buf, size_t count);
    // At offset at, or at the file's position when at is negative (then it moves on).
    virtual ssize_t Writev(int fd, const iovec* iov, int count, off_t at);
    virtual int Pipe(int fds[2]);  // close-on-exec, blocking
    // Moves up to count bytes from the position of from to that of to, or to
    // offset at in to when at is not negative; one of them is a pipe.
    virtual ssize_t Splice(int from, int to, off_t at, size_t count);
    virtual int SyncFileRange(int fd, off_t offset, off_t count);  // starts write-back only
    virtual int Fsync(int fd);
    virtual int Syncfs(int fd);  // flushes the whole file system fd is on
    virtual int Ftruncate(int fd, off_t length);
    virtual int Fcntl(int fd, int cmd, int arg);
    virtual int Flock(int fd, int operation);
    virtual int Fstat(int fd, struct stat* st);
    virtual int Fstatfs(int fd, struct statfs* st);
    virtual int Fstatat(int dir, const char* path, struct stat* st, int flags);
    virtual ssize_t Readlinkat(int dir, const char* path, char* buf, size_t size);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t owner, gid_t group);
    virtual int AccessToWrite(int dir, const char* path);  // may this process write to path?
    virtual int LinkOpenFile(int fd, int dir, const char* to);  // gives an unnamed file a name
    virtual int Renameat(int fromDir, const char* from, int toDir, const char* to);
    virtual int Unlinkat(int dir, const char* path);
};

// The calls the seam makes now: the system's unless a test installed others.
Calls& Os();

// Installs calls for all later engine calls; nullptr restores the system's.
void SetCalls(Calls* calls);

}  // namespace engine::posix
