// The files one split has written, by identity, so that no name of its set
// leads to one of them a second time (up to 32767 of them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "system/system.h"

namespace engine {

class WrittenFiles {
public:
    explicit WrittenFiles(std::size_t count) { ids_.reserve(count); }
    // Records id; false when it was recorded already.
    bool Add(const FileId& id) { return ids_.insert(id).second; }
    bool Has(const FileId& id) const { return ids_.count(id) != 0; }

private:
    struct Hash {
        std::size_t operator()(const FileId& id) const {
            return std::hash<std::uint64_t>{}(id.index ^ (id.volume * 0x9E3779B97F4A7C15ULL));
        }
    };
    std::unordered_set<FileId, Hash> ids_;
};

}  // namespace engine
