/*
 * Recognizes a Windows path by its spelling and, to place a stored path beside the template, keeps
 * nothing of it but the last component.
 */
#include "text/windows_paths.h"

#include "text/paths.h"

namespace engine {

bool HasWindowsForm(const std::string& stored) {
    const bool drive = stored.size() >= 2 && stored[1] == ':' &&
                       ((stored[0] >= 'A' && stored[0] <= 'Z') || (stored[0] >= 'a' && stored[0] <= 'z'));
    return drive || stored.find('\\') != std::string::npos;
}

std::string BesideTemplate(const std::string& templatePath, const std::string& stored) {
    const auto cut = stored.find_last_of("\\/");
    std::string leaf = cut == std::string::npos ? stored : stored.substr(cut + 1);
    // Without a separator the drive prefix would stay in the name; in "C:\d\a.bin" the cut has
    // already dropped it.
    if (cut == std::string::npos && stored.size() >= 2 && stored[1] == ':') leaf = stored.substr(2);  // "C:a.bin"
    return JoinPath(FolderOf(templatePath), leaf);
}

}  // namespace engine
