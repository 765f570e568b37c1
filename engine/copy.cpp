#include "copy.h"

#include <sys/uio.h>

#include <algorithm>
#include <cstring>

#include "file_access.h"

namespace engine {
namespace {

// Write-back starts for every run of this many new bytes.
constexpr std::uint64_t kWriteBehindStep = std::uint64_t{8} << 20;

constexpr std::size_t kShiftSlice = 2048;

}  // namespace

void ShiftedCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    for (std::size_t done = 0; done < count; done += kShiftSlice)
        std::memcpy(to + done, from + done, std::min(kShiftSlice, count - done));
}

void WriteBehind::Wrote(const File& out, std::uint64_t count) {
    written_ += count;
    if (written_ - started_ < kWriteBehindStep) return;
    // Advice only: an error here comes back from the final flush.
    (void)Files().SyncFileRange(out.fd(), static_cast<off_t>(started_), static_cast<off_t>(written_ - started_));
    started_ = written_;
}

Status Copier::Init() {
    if (memory_) return Status();
    // Each buffer has a page to spare for its shift; the second one more for a record's frame.
    memory_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kPage, 2 * kBufferSize + 3 * kPage)));
    if (!memory_) return Status(Fault::OutOfMemory);
    return Status();
}

Status Copier::Copy(const File& from, std::uint64_t fromAt, const File& to, std::uint64_t toAt, std::uint64_t count,
                    Fault whenShort, WriteBehind* behind) {
    if (Status s = Init(); !s.ok()) return s;
    if (pipe_.usable()) {
        std::uint64_t moved = 0;
        if (Status s = pipe_.Move(from, to, count, whenShort, behind, writeArea(), kBufferSize, moved); !s.ok())
            return s;
        fromAt += moved;
        toAt += moved;
        count -= moved;
    }
    while (count > 0) {
        // Read where the bytes stand aligned as they will in the destination.
        std::uint8_t* in = writeArea() + toAt % kPage;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, kBufferSize - fromAt % kPage));
        std::size_t got = 0;
        if (Status s = from.ReadSome(in, want, got); !s.ok()) return s;
        if (got == 0) return Status(whenShort, from.path());
        iovec run{in, got};
        if (Status s = to.WriteAll(&run, 1); !s.ok()) return s;
        if (behind) behind->Wrote(to, got);
        fromAt += got;
        toAt += got;
        count -= got;
    }
    return Status();
}

}  // namespace engine
