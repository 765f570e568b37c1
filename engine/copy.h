// Moving bytes from one open file to another: inside the kernel where the file
// systems allow it, else through one reused buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "errors.h"
#include "file.h"

namespace engine {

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

    // The buffer is taken here, once; OutOfMemory when it cannot be.
    [[nodiscard]] Status Init();

    std::uint8_t* buffer() const { return buffer_.get(); }

    // Copies count bytes from the current position of from to that of to. A
    // source that ends first is the fault whenShort on from.
    [[nodiscard]] Status Copy(const File& from, const File& to, std::uint64_t count, Fault whenShort,
                              WriteBehind* behind = nullptr);

private:
    [[nodiscard]] Status CopyThroughBuffer(const File& from, const File& to, std::size_t count, Fault whenShort,
                                           std::size_t& moved);

    std::unique_ptr<std::uint8_t[]> buffer_;
    bool kernelCopy_ = true;  // until a file system refuses it
};

}  // namespace engine
