// Splitting a path into its folder and its last name.
#pragma once

#include <string>

namespace engine {

// The folder part of a path ("/" for a file at the root), or "" when the path
// names no folder.
inline std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The name of path after its folder part.
inline std::string LeafOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace engine
