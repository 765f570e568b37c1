// An open file that knows its name, so that every failure on it says which
// file it was. Reads retry EINTR and short transfers; writes loop until every
// byte is out.
#pragma once

#include <sys/stat.h>
#include <sys/uio.h>

#include <cstddef>
#include <string>

#include <splitmerge/errors.h>

namespace engine {

class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();  // closes, ignoring the result: a writer must call Close itself

    // Opens path through the file-access seam. Never blocks on a pipe (the
    // file is opened non-blocking) and is never inherited by a child.
    [[nodiscard]] static Status Open(const std::string& path, int flags, mode_t mode, File& file);
    // Open, and NotARegularFile (or IsFolder) unless it is a regular file;
    // st is its state as opened.
    [[nodiscard]] static Status OpenRegular(const std::string& path, int flags, mode_t mode, File& file,
                                            struct stat& st);

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Failures name this instead: a temporary file's are told as the target's.
    void ReportAs(std::string name) { path_ = std::move(name); }

    [[nodiscard]] Status Stat(struct stat& st) const;
    // Stat, and NotARegularFile (or IsFolder) unless it is a regular file.
    [[nodiscard]] Status StatRegular(struct stat& st) const;
    // Up to count bytes, retrying EINTR; got is 0 at the end of the file.
    [[nodiscard]] Status ReadSome(void* buf, std::size_t count, std::size_t& got) const;
    // Exactly count bytes; a file that ends first is the fault whenShort.
    [[nodiscard]] Status ReadExactly(void* buf, std::size_t count, Fault whenShort) const;
    // Every byte of the vector; the array is scratch space and left modified.
    [[nodiscard]] Status WriteAll(iovec* iov, int count) const;
    [[nodiscard]] Status Truncate(off_t length) const;
    [[nodiscard]] Status Flush() const;
    [[nodiscard]] Status MakeBlocking() const;  // for pipes and devices written into
    [[nodiscard]] Status Close();  // a failed close may mean lost write-back

    [[nodiscard]] Status Failed(int error) const;  // this file's failure for errno error

private:
    int fd_ = -1;
    bool writing_ = false;
    std::string path_;
};

// Same device and inode: two names of one file.
inline bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace engine
