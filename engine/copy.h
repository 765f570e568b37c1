// Moving bytes from one open file to another through a reused buffer.
//
// A piece's data stands 10 bytes past a page boundary in its file and at a
// page boundary in the source or output. The bytes are read to where the
// buffer is aligned as the destination offset, so the write copies whole
// pages; the read's copy is the misaligned one, which CPUs with fast string
// moves do at full speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include <splitmerge/errors.h>
#include "durability.h"
#include "file.h"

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
    // offset fromAt, to that of to, at offset toAt. A source that ends first
    // is the fault whenShort on from.
    [[nodiscard]] Status Copy(const File& from, std::uint64_t fromAt, const File& to, std::uint64_t toAt, std::uint64_t count,
                              Fault whenShort, WriteBehind* behind = nullptr);

private:
    struct Free {
        void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t{kPage}); }
    };
    std::unique_ptr<std::uint8_t, Free> memory_;
};

}  // namespace engine
