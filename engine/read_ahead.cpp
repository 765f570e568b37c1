/*
 * Hands out consecutive runs of a file from one buffer, so that small runs share a read. The bytes
 * from begin_ to end_ are read but not yet handed out, and unread_ caps what is still taken from
 * the file. A pointer from Next holds until the next call, which may move or overwrite the bytes.
 */
#include "read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_access.h"

namespace engine {

Status ReadAhead::Next(std::size_t count, const std::uint8_t*& data) {
    if (end_ - begin_ < count) {
        // With begin_ 900, end_ 1000 and count 300, the 100 bytes left move to the front and
        // reading goes on behind them. The two ranges may overlap, hence memmove.
        std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        while (end_ < count) {
            // Asks for all that fits, not just count, so later calls may need no read. It is 0
            // once the source's length is used up, or when count exceeds capacity_.
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - end_, unread_));
            if (want == 0) return Status(Fault::ReadError, file_.path());
            const ssize_t n = Files().Read(file_.fd(), buffer_ + end_, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return file_.Failed(errno);
            if (n == 0) return Status(Fault::ReadError, file_.path());  // the source shrank
            end_ += static_cast<std::size_t>(n);
            unread_ -= static_cast<std::uint64_t>(n);
        }
    }
    data = buffer_ + begin_;
    begin_ += count;
    return Status();
}

// May return fewer than count bytes, even 0; the caller gets the others from the file, whose
// position is already past everything buffered.
std::size_t ReadAhead::TakeRest(std::size_t count, const std::uint8_t*& data) {
    const std::size_t n = std::min(count, end_ - begin_);
    data = buffer_ + begin_;
    // Nothing of the buffer is needed after this; a copy may use it.
    begin_ = end_ = 0;
    return n;
}

}  // namespace engine
