#include "new_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "file_access.h"
#include "flush_later.h"
#include "paths.h"
#include "system_error.h"

namespace engine {
namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kNameAttempts = 100;

// A name nobody uses yet in folder, for the moment before the rename.
class TemporaryNames {
public:
    explicit TemporaryNames(std::string folder) : folder_(std::move(folder)) {}
    std::string Next() {
        if (!seeded_) {
            // Only now: most files written at their own name never need one.
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            seed_ = static_cast<unsigned long long>(now.tv_nsec) ^ (static_cast<unsigned long long>(getpid()) << 32);
            seeded_ = true;
        }
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        char leaf[48];
        std::snprintf(leaf, sizeof leaf, "/.splitmerge-%012llx.tmp", (seed_ >> 16) & 0xFFFFFFFFFFFFULL);
        return folder_ + leaf;
    }

private:
    std::string folder_;
    unsigned long long seed_ = 0;
    bool seeded_ = false;
};

std::string FolderToFlush(const std::string& path) {
    const std::string folder = FolderOf(path);
    return folder.empty() ? std::string(".") : folder;
}

bool PermissionRefused(int error) { return error == EACCES || error == EPERM; }

// The file system keeps no permission bits or owners (FAT through FUSE).
bool Unsupported(int error) { return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

// Devices and pipes are written into; renaming over one would replace the node.
Status WriteInto(const std::string& path, const std::function<Status(const File&)>& write) {
    File file;
    if (Status s = File::Open(path, O_WRONLY, 0, file); !s.ok()) return s;
    if (Status s = file.MakeBlocking(); !s.ok()) return s;
    if (Status s = write(file); !s.ok()) return s;
    return file.Close();
}

Status WriteInPlace(const std::string& path, std::uint64_t length, const std::function<Status(const File&)>& write) {
    File file;
    struct stat st {};
    if (Status s = File::OpenRegular(path, O_WRONLY, 0, file, st); !s.ok()) return s;
    if (Status s = write(file); !s.ok()) return s;
    if (Status s = file.Truncate(static_cast<off_t>(length)); !s.ok()) return s;
    if (Status s = file.Flush(); !s.ok()) return s;
    return file.Close();
}

// The owner, group and permission bits of the old file onto its successor.
Status CarryOver(const File& file, const struct stat& old) {
    // Owner first: a change of owner clears set-id bits that fchmod then restores.
    // A member of the group who is not the owner may still keep the group.
    if (Files().Fchown(file.fd(), old.st_uid, old.st_gid) != 0) (void)Files().Fchown(file.fd(), -1, old.st_gid);
    if (Files().Fchmod(file.fd(), old.st_mode & 07777) != 0 && !Unsupported(errno)) return file.Failed(errno);
    return Status();
}

// /proc names an unnamed file; without it (a chroot, a small container) the
// hidden named file is the only way.
bool CanNameUnnamedFiles() {
    struct stat st {};
    return Files().Stat("/proc/self/fd", &st) == 0;
}

// A new file in folder for target's bytes: unnamed where the file system
// allows, so that nothing is left behind if the process dies; named is empty
// then. Failures name target, which is what the user asked for.
Status CreateTemporary(const std::string& folder, const std::string& target, TemporaryNames& names, File& file,
                       std::string& named) {
    named.clear();
    if (CanNameUnnamedFiles()) {
        const Status s = File::Open(folder, O_TMPFILE | O_RDWR, 0666, file);
        if (s.ok()) {
            file.ReportAs(target);
            return s;
        }
        if (s.error() != EOPNOTSUPP && s.error() != EISDIR && s.error() != EINVAL)
            return SystemError(s.error(), target, true);
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = names.Next();
        const Status s = File::Open(name, O_RDWR | O_CREAT | O_EXCL, 0666, file);
        if (s.ok()) {
            named = name;
            file.ReportAs(target);
            return s;
        }
        if (s.error() != EEXIST) return SystemError(s.error(), target, true);
    }
    return SystemError(EEXIST, target, true);
}

// Gives the finished file target's name; error says why not.
bool Publish(File& file, const std::string& named, bool targetExists, TemporaryNames& names,
             const std::string& target, int& error) {
    std::string name = named;
    if (name.empty()) {
        // Nothing to replace: the unnamed file takes the name itself.
        if (!targetExists && Files().LinkOpenFile(file.fd(), target.c_str()) == 0) return true;
        if (!targetExists && errno != EEXIST) {
            error = errno;
            return false;
        }
        for (int attempt = 0; attempt < kNameAttempts && name.empty(); ++attempt) {
            const std::string candidate = names.Next();
            if (Files().LinkOpenFile(file.fd(), candidate.c_str()) == 0) name = candidate;
            else if (errno != EEXIST) break;
        }
        if (name.empty()) {
            error = errno ? errno : EEXIST;
            return false;
        }
    }
    // Renamed at once, so that the hidden name exists only for a moment.
    if (Files().Rename(name.c_str(), target.c_str()) != 0) {
        error = errno;
        Files().Unlink(name.c_str());
        return false;
    }
    return true;
}

// A file with no other name is rewritten where it is: removing one costs a
// file system far more than overwriting it. taken stays false where it is
// not such a file by the time it is open; a new file is made then.
Status RewriteInPlace(const std::string& name, const std::string& target, const HowToWrite& how,
                      std::uint64_t length, const std::function<Status(const File&)>& write, bool& taken) {
    taken = false;
    File file;
    // Never through a link made since the name was looked at.
    if (Status s = File::Open(target, O_WRONLY | O_NOFOLLOW, 0, file); !s.ok())
        return s.error() == ELOOP || s.error() == ENOENT ? Status() : s;
    struct stat st {};
    if (Status s = file.Stat(st); !s.ok()) return s;
    if (how.notThis && SameFile(st, *how.notThis)) return Status(Fault::SameAsSource, name);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return Status();
    taken = true;
    if (Status s = write(file); !s.ok()) return s;
    if (static_cast<std::uint64_t>(st.st_size) > length) {
        if (Status s = file.Truncate(static_cast<off_t>(length)); !s.ok()) return s;
    }
    if (Status s = how.later ? how.later->Add(file, FolderToFlush(target), length) : file.Flush(); !s.ok())
        return s;
    return file.Close();
}

// A new file at its own name gets its bytes; its data and name are flushed
// now or left to how.later.
Status FillAtOnce(File& file, const std::string& folder, const HowToWrite& how, std::uint64_t length,
                  const std::function<Status(const File&)>& write) {
    Status s = write(file);
    if (s.ok()) s = how.later ? how.later->Add(file, folder, length) : file.Flush();
    if (!s.ok()) return s;
    if (!how.later) s = FlushFolder(folder, &file);
    if (Status c = file.Close(); !c.ok()) return c;
    return s;
}

// The new file at target's own name, the old one removed first.
Status CreateAtName(const std::string& target, bool exists, File& file) {
    if (exists && Files().Unlink(target.c_str()) != 0 && errno != ENOENT) return SystemError(errno, target, true);
    // Exclusive: whatever appeared at the name meanwhile is never written through.
    return File::Open(target, O_WRONLY | O_CREAT | O_EXCL, 0666, file);
}

}  // namespace

Status ResolveLinks(std::string& path, struct stat& st, bool& exists) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (Files().Lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return SystemError(errno, path, true);
            exists = false;
            return Status();
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return Status();
        }
        std::string link(4096, '\0');
        const ssize_t n = Files().Readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return SystemError(errno, path, true);
        if (static_cast<std::size_t>(n) >= link.size() || n == 0) return SystemError(ENAMETOOLONG, path, true);
        link.resize(static_cast<std::size_t>(n));
        const auto slash = path.find_last_of('/');
        path = (link.front() == '/' || slash == std::string::npos) ? link : path.substr(0, slash + 1) + link;
    }
    return SystemError(ELOOP, path, true);
}

Status FlushFolder(const std::string& folder, const File* inIt) {
    File dir;
    if (Status s = File::Open(folder, O_RDONLY | O_DIRECTORY, 0, dir); !s.ok()) {
        // A folder one may write but not read: the whole file system, then,
        // through a file on it.
        struct stat dirStat {}, fileStat {};
        if (!inIt || (s.error() != EACCES && s.error() != EPERM) || Files().Stat(folder.c_str(), &dirStat) != 0 ||
            Files().Fstat(inIt->fd(), &fileStat) != 0 || dirStat.st_dev != fileStat.st_dev)
            return s;
        if (Files().Syncfs(inIt->fd()) != 0) return SystemError(errno, folder, true);
        return Status();
    }
    // EINVAL: a file system that has nothing to flush for folders.
    if (Files().Fsync(dir.fd()) != 0 && errno != EINVAL) return SystemError(errno, folder, true);
    return Status();
}

Status WriteNewFile(const std::string& name, const HowToWrite& how, std::uint64_t length,
                    const std::function<Status(const File&)>& write) {
    if (name.empty()) return SystemError(ENOENT, name, true);
    if (how.naming == Naming::AtOnce) {
        // Where nothing is at the name yet, as for most pieces, there is
        // nothing to look at first; exclusive, so nothing is written through.
        File file;
        const Status made = File::Open(name, O_WRONLY | O_CREAT | O_EXCL, 0666, file);
        if (made.ok()) return FillAtOnce(file, FolderToFlush(name), how, length, write);
        if (made.error() != EEXIST) return made;
    }
    std::string target = name;
    struct stat old {};
    bool exists = false;
    if (Status s = ResolveLinks(target, old, exists); !s.ok()) return s;
    if (exists && S_ISDIR(old.st_mode)) return Status(Fault::IsFolder, target);
    if (exists && how.notThis && SameFile(old, *how.notThis)) return Status(Fault::SameAsSource, name);
    if (exists && !S_ISREG(old.st_mode)) {
        if (how.intoDevices) return WriteInto(target, write);
        return Status(Fault::NotARegularFile, target);
    }
    // A new name needs only the folder's permission; the file's own must
    // still decide whether it may be replaced.
    if (exists && Files().AccessToWrite(target.c_str()) != 0) return SystemError(errno, target, true);
    const bool mayWriteInPlace = exists && how.mayWriteInPlace;
    const bool atOnce = how.naming == Naming::AtOnce;
    if (atOnce && exists && old.st_nlink == 1) {
        bool taken = false;
        Status s = RewriteInPlace(name, target, how, length, write, taken);
        if (taken || !s.ok()) return s;
    }

    const std::string folder = FolderToFlush(target);
    TemporaryNames names(folder);
    File file;
    std::string temporary;
    if (Status s = atOnce ? CreateAtName(target, exists, file) : CreateTemporary(folder, target, names, file, temporary);
        !s.ok()) {
        if (s.fault() == Fault::AccessDenied && mayWriteInPlace) return WriteInPlace(target, length, write);
        return s;
    }
    Status s = exists ? CarryOver(file, old) : Status();
    if (s.ok() && atOnce) return FillAtOnce(file, folder, how, length, write);
    if (s.ok()) s = write(file);
    if (s.ok()) s = file.Flush();
    if (!s.ok()) {
        if (!temporary.empty()) Files().Unlink(temporary.c_str());
        return s;
    }
    // What the name leads to now must still not be the file to protect.
    struct stat now {};
    if (how.notThis && Files().Stat(target.c_str(), &now) == 0 && SameFile(now, *how.notThis)) {
        if (!temporary.empty()) Files().Unlink(temporary.c_str());
        return Status(Fault::SameAsSource, name);
    }
    int error = 0;
    if (!Publish(file, temporary, exists, names, target, error)) {
        if (PermissionRefused(error) && mayWriteInPlace) return WriteInPlace(target, length, write);
        return SystemError(error, target, true);
    }
    const Status flushed = FlushFolder(folder, &file);
    // The data is flushed; a failed close can lose nothing more.
    (void)file.Close();
    return flushed;
}

}  // namespace engine
