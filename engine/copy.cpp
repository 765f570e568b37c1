#include "copy.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "file_access.h"

namespace engine {
namespace {

// Write-back starts for every run of this many new bytes.
constexpr std::uint64_t kWriteBehindStep = std::uint64_t{8} << 20;
// Bytes per kernel copy call: small enough to start write-back in between.
constexpr std::size_t kKernelCopyStep = std::size_t{8} << 20;

// Errors that say only that this pair of files cannot be copied in the kernel.
bool KernelCopyRefused(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

}  // namespace

void WriteBehind::Wrote(const File& out, std::uint64_t count) {
    written_ += count;
    if (written_ - started_ < kWriteBehindStep) return;
    // Advice only: an error here comes back from the final flush.
    (void)Files().SyncFileRange(out.fd(), static_cast<off_t>(started_), static_cast<off_t>(written_ - started_));
    started_ = written_;
}

Status Copier::Init() {
    if (buffer_) return Status();
    buffer_.reset(new (std::nothrow) std::uint8_t[kBufferSize]);
    if (!buffer_) return Status(Fault::OutOfMemory);
    return Status();
}

Status Copier::CopyThroughBuffer(const File& from, const File& to, std::size_t count, Fault whenShort,
                                 std::size_t& moved) {
    const std::size_t want = std::min(count, kBufferSize);
    ssize_t n;
    do n = Files().Read(from.fd(), buffer_.get(), want);
    while (n < 0 && errno == EINTR);
    if (n < 0) return from.Failed(errno);
    if (n == 0) return Status(whenShort, from.path());
    iovec run{buffer_.get(), static_cast<std::size_t>(n)};
    if (Status s = to.WriteAll(&run, 1); !s.ok()) return s;
    moved = static_cast<std::size_t>(n);
    return Status();
}

Status Copier::Copy(const File& from, const File& to, std::uint64_t count, Fault whenShort, WriteBehind* behind) {
    if (Status s = Init(); !s.ok()) return s;
    while (count > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, kKernelCopyStep));
        std::size_t moved = 0;
        if (kernelCopy_) {
            const ssize_t n = Files().CopyFileRange(from.fd(), to.fd(), step);
            if (n > 0) {
                moved = static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && !KernelCopyRefused(errno)) {
                // Which side failed is not said; a full disk or a quota is the writer's.
                const int error = errno;
                const bool writerFault = error == ENOSPC || error == EDQUOT || error == EFBIG;
                return writerFault ? to.Failed(error) : from.Failed(error);
            } else {
                // Refused, or no bytes (some file systems copy nothing): the
                // buffer decides whether the source really ended.
                if (n < 0) kernelCopy_ = false;
                if (Status s = CopyThroughBuffer(from, to, step, whenShort, moved); !s.ok()) return s;
            }
        } else if (Status s = CopyThroughBuffer(from, to, step, whenShort, moved); !s.ok()) {
            return s;
        }
        count -= moved;
        if (behind) behind->Wrote(to, moved);
    }
    return Status();
}

}  // namespace engine
