// The one place where a Win32 error code becomes a Fault.
#pragma once

#include <string>

#include <splitmerge/errors.h>

namespace engine::win32 {

// The failure of a call that gave error (GetLastError's value), with no path;
// writing tells a read from a write for errors that are neither.
Status Failure(unsigned long error, bool writing);

// The same for an NTSTATUS of the native calls.
Status NtFailure(long status, bool writing);

// Failure of a call on a whole path: a missing file's folder, or a folder
// opened as a file, is looked at to say what is wrong.
Status PathFailure(unsigned long error, const std::string& path, bool writing);

}  // namespace engine::win32
