// Opening the folder at a path one component at a time, so that each link
// on the way is looked at before it is followed, and each folder opened is
// the one that was looked at.
#pragma once

#include <string>

#include <splitmerge/errors.h>

namespace engine::posix {

// Opens the folder at path (relative to the folder from, AT_FDCWD for the
// current one, unless it starts with a slash) into folder. Links on the way are followed only as the
// system would let this user follow them (foreign_names.h), whatever the
// machine's settings; a folder that may be written but not listed opens too.
[[nodiscard]] Status WalkToFolder(int from, const std::string& path, int& folder);

}  // namespace engine::posix
