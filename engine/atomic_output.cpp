#include "atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fd.h"
#include "file_access.h"
#include "paths.h"

namespace engine {
namespace {

constexpr int kMaxLinkHops = 40;

// Follows symbolic links at path to the name that holds (or will hold) the data.
int ResolveLinks(std::string& path, struct stat& st, bool& exists) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (Files().Lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            exists = false;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return 0;
        }
        std::string link(4096, '\0');
        const ssize_t n = Files().Readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;
        link.resize(static_cast<std::size_t>(n));
        const auto slash = path.find_last_of('/');
        path = (link.front() == '/' || slash == std::string::npos) ? link : path.substr(0, slash + 1) + link;
    }
    return ELOOP;
}

// Creates a new, empty file with a name nobody uses in folder.
Fd CreateTemporary(const std::string& folder, std::string& name) {
    static unsigned counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(getpid()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL + ++counter;
        char leaf[48];
        std::snprintf(leaf, sizeof leaf, "/.splitmerge-%012llx.tmp", (seed >> 16) & 0xFFFFFFFFFFFFULL);
        name = folder + leaf;
        Fd fd = OpenFile(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd.valid() || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return Fd();
}

// Devices and pipes are written into; renaming over one would replace the node.
int WriteInto(const std::string& path, iovec* runs, int count) {
    Fd fd = OpenFile(path.c_str(), O_WRONLY);
    if (!fd.valid()) return errno;
    if (int err = WriteAll(fd.get(), runs, count)) return err;
    return fd.Close();
}

}  // namespace

int ReplaceAtomically(const std::string& path, iovec* runs, int count) {
    if (path.empty()) return ENOENT;
    std::string target = path;
    struct stat old {};
    bool exists = false;
    if (int err = ResolveLinks(target, old, exists)) return err;
    if (exists && S_ISDIR(old.st_mode)) return EISDIR;
    if (exists && !S_ISREG(old.st_mode)) return WriteInto(target, runs, count);
    if (exists) {
        // Renaming needs only the folder's permission; the file's own must
        // still decide whether it may be overwritten.
        if (Files().AccessToWrite(target.c_str()) != 0) return errno;
    }

    const std::string named = FolderOf(target);
    const std::string folder = named.empty() ? std::string(".") : named;
    std::string temporary;
    Fd fd = CreateTemporary(folder, temporary);
    if (!fd.valid()) return errno;
    int err = 0;
    if (exists) {
        // Owner first: a change of owner clears set-id bits that fchmod then restores.
        (void)Files().Fchown(fd.get(), old.st_uid, old.st_gid);
        if (Files().Fchmod(fd.get(), old.st_mode & 07777) != 0) err = errno;
    }
    if (!err) err = WriteAll(fd.get(), runs, count);
    if (!err && Files().Fsync(fd.get()) != 0) err = errno;
    if (const int closeErr = fd.Close(); !err) err = closeErr;
    if (!err && Files().Rename(temporary.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        Files().Unlink(temporary.c_str());
        return err;
    }
    // Make the rename itself durable; the data is complete either way.
    if (Fd dir = OpenFile(folder.c_str(), O_RDONLY | O_DIRECTORY); dir.valid()) (void)Files().Fsync(dir.get());
    return 0;
}

}  // namespace engine
