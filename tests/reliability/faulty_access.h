// The tests' one file-access seam: fails (or dies at) one chosen call and
// keeps count of the rest.
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "file_access.h"

namespace reliability {

enum class Op {
    Open, Close, Read, Writev, Pipe, Splice, SyncFileRange, Fsync, Syncfs, Ftruncate, Fcntl, Fstat, Fstatfs, Stat, Lstat,
    Readlink, Fchmod, Fchown, AccessToWrite, LinkOpenFile, Rename, Unlink, Count
};

const char* Name(Op op);

// How the chosen call fails.
enum class Mode {
    Error,       // returns -1 with the chosen errno and does nothing
    ShortWrite,  // Writev only: writes part of the bytes, then every later write on that file fails
    Kill,        // the process dies by SIGKILL at the nth call of any kind (op is ignored)
};

class FaultyAccess : public engine::FileAccess {
public:
    // Fails the nth call (counting from 1) of op with error; nth 0 fails nothing.
    FaultyAccess(Op op, int nth, int error, Mode mode = Mode::Error);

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

    // Runs action just before the nth call of op (counting from 1), as when
    // another program changes a file at that moment.
    void Before(Op op, int nth, std::function<void()> action);

    bool injected() const { return injected_; }
    const std::vector<Op>& sequence() const { return sequence_; }  // every call, in order
    int calls(Op op) const { return calls_[static_cast<int>(op)]; }
    // The file the failed call was about, and whether it was open for writing
    // (for a close: with data not yet flushed).
    const std::string& failedPath() const { return failedPath_; }
    bool failedWhileWriting() const { return failedWhileWriting_; }
    int failedFlags() const { return failedFlags_; }  // the open flags of the file the failed call was about
    // Files opened for writing, in order, and how many opens came after the failure.
    const std::vector<std::string>& openedForWriting() const { return openedForWriting_; }
    int opensAfterFailure() const { return opensAfterFailure_; }
    // The most descriptors that were open at once.
    std::size_t mostOpen() const { return mostOpen_; }
    // Paths of the descriptors opened through the seam and not yet closed.
    std::vector<std::string> openFiles() const;

private:
    struct OpenFile {
        std::string path;
        bool writing = false;
        bool flushed = false;  // nothing written since a successful fsync
        int flags = 0;
    };
    // Counts a call of op on path and says whether it is the one to fail.
    bool Hit(Op op, const std::string& path, bool writing, int flags = 0);
    bool Hit(Op op, int fd, bool writing) { return Hit(op, Of(fd).path, writing, Of(fd).flags); }
    int Refuse() const;  // -1 with the chosen errno
    const OpenFile& Of(int fd) const;

    Op op_;
    int nth_;
    int error_;
    Mode mode_;
    bool injected_ = false;
    std::string failedPath_;
    bool failedWhileWriting_ = false;
    int failedFlags_ = 0;
    int brokenFd_ = -1;  // a file whose writes keep failing after a short write
    std::array<int, static_cast<int>(Op::Count)> calls_{};
    int total_ = 0;
    std::size_t mostOpen_ = 0;
    std::vector<Op> sequence_;
    Op actionOp_ = Op::Count;
    int actionNth_ = 0;
    std::function<void()> action_;
    std::map<int, OpenFile> files_;
    std::vector<std::string> openedForWriting_;
    int opensAfterFailure_ = 0;
    std::recursive_mutex mutex_;  // the engine's write-back thread calls too
};

// Installs access for the lifetime of the guard.
class Installed {
public:
    explicit Installed(engine::FileAccess& access);
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

}  // namespace reliability
