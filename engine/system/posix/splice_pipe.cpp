#include "system/posix/splice_pipe.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "system/posix/calls.h"
#include "system/posix/errno_fault.h"

namespace engine::posix {
namespace {

// As much a call as a read of the copy buffer moves.
constexpr int kPipeSize = 1 << 20;
constexpr std::size_t kSmallestPipe = 64 << 10;

// The errors with which a system says it cannot splice these files; any
// other is the file's own failure.
bool CannotSplice(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EXDEV;
}

// Kept for the thread's copies, and empty between them. Made on first use;
// closed when the thread ends.
struct Pipe {
    int read = -1, write = -1;
    std::size_t capacity = 0;
    pid_t owner = 0;

    ~Pipe() { Drop(); }
    bool Open() {
        // A child made by fork shares its parent's pipe: it makes its own.
        if (read >= 0 && owner != ::getpid()) Drop();
        if (read >= 0) return true;
        int fds[2];
        if (Os().Pipe(fds) != 0) return false;
        read = fds[0];
        write = fds[1];
        owner = ::getpid();
        // A smaller pipe (the user's pipe quota is spent) still works, in more calls.
        const int size = Os().Fcntl(write, F_SETPIPE_SZ, kPipeSize);
        capacity = size > 0 ? static_cast<std::size_t>(size) : kSmallestPipe;
        return true;
    }
    // Past the calls' seam: at the thread's end a test's calls may be gone.
    void Drop() {
        if (read >= 0) ::close(std::exchange(read, -1));
        if (write >= 0) ::close(std::exchange(write, -1));
    }
};

thread_local Pipe t_pipe;

// The held bytes in the pipe go to the output, at at unless it is negative, through spare.
Status Drain(int to, off_t at, std::size_t held, std::span<std::uint8_t> spare) {
    while (held > 0) {
        const ssize_t n = Os().Read(t_pipe.read, spare.data(), std::min(held, spare.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Failure(n < 0 ? errno : EIO, false);
        for (std::size_t done = 0; done < static_cast<std::size_t>(n);) {
            iovec run{spare.data() + done, static_cast<std::size_t>(n) - done};
            const ssize_t w = Os().Writev(to, &run, 1, at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return Failure(w < 0 ? errno : EIO, true);
            done += static_cast<std::size_t>(w);
            if (at >= 0) at += w;
        }
        held -= static_cast<std::size_t>(n);
    }
    return Status();
}

}  // namespace

Status SpliceRange(int from, int to, off_t at, std::uint64_t count, std::span<std::uint8_t> spare, std::uint64_t& moved,
                   bool& spliced, bool& writing) {
    moved = 0;
    spliced = false;
    writing = false;
    if (!t_pipe.Open()) return Status();
    Status failed;
    const auto outAt = [&] { return at < 0 ? at : at + static_cast<off_t>(moved); };
    while (moved < count) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count - moved, t_pipe.capacity));
        const ssize_t in = Os().Splice(from, t_pipe.write, -1, want);
        if (in < 0) {
            if (errno == EINTR) continue;
            if (CannotSplice(errno)) return Status();
            return Failure(errno, false);
        }
        // What fails from here on is the output's.
        writing = true;
        if (in == 0) break;  // the source ended
        auto held = static_cast<std::size_t>(in);
        while (held > 0 && failed.ok()) {
            const ssize_t out = Os().Splice(t_pipe.read, to, outAt(), held);
            if (out > 0) {
                held -= static_cast<std::size_t>(out);
                moved += static_cast<std::uint64_t>(out);
            } else if (out < 0 && errno == EINTR) {
                continue;
            } else if (out < 0 && CannotSplice(errno)) {
                // What the pipe holds is the output's next bytes: they go the other way.
                failed = Drain(to, outAt(), held, spare);
                if (!failed.ok()) break;
                moved += held;
                return Status();
            } else {
                failed = Failure(out < 0 ? errno : EIO, true);
            }
        }
        if (!failed.ok()) {
            // Whatever the pipe still holds must never reach a later output.
            t_pipe.Drop();
            return failed;
        }
        writing = false;
    }
    spliced = true;
    return Status();
}

}  // namespace engine::posix
