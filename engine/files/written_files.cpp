/*
 * Keeps a set of file identities: indexes on the expected volume in a hash table of bare numbers,
 * those of other volumes in a list searched linearly. A 0 marks an empty slot, so index 0 has a
 * flag of its own.
 */
#include "files/written_files.h"

#include <algorithm>

namespace engine {

WrittenFiles::WrittenFiles(std::uint64_t volume, std::size_t count) : volume_(volume) {
    // A power of two, so that size - 1 serves as a mask: a count of 20 gives 64, as 32 is below
    // 40.
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.assign(size, 0);
}

std::size_t WrittenFiles::SlotOf(std::uint64_t index) const {
    // Fibonacci hashing: consecutive inode numbers spread over the table.
    const std::uint64_t mixed = index * 0x9E3779B97F4A7C15ULL;
    std::size_t slot = static_cast<std::size_t>(mixed >> 32) & (slots_.size() - 1);
    while (slots_[slot] != 0 && slots_[slot] != index) slot = (slot + 1) & (slots_.size() - 1);
    return slot;
}

bool WrittenFiles::Has(const FileId& id) const {
    if (id.volume != volume_) return std::find(elsewhere_.begin(), elsewhere_.end(), id) != elsewhere_.end();
    if (id.index == 0) return zero_;
    return slots_[SlotOf(id.index)] == id.index;
}

bool WrittenFiles::Add(const FileId& id) {
    if (Has(id)) return false;
    if (id.volume != volume_) {
        elsewhere_.push_back(id);
        return true;
    }
    if (id.index == 0) {
        zero_ = true;
        return true;
    }
    // At most half full, so a probe always meets an empty slot: with 16 slots, the ninth entry
    // grows the table first.
    if (2 * (used_ + 1) > slots_.size()) {
        // More than foreseen: twice the room, every entry placed again.
        std::vector<std::uint64_t> placed(2 * slots_.size(), 0);
        placed.swap(slots_);
        for (const std::uint64_t index : placed)
            if (index != 0) slots_[SlotOf(index)] = index;
    }
    slots_[SlotOf(id.index)] = id.index;
    ++used_;
    return true;
}

}  // namespace engine
