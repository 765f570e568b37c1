// Windows paths: "\" or "/" between names, after "C:\", "C:" (the current
// folder of drive C), "\" (the current drive's root) or "\\server\share\".
#include "text/paths.h"

namespace engine {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(const std::string& path) {
    const char c = path.empty() ? '\0' : path[0];
    return path.size() >= 2 && path[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// Length of the part that no folder name may be cut from.
std::size_t RootLength(const std::string& path) {
    if (HasDrive(path)) return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share\ as a whole
        std::size_t at = path.find_first_of("\\/", 2);
        if (at == std::string::npos) return path.size();
        at = path.find_first_of("\\/", at + 1);
        return at == std::string::npos ? path.size() : at + 1;
    }
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const std::size_t root = RootLength(path);
    const auto cut = path.find_last_of("\\/");
    if (cut == std::string::npos || cut < root) return path.substr(0, root);
    return cut + 1 == root ? path.substr(0, root) : path.substr(0, cut);
}

std::string LeafOf(const std::string& path) {
    const std::size_t root = RootLength(path);
    const auto cut = path.find_last_of("\\/");
    if (cut == std::string::npos || cut < root) return path.substr(root);
    return path.substr(cut + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (IsSeparator(folder.back()) || (folder.size() == 2 && HasDrive(folder))) return folder + name;
    // As the path was typed: "C:/data" goes on with "/".
    const auto last = folder.find_last_of("\\/");
    return folder + (last == std::string::npos ? '\\' : folder[last]) + name;
}

bool IsAbsolutePath(const std::string& path) {
    return (!path.empty() && IsSeparator(path[0])) || (HasDrive(path) && path.size() > 2 && IsSeparator(path[2]));
}

bool MadeElsewhere(const std::string& stored) {
    return stored.size() >= 2 && stored[0] == '/' && stored[1] != '/';
}

}  // namespace engine
