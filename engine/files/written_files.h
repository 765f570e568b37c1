// The files one split has written, by identity, so that no name of its set
// leads to one of them a second time. Up to 32767 of them: a table of 8-byte
// entries for those on the folder's volume, which is nearly all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/system.h"

namespace engine {

class WrittenFiles {
public:
    // For about count files, most on volume.
    WrittenFiles(std::uint64_t volume, std::size_t count);
    // Records id; false when it was recorded already.
    bool Add(const FileId& id);
    bool Has(const FileId& id) const;

private:
    std::size_t SlotOf(std::uint64_t index) const;

    std::uint64_t volume_;
    std::vector<std::uint64_t> slots_;  // file indexes on volume_, open addressing; 0 is empty
    bool zero_ = false;                 // index 0, where a system has one
    std::vector<FileId> elsewhere_;     // on other volumes, through links: few
    std::size_t used_ = 0;
};

}  // namespace engine
