// How paths are spelled on this system: "/" between folders here, "\" or "/"
// after a drive or a server's share on Windows. Each system's folder defines
// these.
#pragma once

#include <string>

namespace engine {

// The folder part of a path (the root itself for a file at a root: "/",
// "C:\"), or "" when the path names no folder.
std::string FolderOf(const std::string& path);

// The name after the folder part; "" when the path ends in a separator.
std::string LeafOf(const std::string& path);

// name in folder ("" for the current one), as messages tell it.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether path starts at a root rather than in the current folder.
bool IsAbsolutePath(const std::string& path);

// A path stored by the other system, which names no place here: a Windows
// path on Linux, a Linux one ("/home/...") on Windows.
bool MadeElsewhere(const std::string& stored);

}  // namespace engine
