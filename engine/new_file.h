// The one way the engine writes a file: as a new file wherever the old one
// has other names, so that they (a hard-linked backup) keep their bytes, and
// never through a link at the name into a file that must not change.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include <splitmerge/errors.h>
#include "file.h"

namespace engine {

class FlushLater;

enum class Naming {
    // At the name itself: an old file with no other name is rewritten, any
    // other is removed and a new one made there. An interrupted write leaves
    // part of the file at the name: for pieces, which no template describes
    // while they are written.
    AtOnce,
    // An unnamed (or hidden) file, flushed, then named: the name holds the old
    // file or the whole new one, never a part.
    WhenComplete,
};

struct HowToWrite {
    Naming naming = Naming::WhenComplete;
    const struct stat* notThis = nullptr;  // a name that leads to this file is refused (SameAsSource)
    bool intoDevices = false;              // a device or pipe at the name is written into, not refused
    // Where the folder refuses a new file or the rename but the user may
    // write the old file, the bytes go into it in place: not atomic.
    bool mayWriteInPlace = false;
    FlushLater* later = nullptr;           // AtOnce only: the caller flushes data and folder later
};

// Makes write's bytes (length of them) the content of name. A symbolic link at
// name keeps pointing where it did; the file it leads to is replaced. An old
// file the user may not write is refused, although its folder would allow the
// rename; its permission bits, owner and group carry over where the file
// system keeps them. Unless how.later is set, the data and the name are on
// the disk when this returns. write may be called twice (the second time for
// the in-place write).
[[nodiscard]] Status WriteNewFile(const std::string& name, const HowToWrite& how, std::uint64_t length,
                                  const std::function<Status(const File&)>& write);

// Flushes folder, so that names made or removed in it survive a power cut;
// where the folder may not be read, the file system of inIt, a file in it.
[[nodiscard]] Status FlushFolder(const std::string& folder, const File* inIt = nullptr);

// Follows symbolic links at path to the name that holds (or will hold) the
// data; exists is false when nothing is there yet (a dangling link).
[[nodiscard]] Status ResolveLinks(std::string& path, struct stat& st, bool& exists);

}  // namespace engine
