/*
 * Splits and joins paths as plain strings, with '/' as the separator.
 */
#include "text/paths.h"

#include "text/windows_paths.h"

namespace engine {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    // The root keeps its slash: "/a" gives "/", while "a/b" gives "a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // A trailing slash leaves an empty leaf: "a/" gives "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // The root already ends in a slash: "/" and "a" make "/a", not "//a".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool MadeElsewhere(const std::string& stored) { return HasWindowsForm(stored); }

}  // namespace engine
