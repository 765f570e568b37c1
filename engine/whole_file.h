// Opening and replacing whole small files, shared by the record writers and readers.
#pragma once

#include <sys/uio.h>

#include <string>

#include "fd.h"

namespace engine {

// Writes the parts, in order, as the entire new content of path, creating the
// file (0666 less the umask) if absent. Overwrites in place and cuts any
// longer tail: O_TRUNC would make ext4 flush the old file's data at close.
bool ReplaceFileContent(const std::string& path, iovec* parts, int count, std::string& strErrMsg);

// Opens path for reading and measures it through the descriptor.
bool OpenForReading(const std::string& path, Fd& fd, long long& size, std::string& strErrMsg);

}  // namespace engine
