// Every system call the engine makes on files goes through FileAccess, so
// tests can make any single one of them fail. Calls follow the POSIX
// convention: -1 (or a short count) with errno set. The write-back worker
// calls SyncFileRange and Close from a thread of its own, at the same time as
// the caller's thread makes its calls: an access that keeps state locks it.
#pragma once

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/uio.h>

namespace engine {

class FileAccess {
public:
    virtual ~FileAccess() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual int Close(int fd);
    virtual ssize_t Read(int fd, void* buf, size_t count);
    virtual ssize_t Writev(int fd, const iovec* iov, int count);
    virtual int Pipe(int fds[2]);  // close-on-exec, blocking
    // Moves up to count bytes from the position of from to that of to; one of them is a pipe.
    virtual ssize_t Splice(int from, int to, size_t count);
    virtual int SyncFileRange(int fd, off_t offset, off_t count);  // starts write-back only
    virtual int Fsync(int fd);
    virtual int Syncfs(int fd);  // flushes the whole file system fd is on
    virtual int Ftruncate(int fd, off_t length);
    virtual int Fcntl(int fd, int cmd, int arg);
    virtual int Fstat(int fd, struct stat* st);
    virtual int Fstatfs(int fd, struct statfs* st);
    virtual int Stat(const char* path, struct stat* st);
    virtual int Lstat(const char* path, struct stat* st);
    virtual ssize_t Readlink(const char* path, char* buf, size_t size);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t owner, gid_t group);
    virtual int AccessToWrite(const char* path);  // may this process write to path?
    virtual int LinkOpenFile(int fd, const char* to);  // gives an unnamed file a name
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
};

// The access the engine uses now: the system's unless a test installed another.
FileAccess& Files();

// Installs access for all later engine calls; nullptr restores the system's.
void SetFileAccess(FileAccess* access);

}  // namespace engine
