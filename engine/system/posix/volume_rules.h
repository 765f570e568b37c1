// What a folder's file system takes, beyond what its calls refuse on their
// own: the names of FAT where its FUSE daemon leaves them unchecked, and the
// room left on it.
#pragma once

#include <string>

#include <splitmerge/errors.h>
#include "system/system.h"

namespace engine::posix {

[[nodiscard]] Status NameFitsIn(int folder, const std::string& name, bool& fits);
[[nodiscard]] Status FreeSpaceIn(int folder, Space& space);

}  // namespace engine::posix
