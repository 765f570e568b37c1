/*
 * Hands out runs of bytes from large anonymous mappings by advancing an offset in the newest
 * block. When a run does not fit there, Allocate maps another block. Single runs are not given
 * back: Release unmaps every block together, and a move passes the block list on so that each
 * mapping keeps one owner.
 */
#include <splitmerge/byte_arena.h>

#include <sys/mman.h>

#include <utility>

namespace engine {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Small runs share blocks of this size; pages never touched cost nothing.
constexpr std::size_t kBlockSize = std::size_t{64} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Maps size bytes at a huge-page boundary by over-mapping and trimming.
std::uint8_t* MapAligned(std::size_t size) {
    const std::size_t span = size + kHugePage;
    // A sum that wrapped around comes out smaller than size.
    if (span < size) return nullptr;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = RoundUp(start, kHugePage);
    // With size 64 MiB and raw at 5 MiB, the span ends at 71 MiB: 1 MiB goes in front, 1 MiB
    // behind, and 6 to 70 MiB stays.
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    auto* base = reinterpret_cast<std::uint8_t*>(aligned);
    madvise(base, size, MADV_HUGEPAGE);  // advice only; fine if refused
    return base;
}

}  // namespace

ByteArena::ByteArena(ByteArena&& other) noexcept : blocks_(std::move(other.blocks_)) {
    other.blocks_.clear();
}

ByteArena& ByteArena::operator=(ByteArena&& other) noexcept {
    if (this != &other) {
        Release();
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
    }
    return *this;
}

ByteArena::~ByteArena() { Release(); }

void ByteArena::Release() noexcept {
    for (const Block& b : blocks_) munmap(b.base, b.size);
    blocks_.clear();
}

std::uint8_t* ByteArena::Allocate(std::size_t count) noexcept {
    if (!blocks_.empty()) {
        Block& last = blocks_.back();
        // Subtracting cannot wrap, since used never exceeds size; used + count could.
        if (last.size - last.used >= count) {
            std::uint8_t* p = last.base + last.used;
            last.used += count;
            return p;
        }
    }
    // A 65 MiB run gets a 66 MiB block, whose last 1 MiB serves later runs. The tail of the block
    // before it is not used again.
    const std::size_t size = RoundUp(count > kBlockSize ? count : kBlockSize, kHugePage);
    if (size < count) return nullptr;
    try {
        // Room is made before mapping, so push_back below cannot throw and lose the new mapping.
        blocks_.reserve(blocks_.size() + 1);
    } catch (...) {
        return nullptr;
    }
    std::uint8_t* base = MapAligned(size);
    if (!base) return nullptr;
    blocks_.push_back(Block{base, size, count});
    return base;
}

}  // namespace engine
