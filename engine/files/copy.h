// Moving bytes from one open file to another through reused buffers.
//
// A piece's data stands 10 bytes past a page boundary in its file and at a
// page boundary in the source or output. On some CPUs (an AMD EPYC with fast
// string moves among them) the kernel's copy into memory that is misaligned
// that way is far slower than an aligned one, whichever way it goes: a read
// into such a buffer, a splice or a write into such a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include <splitmerge/errors.h>
#include "files/durability.h"
#include "files/file.h"

namespace engine {

// memcpy for runs whose ends are not aligned alike: in slices small enough
// that the C library copies them with vector moves. Its string instruction for
// larger runs is slow on some CPUs when the two are misaligned.
void ShiftedCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t count);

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
    // offset fromAt, to offset toAt of to, by the system's own copy (in the
    // kernel where it can): at its position, which is there, unless atOffset,
    // when other threads may write the file meanwhile. A source that ends
    // first is the fault whenShort on from. For an output aligned as the buffer.
    [[nodiscard]] Status Copy(const File& from, std::uint64_t fromAt, const File& to, std::uint64_t toAt, std::uint64_t count,
                              Fault whenShort, bool atOffset, WriteBehind* behind = nullptr);

private:
    struct Free {
        void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t{kPage}); }
    };
    std::unique_ptr<std::uint8_t, Free> memory_;
};

}  // namespace engine
