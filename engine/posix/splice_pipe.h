// Moving a file's bytes into another inside the kernel: spliced from the
// source into a pipe of the engine's own, which then holds references to
// the source's cached pages, and from there into the output, the one copy.
// A read and a write copy every byte twice, through user memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include <splitmerge/errors.h>
#include "file.h"

namespace engine {

class WriteBehind;

class SplicePipe {
public:
    SplicePipe() = default;
    SplicePipe(const SplicePipe&) = delete;
    SplicePipe& operator=(const SplicePipe&) = delete;
    ~SplicePipe();

    // False once the system has refused to splice (or to make the pipe):
    // the caller copies through its buffer from then on.
    bool usable() const { return usable_; }
    void Refuse() { usable_ = false; }

    // Moves count bytes from the position of from to that of to, a regular
    // file. A source that ends first is the fault whenShort on from. Where
    // the files cannot be spliced, moved says how many bytes are in place
    // and usable() turns false; the rest is the caller's. spare (at least
    // capacity() bytes) takes what the pipe held then on its way to the output.
    [[nodiscard]] Status Move(const File& from, const File& to, std::uint64_t count, Fault whenShort,
                              WriteBehind* behind, std::uint8_t* spare, std::size_t spareSize,
                              std::uint64_t& moved);

private:
    [[nodiscard]] bool Open();
    [[nodiscard]] Status Drain(const File& to, std::size_t held, std::uint8_t* spare, std::size_t spareSize,
                               WriteBehind* behind);

    int read_ = -1, write_ = -1;
    std::size_t capacity_ = 0;
    bool usable_ = true;
};

}  // namespace engine
