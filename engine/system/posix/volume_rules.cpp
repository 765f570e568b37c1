#include "system/posix/volume_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "system/posix/calls.h"
#include "system/posix/errno_fault.h"
#include "text/utf8.h"

namespace engine::posix {
namespace {

constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;
constexpr std::size_t kLongestFatName = 255;  // UTF-16 units

// The type the mount table gives the file system of dir ("fuse.fusefat"),
// or empty.
std::string MountType(int dir) {
    struct stat st {};
    if (Os().Fstat(dir, &st) != 0) return {};
    const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        if (!(fields >> id >> parent >> numbers) || numbers != device) continue;
        // The optional fields end with "-"; the type follows.
        const auto dash = line.find(" - ");
        if (dash == std::string::npos) return {};
        std::istringstream rest(line.substr(dash + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return {};
}

// FAT's long names: at most 255 UTF-16 units, none of the characters it
// reserves. fusefat makes no name outside ASCII either, and refuses the
// others only when the file is made, after a lookup that lets every name by.
bool FatTakes(const std::string& name) {
    if (Utf16Units(name) > kLongestFatName) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace

Status NameFitsIn(int folder, const std::string& name, bool& fits) {
    // The file system's own lookup refuses a name longer than it takes, in
    // its own units, and makes nothing.
    struct stat st {};
    if (Os().Fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        fits = true;
        return Status();
    }
    if (errno == ENAMETOOLONG) {
        fits = false;
        return Status();
    }
    if (errno != ENOENT) return Failure(errno, false);
    struct statfs fs {};
    fits = Os().Fstatfs(folder, &fs) != 0 || fs.f_type != kFuseMagic || MountType(folder) != "fuse.fusefat" ||
           FatTakes(name);
    return Status();
}

Status FreeSpaceIn(int folder, Space& space) {
    space = Space();
    // One that cannot be asked, or counts no blocks (fusefat), says nothing
    // of its room: the disk decides as it is written.
    struct statfs fs {};
    if (Os().Fstatfs(folder, &fs) != 0 || fs.f_blocks == 0) return Status();
    space.known = true;
    space.unit = fs.f_frsize > 0 ? static_cast<std::uint64_t>(fs.f_frsize) : static_cast<std::uint64_t>(fs.f_bsize);
    // The blocks kept back for root are root's to use.
    const auto blocks = geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    space.bytes = static_cast<std::uint64_t>(blocks) * space.unit;
    space.countsFiles = fs.f_files > 0;
    space.files = static_cast<std::uint64_t>(fs.f_ffree);
    return Status();
}

}  // namespace engine::posix
