// The order in which a new file, written under a temporary, takes the name
// of an old one: the one place that decides it, on every file system.
//
// 1. The new file's data reaches the disk before any name leads to it.
// 2. It takes the name in one rename; the folder's names reach the disk.
// Where the file system renames over a name in steps (FUSE), a crash inside
// that rename could leave the name leading nowhere, or to a part of the old
// file, so there the old file first moves to a hidden name of its own; the
// new file takes the free name and the folder is flushed; only then does the
// old file go, and the folder is flushed again. A file moved keeps one of its
// names on the disk, so the name holds the old file or the new one at every
// step, or, until the first flush there, nothing, with the old file beside it.
#pragma once

#include <functional>
#include <string>

#include <splitmerge/errors.h>
#include "files/file.h"
#include "files/folder.h"

namespace engine {

// Gives file, the written temporary temp in at, the name in at. lastCheck
// runs after the data is on the disk and before the name is taken; its
// failure, as any before the name is taken, discards the new file.
// folderRefused is set when the folder would not take the name.
[[nodiscard]] Status TakeName(const Folder& at, Temporary& temp, const File& file, const std::string& name,
                              const std::function<Status()>& lastCheck, bool& folderRefused);

}  // namespace engine
