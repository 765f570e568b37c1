// Reading a file ahead in runs of a buffer's size, so that many small pieces
// cost one read between them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <splitmerge/errors.h>
#include "files/file.h"

namespace engine {

class ReadAhead {
public:
    // Reads at most length bytes of file, from its first byte, into buffer,
    // which is page-aligned and a page larger than the most Next is asked for.
    ReadAhead(const File& file, std::uint8_t* buffer, std::size_t capacity, std::uint64_t length)
        : file_(file), buffer_(buffer), capacity_(capacity), unread_(length) {}

    // The next count bytes (at most the capacity less a page), valid until the next call.
    // The file ending first is a read error.
    [[nodiscard]] Status Next(std::size_t count, const std::uint8_t*& data);

    // The caller read count bytes from the file itself.
    void ReadElsewhere(std::uint64_t count) {
        unread_ -= count;
        at_ += count;
    }

private:
    const File& file_;
    std::uint8_t* buffer_;
    std::size_t capacity_;
    std::uint64_t unread_;  // of length, not yet read from the file
    std::uint64_t at_ = 0;  // the file offset of buffer_[begin_]
    std::size_t begin_ = 0, end_ = 0;
};

}  // namespace engine
