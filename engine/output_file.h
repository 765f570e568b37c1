// Replacing the content of the assembly's output so that it never holds a mix
// of old and new bytes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include "errors.h"
#include "file.h"

namespace engine {

// Makes write's bytes (length of them, from the first) the new content of path:
// they go into an unnamed file in path's folder (a hidden named one where the
// file system cannot), which is flushed, named and renamed over path, over
// the file a symbolic link at path points to, keeping the link. An existing
// file's permission bits, owner and group carry over where allowed. A device
// or pipe is written into. Where the folder refuses the new file or the
// rename but the user may write the old file, and it is not one the caller
// reads (outputIsInput false), the bytes are written into it in place: the
// one case that is not atomic.
// write may be called twice (the second time for the in-place write).
[[nodiscard]] Status ReplaceOutput(const std::string& path, bool outputIsInput, std::uint64_t length,
                                   const std::function<Status(const File&)>& write);

}  // namespace engine
