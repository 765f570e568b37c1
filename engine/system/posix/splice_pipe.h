// Moving a file's bytes into another inside the kernel: spliced from the
// source into a pipe of the engine's own, which then holds references to the
// source's cached pages, and from there into the output, the one copy. A
// read and a write copy every byte twice, through user memory, and on some
// CPUs the kernel's copy into a misaligned buffer is slow.
#pragma once

#include <cstdint>
#include <span>

#include <sys/types.h>

#include <splitmerge/errors.h>

namespace engine::posix {

// Moves up to count bytes from the position of from to that of to, a
// regular file, or to its offset at where at is not negative, through this
// thread's pipe; moved says how many are at the
// output, fewer than count where from ends first. spliced is false where the
// system cannot splice these files: the rest, from moved on, is the
// caller's. What the pipe held then went through spare to the output. A
// failure says in writing whether it was to's, not from's.
[[nodiscard]] Status SpliceRange(int from, int to, off_t at, std::uint64_t count, std::span<std::uint8_t> spare,
                                 std::uint64_t& moved, bool& spliced, bool& writing);

}  // namespace engine::posix
