#include "files/copy.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace engine {
namespace {

constexpr std::size_t kShiftSlice = 2048;

}  // namespace

void ShiftedCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    for (std::size_t done = 0; done < count; done += kShiftSlice)
        std::memcpy(to + done, from + done, std::min(kShiftSlice, count - done));
}

Status Copier::Init() {
    if (memory_) return Status();
    // Each buffer has a page to spare for its shift; the second one more for a record's frame.
    // Aligned new rather than aligned_alloc, which the Windows C library lacks.
    memory_.reset(static_cast<std::uint8_t*>(
        ::operator new(2 * kBufferSize + 3 * kPage, std::align_val_t{kPage}, std::nothrow)));
    if (!memory_) return Status(Fault::OutOfMemory);
    return Status();
}

Status Copier::Copy(const File& from, std::uint64_t fromAt, const File& to, std::uint64_t toAt, std::uint64_t count, Fault whenShort,
                    bool atOffset, WriteBehind* behind) {
    if (Status s = Init(); !s.ok()) return s;
    while (count > 0) {
        // Read where the bytes stand aligned as they will in the destination.
        const std::span<std::uint8_t> buffer(writeArea() + toAt % kPage, kBufferSize);
        // Runs end where the source's offset is page-aligned.
        const auto want = std::min<std::uint64_t>(count, kBufferSize - fromAt % kPage);
        std::uint64_t copied = 0;
        bool writing = false;
        const Status s = atOffset ? Sys().CopyRangeAt(from.handle(), to.handle(), toAt, want, buffer, copied, writing)
                                  : Sys().CopyRange(from.handle(), to.handle(), want, buffer, copied, writing);
        if (!s.ok()) return writing ? to.Named(s) : from.Named(s);
        if (copied == 0) return Status(whenShort, from.path());
        if (behind) behind->WroteAt(to, toAt, copied);
        fromAt += copied;
        toAt += copied;
        count -= copied;
    }
    return Status();
}

}  // namespace engine
