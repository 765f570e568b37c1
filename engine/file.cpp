/*
 * Keeps one descriptor together with its path and direction, and passes both to SystemError when a
 * call fails. Open fills the three fields; the other calls go through Files() and hand errno to
 * Failed at once, before another call can overwrite it. Transfers repeat after EINTR and short
 * counts, in pieces of at most 1 MiB. Close gives the descriptor up whatever the result, so the
 * destructor after it finds nothing to do.
 */
#include "file.h"

#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "file_access.h"
#include "system_error.h"

namespace engine {
namespace {

// Long runs go in calls of this size: one call for a whole 64 MiB run was
// slower on ext4.
constexpr std::size_t kMaxPerCall = std::size_t{1} << 20;

}  // namespace

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), writing_(other.writing_), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        (void)Close();
        fd_ = std::exchange(other.fd_, -1);
        writing_ = other.writing_;
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() { (void)Close(); }

Status File::Open(const std::string& path, int flags, mode_t mode, File& file) {
    (void)file.Close();
    file.path_ = path;
    // O_RDONLY is no bit of its own, so the access mode is masked out and compared: O_WRONLY |
    // O_CREAT counts as writing. Set before the open, so that a failed open is reported with the
    // right direction.
    file.writing_ = (flags & O_ACCMODE) != O_RDONLY;
    for (;;) {
        const int fd = Files().Open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
        if (fd >= 0) {
            file.fd_ = fd;
            return Status();
        }
        if (errno != EINTR) return file.Failed(errno);
    }
}

Status File::OpenRegular(const std::string& path, int flags, mode_t mode, File& file, struct stat& st) {
    if (Status s = Open(path, flags, mode, file); !s.ok()) return s;
    // Asked of the descriptor and not the path, so a rename meanwhile cannot change the answer. On
    // a refusal file stays open until its owner closes it.
    return file.StatRegular(st);
}

Status File::Failed(int error) const { return SystemError(error ? error : EIO, path_, writing_); }

Status File::Stat(struct stat& st) const {
    if (Files().Fstat(fd_, &st) != 0) return Failed(errno);
    return Status();
}

Status File::StatRegular(struct stat& st) const {
    if (Status s = Stat(st); !s.ok()) return s;
    if (S_ISDIR(st.st_mode)) return Status(Fault::IsFolder, path_);
    if (!S_ISREG(st.st_mode)) return Status(Fault::NotARegularFile, path_);
    return Status();
}

Status File::ReadSome(void* buf, std::size_t count, std::size_t& got) const {
    for (;;) {
        const ssize_t n = Files().Read(fd_, buf, std::min(count, kMaxPerCall));
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return Status();
        }
        if (errno != EINTR) return Failed(errno);
    }
}

Status File::ReadExactly(void* buf, std::size_t count, Fault whenShort) const {
    auto* p = static_cast<unsigned char*>(buf);
    while (count > 0) {
        std::size_t got = 0;
        if (Status s = ReadSome(p, count, got); !s.ok()) return s;
        if (got == 0) return Status(whenShort, path_);
        p += got;
        count -= got;
    }
    return Status();
}

Status File::WriteAll(iovec* iov, int count) const {
    while (count > 0 && iov->iov_len == 0) ++iov, --count;
    while (count > 0) {
        // Whole entries up to the limit; an entry longer than that goes in slices.
        int used = 0;
        std::size_t bytes = 0;
        while (used < count && used < IOV_MAX && bytes + iov[used].iov_len <= kMaxPerCall)
            bytes += iov[used++].iov_len;
        // Sent only when the first entry alone exceeds the limit, so it stays inside that entry:
        // 2.5 MiB goes as two slices of 1 MiB, then 0.5 MiB as a whole entry.
        iovec slice{iov->iov_base, kMaxPerCall};
        const ssize_t n = used > 0 ? Files().Writev(fd_, iov, used) : Files().Writev(fd_, &slice, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failed(errno);
        }
        if (n == 0) return Failed(EIO);
        auto done = static_cast<std::size_t>(n);
        // Steps over empty entries too, even with done at 0, so each pass starts at an entry with
        // bytes left and a write of 0 means no progress.
        while (count > 0 && done >= iov->iov_len) {
            done -= iov->iov_len;
            ++iov, --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + done;
            iov->iov_len -= done;
        }
    }
    return Status();
}

Status File::Truncate(off_t length) const {
    if (Files().Ftruncate(fd_, length) != 0) return Failed(errno);
    return Status();
}

Status File::Flush() const {
    if (Files().Fsync(fd_) != 0) return Failed(errno);
    return Status();
}

Status File::MakeBlocking() const {
    const int flags = Files().Fcntl(fd_, F_GETFL, 0);
    // F_SETFL replaces the status flags as a set, so the others are read first and written back.
    if (flags < 0 || Files().Fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return Failed(errno);
    return Status();
}

Status File::Close() {
    if (fd_ < 0) return Status();
    // No retry on EINTR: on Linux the descriptor is gone either way.
    const int rc = Files().Close(std::exchange(fd_, -1));
    if (rc != 0) return Failed(errno);
    return Status();
}

}  // namespace engine
