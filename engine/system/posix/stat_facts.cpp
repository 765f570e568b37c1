/*
 * Turns a POSIX stat into the engine's Facts, and opens names relative to a folder descriptor.
 */
#include "system/posix/stat_facts.h"

#include <fcntl.h>

#include <cerrno>

#include "system/posix/calls.h"

namespace engine::posix {

Facts FactsOf(const struct stat& st) {
    Facts f;
    f.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    // Kind::Link comes out only when the stat was taken without following links.
    f.kind = S_ISREG(st.st_mode) ? Kind::Regular : S_ISDIR(st.st_mode) ? Kind::Folder
           : S_ISLNK(st.st_mode) ? Kind::Link : Kind::Other;
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.links = static_cast<std::uint32_t>(st.st_nlink);
    f.modified = Stamp{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    f.changed = Stamp{st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    f.owner = st.st_uid;
    f.group = st.st_gid;
    // Drops the file type bits: 0100644 becomes 0644.
    f.mode = st.st_mode & 07777;
    f.shared = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return f;
}

int OpenAt(int dir, const char* name, int flags, mode_t mode) {
    for (;;) {
        // O_NONBLOCK stays set on the descriptor, so later reads and writes of a pipe see it too.
        const int fd = Os().Openat(dir, name, flags | O_CLOEXEC | O_NONBLOCK, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

}  // namespace engine::posix
