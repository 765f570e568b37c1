#pragma once

#include <sys/uio.h>

#include <string>

namespace engine {

// Writes the runs, in order, as the new content of path. The bytes go into a
// fresh file in the same folder, are flushed to disk and then renamed over
// path (over the file a symbolic link at path points to, keeping the link),
// so path holds either its old content or all of the new, never a mix.
// An existing file's permission bits (and owner, where allowed) carry over.
// Returns 0 or the errno of the step that failed; no temporary file remains.
int ReplaceAtomically(const std::string& path, iovec* runs, int count);

}  // namespace engine
