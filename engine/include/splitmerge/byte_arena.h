// Memory for file data. Blocks are mapped fresh (the kernel zeroes pages, we
// never do it again), aligned and advised onto huge pages, so filling a large
// buffer costs few page faults. Runs are carved from the blocks in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class ByteArena {
public:
    ByteArena() = default;
    ByteArena(ByteArena&& other) noexcept;
    ByteArena& operator=(ByteArena&& other) noexcept;
    ByteArena(const ByteArena&) = delete;
    ByteArena& operator=(const ByteArena&) = delete;
    ~ByteArena();

    // A run of count uninitialised bytes that lives as long as the arena, or
    // nullptr when memory is exhausted. A count of 0 gives a valid pointer.
    std::uint8_t* Allocate(std::size_t count) noexcept;

private:
    void Release() noexcept;  // returns every block to the system

    struct Block {
        std::uint8_t* base;
        std::size_t size;
        std::size_t used;
    };
    std::vector<Block> blocks_;
};

}  // namespace engine
