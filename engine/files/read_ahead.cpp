#include "files/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

Status ReadAhead::Next(std::size_t count, const std::uint8_t*& data) {
    if (end_ - begin_ < count) {
        // What is left moves to where the buffer is aligned as the file, so
        // that the kernel copies into it at full speed.
        const std::size_t left = end_ - begin_;
        const std::size_t start = static_cast<std::size_t>(at_ % kPage);
        std::memmove(buffer_ + start, buffer_ + begin_, left);
        begin_ = start;
        end_ = start + left;
        while (end_ - begin_ < count) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - end_, unread_));
            if (want == 0) return Status(Fault::ReadError, file_.path());
            std::size_t got = 0;
            if (Status s = file_.ReadSome(buffer_ + end_, want, got); !s.ok()) return s;
            if (got == 0) return Status(Fault::ReadError, file_.path());  // the source shrank
            end_ += got;
            unread_ -= got;
        }
    }
    data = buffer_ + begin_;
    begin_ += count;
    at_ += count;
    return Status();
}

}  // namespace engine
