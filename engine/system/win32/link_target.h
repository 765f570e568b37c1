// Where a symbolic link or a junction points, as its own text says.
#pragma once

#include <windows.h>

#include <string>

#include <splitmerge/errors.h>

namespace engine::win32 {

// The target of the link held open at file (opened on the link itself), in
// UTF-8: "C:\...", "\\server\share\..." or, for a relative symbolic link, as
// relative to the link's folder.
[[nodiscard]] Status LinkTarget(HANDLE file, std::string& target);

}  // namespace engine::win32
