#include "posix/splice_pipe.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "copy.h"
#include "file_access.h"

namespace engine {
namespace {

// Large enough that a call moves as much as a read of the copy buffer would.
constexpr int kPipeSize = 1 << 20;
constexpr std::size_t kSmallestPipe = 64 << 10;

// The errors with which a system says it cannot splice these files; any
// other is the file's own failure.
bool CannotSplice(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EXDEV;
}

}  // namespace

SplicePipe::~SplicePipe() {
    if (read_ >= 0) (void)Files().Close(read_);
    if (write_ >= 0) (void)Files().Close(write_);
}

bool SplicePipe::Open() {
    int fds[2];
    if (Files().Pipe(fds) != 0) return false;
    read_ = fds[0];
    write_ = fds[1];
    // A smaller pipe (the user's pipe quota is spent) still works, in more calls.
    const int size = Files().Fcntl(write_, F_SETPIPE_SZ, kPipeSize);
    capacity_ = size > 0 ? static_cast<std::size_t>(size) : kSmallestPipe;
    return true;
}

Status SplicePipe::Drain(const File& to, std::size_t held, std::uint8_t* spare, std::size_t spareSize,
                         WriteBehind* behind) {
    while (held > 0) {
        const ssize_t n = Files().Read(read_, spare, std::min(held, spareSize));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return to.Failed(n < 0 ? errno : EIO);
        iovec run{spare, static_cast<std::size_t>(n)};
        if (Status s = to.WriteAll(&run, 1); !s.ok()) return s;
        if (behind) behind->Wrote(to, static_cast<std::uint64_t>(n));
        held -= static_cast<std::size_t>(n);
    }
    return Status();
}

Status SplicePipe::Move(const File& from, const File& to, std::uint64_t count, Fault whenShort,
                        WriteBehind* behind, std::uint8_t* spare, std::size_t spareSize, std::uint64_t& moved) {
    moved = 0;
    if (!usable_) return Status();
    if (read_ < 0 && !Open()) {
        usable_ = false;
        return Status();
    }
    Status failed;
    while (moved < count && failed.ok()) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count - moved, capacity_));
        const ssize_t in = Files().Splice(from.fd(), write_, want);
        if (in < 0) {
            if (errno == EINTR) continue;
            if (!CannotSplice(errno)) return from.Failed(errno);
            usable_ = false;
            return Status();
        }
        if (in == 0) return Status(whenShort, from.path());
        auto held = static_cast<std::size_t>(in);
        while (held > 0) {
            const ssize_t out = Files().Splice(read_, to.fd(), held);
            if (out > 0) {
                if (behind) behind->Wrote(to, static_cast<std::uint64_t>(out));
                held -= static_cast<std::size_t>(out);
                moved += static_cast<std::uint64_t>(out);
                continue;
            }
            if (out < 0 && errno == EINTR) continue;
            if (out < 0 && CannotSplice(errno)) {
                // What the pipe holds is the output's next bytes: they go the other way.
                usable_ = false;
                failed = Drain(to, held, spare, spareSize, behind);
                if (failed.ok()) moved += held;
            } else {
                failed = to.Failed(out < 0 ? errno : EIO);
            }
            break;
        }
        if (!usable_ && failed.ok()) return Status();
    }
    if (!failed.ok()) {
        // Whatever the pipe still holds must never reach a later output.
        (void)Files().Close(std::exchange(read_, -1));
        (void)Files().Close(std::exchange(write_, -1));
    }
    return failed;
}

}  // namespace engine
