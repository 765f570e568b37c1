#include "snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace reliability {

Snapshot Take(const std::string& folder) {
    namespace fs = std::filesystem;
    Snapshot snap;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const std::string path = item.path().string();
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        Entry e;
        e.mode = st.st_mode & 07777;
        if (S_ISLNK(st.st_mode)) {
            e.kind = 'l';
            e.content = fs::read_symlink(item.path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            e.kind = 'd';
        } else {
            e.kind = 'f';
            std::ifstream in(path, std::ios::binary);
            e.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        snap[item.path().lexically_relative(folder).string()] = e;
    }
    return snap;
}

std::string Differences(const Snapshot& before, const Snapshot& after) {
    std::string out;
    for (const auto& [path, e] : before) {
        const auto it = after.find(path);
        if (it == after.end()) out += "  removed " + path + "\n";
        else if (!(it->second == e)) out += "  changed " + path + "\n";
    }
    for (const auto& [path, e] : after)
        if (!before.count(path)) out += "  added " + path + "\n";
    return out;
}

std::string AsString(const testing_support::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace reliability
