/*
 * Records a folder tree in memory and reports how two such records differ. Take reads each file
 * whole, so a snapshot taken before an operation stays usable after the files change. Differences
 * then turns two snapshots into text that a test can compare with an exact string. Owners, times
 * and link counts are not recorded, so a change in those alone goes unreported.
 */
#include "snapshot.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace reliability {
namespace {

namespace fs = std::filesystem;

// Copies the UTF-8 bytes unchanged; char8_t strings do not convert to std::string by themselves.
std::string Utf8(const std::u8string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

Snapshot Take(const std::string& folder) {
    Snapshot snap;
    const fs::path root = testing_support::NativePath(folder);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        std::error_code error;
        // Describes a link itself, not its target, so a dangling link is recorded too.
        const fs::file_status st = fs::symlink_status(item.path(), error);
        if (error) continue;
        Entry e;
        e.mode = static_cast<mode_t>(st.permissions() & fs::perms::mask);
        if (fs::is_symlink(st)) {
            e.kind = 'l';
            e.content = Utf8(fs::read_symlink(item.path()).u8string());
        } else if (fs::is_directory(st)) {
            e.kind = 'd';
        } else {
            e.kind = 'f';
            std::ifstream in(item.path(), std::ios::binary);
            e.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // "/" between names on every system, as the tests spell them.
        snap[Utf8(item.path().lexically_relative(root).generic_u8string())] = e;
    }
    return snap;
}

std::string Differences(const Snapshot& before, const Snapshot& after) {
    std::string out;
    // Removed and changed paths come first, added ones after, each group in the map's path order.
    // From {a, b} to {b altered, c} the lines are removed a, changed b, added c.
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
