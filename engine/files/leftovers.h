// What killed runs left in a folder where the file system has no unnamed
// files (FUSE, NFS): hidden temporaries of this program that no one holds.
#pragma once

#include "files/folder.h"

namespace engine {

// Removes every file in folder whose name has the exact form of this
// program's hidden names and that no running split or assembly holds
// locked; never a folder, a link, or another user's file in a shared
// folder. What cannot be looked at or locked is left as it is.
void RemoveLeftovers(const Folder& folder);

}  // namespace engine
