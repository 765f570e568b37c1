// Splitting a path into its folder and its last name.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// What ends a path's folder part: on Windows "\" as well, which elsewhere is
// a character like any other in a name.
#ifdef _WIN32
inline constexpr std::string_view kSeparators = "/\\";
#else
inline constexpr std::string_view kSeparators = "/";
#endif

// The folder part of a path ("/" for a file at the root), or "" when the path
// names no folder.
inline std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The name of path after its folder part.
inline std::string LeafOf(const std::string& path) {
    const auto slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace engine
