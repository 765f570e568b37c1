// A file-access seam that knows what the disk holds: each file's bytes at its
// last flush and each folder's names at its last flush (or at the start). A
// power cut at the nth call stops that call and every later one; Restore()
// then puts the disk's state in place of the folder: a file not flushed since
// it was made is empty, one never flushed again keeps its old bytes, and
// names made or removed since the folder's last flush are undone, but for the
// name of a file flushed under it.
#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>

#include "file_access.h"

namespace reliability {

class PowerLoss : public engine::FileAccess {
public:
    // Models the files under root (an absolute path); the cut comes at call
    // cutAt (from 1; 0 for never). With fuse, the files lie on a FUSE file
    // system: fstatfs says so, and syncfs reaches nothing.
    PowerLoss(std::string root, int cutAt, bool fuse = false);

    bool cut() const { return cut_; }
    // Puts what the disk holds in place of root's tree; call after the
    // operation (without a cut: as if the power went right after it).
    void Restore();

    int Open(const char* path, int flags, mode_t mode) override;
    int Close(int fd) override;
    ssize_t Read(int fd, void* buf, size_t count) override;
    ssize_t Writev(int fd, const iovec* iov, int count) override;
    int Pipe(int fds[2]) override;
    ssize_t Splice(int from, int to, size_t count) override;
    int SyncFileRange(int fd, off_t offset, off_t count) override;
    int Fsync(int fd) override;
    int Syncfs(int fd) override;
    int Ftruncate(int fd, off_t length) override;
    int Fcntl(int fd, int cmd, int arg) override;
    int Fstat(int fd, struct stat* st) override;
    int Fstatfs(int fd, struct statfs* st) override;
    int Stat(const char* path, struct stat* st) override;
    int Lstat(const char* path, struct stat* st) override;
    ssize_t Readlink(const char* path, char* buf, size_t size) override;
    int Fchmod(int fd, mode_t mode) override;
    int Fchown(int fd, uid_t owner, gid_t group) override;
    int AccessToWrite(const char* path) override;
    int LinkOpenFile(int fd, const char* to) override;
    int Rename(const char* from, const char* to) override;
    int Unlink(const char* path) override;

private:
    struct Entry {
        char kind;     // 'f' file, 'l' symbolic link, 'd' folder
        int id = 0;    // of a file: which file, across reuse of inode numbers
        std::string link;
    };
    using Names = std::map<std::string, Entry>;

    bool Down();  // counts a call; true once the power is off
    int IdOf(ino_t ino);
    void FlushNames(const std::string& folder);  // relative to root
    void FlushData(int fd);
    void FlushAll();
    std::string Relative(const std::string& path) const;  // "" outside root

    std::string root_;
    int cutAt_;
    bool fuse_;
    int calls_ = 0;
    bool cut_ = false;
    int nextId_ = 1;
    std::map<ino_t, int> ids_;                 // the file each inode number now holds
    std::map<int, std::string> data_;          // what the disk holds of each file
    std::map<std::string, Names> folders_;     // what the disk holds of each folder's names
    std::map<int, std::string> paths_;         // open descriptors
    // The engine's write-back thread calls too.
    using Lock = std::lock_guard<std::recursive_mutex>;
    std::recursive_mutex mutex_;
};

}  // namespace reliability
