// Files that are only read, found as a write at the same name would find
// them: in a folder opened one component at a time, through the links at the
// name only as the system would let this user follow them (foreign_names.h).
// Paths longer than the system's own limit work as they do for writing.
#pragma once

#include <string>

#include <splitmerge/errors.h>
#include "files/file.h"
#include "files/folder.h"
#include "system/system.h"

namespace engine {

// Opens the regular file that name in folder leads to, to read; failures at
// the name itself are told as shownAs. facts are the open file's.
[[nodiscard]] Status OpenToRead(const Folder& folder, const std::string& name, const std::string& shownAs, File& file,
                                Facts& facts);

// The same for a whole path, whose folder is opened for it.
[[nodiscard]] Status OpenToRead(const std::string& path, File& file, Facts& facts);

// What name in folder leads to now, for a check that it is still the file
// read; exists is false when nothing is there.
[[nodiscard]] Status LookToRead(const Folder& folder, const std::string& name, Facts& facts, bool& exists);

}  // namespace engine
