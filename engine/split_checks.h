// What a split finds out before it changes anything, so that a set it would
// have to leave half written is refused while the older one is still whole.
#pragma once

#include <cstdint>
#include <string>

#include <splitmerge/errors.h>
#include "files/folder.h"
#include "system/system.h"

namespace engine {

struct SetToWrite {
    const Folder& folder;
    std::string leaf;  // the source's name in folder
    FileId source;
    std::int32_t count = 0;
    std::int32_t unit = 0;
    std::int32_t length = 0;
    std::uint64_t templateBytes = 0;
};

// Every name of the set, pieces and template, may be written where it leads
// (Writable), leads somewhere no other of them does (NamesShareAFile), fits
// its file system (NameTooLong); and every volume they lead to has room for
// what the set needs beyond the files it replaces (DiskFull, told with the
// folder).
[[nodiscard]] Status CheckSet(const SetToWrite& set);

}  // namespace engine
