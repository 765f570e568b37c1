// Moving bytes from one open file to another: spliced through the engine's
// own pipe where the system allows (one copy, in the kernel), else through
// a reused buffer.
//
// A piece's data stands 10 bytes past a page boundary in its file and at a
// page boundary in the source or output. Through the buffer, the bytes are
// read to where it is aligned as the destination offset, so the write copies
// whole pages; the read's copy is the misaligned one, which CPUs with fast
// string moves do at full speed. copy_file_range was slower on ext4 and needs
// a fallback across mounts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <splitmerge/errors.h>
#include "file.h"
#include "posix/splice_pipe.h"

namespace engine {

// memcpy for runs whose ends are not aligned alike: in slices small enough
// that the C library copies them with vector moves. Its string instruction for
// larger runs is slow on some CPUs when the two are misaligned.
void ShiftedCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t count);

// Starts write-back of an output every few MiB while it is being written, so
// that the final flush finds little left to do.
class WriteBehind {
public:
    void Wrote(const File& out, std::uint64_t count);

private:
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;  // everything before this offset is under way
};

class Copier {
public:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
    static constexpr std::size_t kPage = 4096;

    // The buffers are taken here, once; OutOfMemory when they cannot be.
    [[nodiscard]] Status Init();

    // kBufferSize bytes at a page boundary, for reading ahead.
    std::uint8_t* readArea() const { return memory_.get(); }
    // kBufferSize + 2 * kPage bytes at a page boundary, for building a record
    // of up to a whole read-ahead and its frame; Copy uses them too.
    std::uint8_t* writeArea() const { return memory_.get() + kBufferSize + kPage; }

    // Copies count bytes from the current position of from, which is at
    // offset fromAt, to that of to, at offset toAt: in the kernel where the
    // system allows, else through the buffer. A source that ends first is
    // the fault whenShort on from.
    [[nodiscard]] Status Copy(const File& from, std::uint64_t fromAt, const File& to, std::uint64_t toAt,
                              std::uint64_t count, Fault whenShort, WriteBehind* behind = nullptr);

    // For an output that is a pipe or a device: a splice would hand it the
    // source's cached pages themselves, which may change after the check.
    void ThroughBufferOnly() { pipe_.Refuse(); }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> memory_;
    SplicePipe pipe_;
};

}  // namespace engine
