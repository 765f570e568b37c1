// An owned file descriptor and the loops that move whole runs of bytes
// through one, retrying EINTR and short transfers.
#pragma once

#include <sys/uio.h>

#include <cstddef>

namespace engine {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; returns 0 or the errno of a failed close (lost write-back).
    int Close();

private:
    int fd_ = -1;
};

// Opens through the file-access seam, retrying EINTR; the Fd is invalid on failure.
Fd OpenFile(const char* path, int flags, unsigned mode = 0);

// Reads exactly count bytes. Returns 0, the errno of a failed read, or -1 when
// the file ended first.
int ReadExactly(int fd, void* buf, std::size_t count);

// Writes every byte of the vector. Returns 0 or the errno of the failed write.
// The iovec array is used as scratch space and left modified.
int WriteAll(int fd, iovec* iov, int count);

}  // namespace engine
