// Where a name's data lives: the name itself, or where the symbolic links at
// it lead. The engine follows the links itself, so it follows them only as
// the system would let this user (foreign_names.h).
#pragma once

#include <string>

#include <splitmerge/errors.h>
#include "files/folder.h"
#include "text/paths.h"
#include "system/system.h"

namespace engine {

struct Target {
    Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    const Folder* folder = nullptr;  // holds name: the folder it started in, or own
    Folder own;
    std::string name;  // one component in *folder
    std::string path;  // as messages tell it
    Facts facts;       // what was there when it was looked at
    bool exists = false;
};

// Follows the links at name in start.
[[nodiscard]] Status FindTarget(const Folder& start, const std::string& name, Target& target);

// The same for a whole path, whose folder is opened for it.
[[nodiscard]] Status FindTarget(const std::string& path, Target& target);

// Whether target may be written as asked: not a folder, not notThis (the
// source: SameAsSource, told as asked), a regular file unless nothing is
// there, not another user's in a shared folder (foreign_names.h), and one
// this user may write, not only its folder.
[[nodiscard]] Status Writable(const Target& target, const FileId* notThis, const std::string& asked);

}  // namespace engine
