// The seam on Linux: descriptors, and every name relative to a folder's.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <vector>

#include "system/posix/calls.h"
#include "system/posix/errno_fault.h"
#include "system/posix/path_walk.h"
#include "system/posix/splice_pipe.h"
#include "system/posix/stat_facts.h"
#include "system/posix/volume_rules.h"
#include "system/hidden_names.h"
#include "system/system.h"

namespace engine {
namespace posix {
namespace {

// Differs between processes and runs, for HiddenNames.
std::uint64_t NameSeed() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32);
}

// statfs types: ext4 (and ext2, ext3), XFS, Btrfs, F2FS, tmpfs.
constexpr decltype(statfs::f_type) kFlushedWhole[] = {0xEF53, 0x58465342, 0x9123683E, 0xF2F52010, 0x01021994};
constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;
constexpr int kNameAttempts = 100;
// Long runs go in calls of this size: one call for a whole 64 MiB run was
// slower on ext4.
constexpr std::size_t kMaxPerCall = std::size_t{1} << 20;

int Fd(Handle h) { return static_cast<int>(h); }

// SMB shares: CIFS, SMB2 and the old SMB client.
constexpr decltype(statfs::f_type) kSmb[] = {0xFF534D42, 0xFE534D42, 0x517B};

bool IsSmb(decltype(statfs::f_type) type) { return std::find(std::begin(kSmb), std::end(kSmb), type) != std::end(kSmb); }

// The file system keeps no permission bits or owners (FAT through FUSE).
bool Unsupported(int error) { return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

// What open gives a new file's permissions: 0666 less the umask, read
// without changing it where the kernel tells it.
mode_t NewFileMode() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return 0666 & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

// /proc names an unnamed file; without it (a chroot, a small container) the
// hidden named file is the only way.
bool CanNameUnnamedFiles() {
    struct stat st {};
    return Os().Fstatat(AT_FDCWD, "/proc/self/fd", &st, 0) == 0;
}

// Every byte of parts, at offset at, or at the file's position where at is negative.
Status WriteParts(int fd, off_t at, std::span<const ByteSpan> parts) {
    std::vector<iovec> vec;
    vec.reserve(parts.size());
    for (const ByteSpan& p : parts)
        if (p.size > 0) vec.push_back(iovec{const_cast<std::uint8_t*>(p.data), p.size});
    iovec* iov = vec.data();
    int count = static_cast<int>(vec.size());
    while (count > 0) {
        // Whole entries up to the limit; an entry longer than that goes in slices.
        int used = 0;
        std::size_t bytes = 0;
        while (used < count && used < IOV_MAX && bytes + iov[used].iov_len <= kMaxPerCall)
            bytes += iov[used++].iov_len;
        iovec slice{iov->iov_base, kMaxPerCall};
        const ssize_t n = used > 0 ? Os().Writev(fd, iov, used, at) : Os().Writev(fd, &slice, 1, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure(errno, true);
        }
        if (n == 0) return Failure(EIO, true);
        if (at >= 0) at += n;
        auto done = static_cast<std::size_t>(n);
        while (count > 0 && done >= iov->iov_len) {
            done -= iov->iov_len;
            ++iov, --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + done;
            iov->iov_len -= done;
        }
    }
    return Status();
}

// Opens the folder at path, relative to from.
Status Walk(int from, const std::string& path, Handle& folder) {
    int dir = -1;
    if (Status s = WalkToFolder(from, path, dir); !s.ok()) return s;
    folder = dir;
    return Status();
}

class PosixSystem final : public System {
public:
    std::uint32_t User() override { return static_cast<std::uint32_t>(geteuid()); }

    Status OpenFolder(const std::string& path, Handle& folder) override { return Walk(AT_FDCWD, path, folder); }

    Status OpenFolderIn(Handle from, const std::string& path, Handle& folder) override {
        return Walk(Fd(from), path, folder);
    }

    Status Look(Handle folder, const std::string& name, Facts& facts, bool& exists) override {
        struct stat st {};
        if (Os().Fstatat(Fd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return Failure(errno, true);
            exists = false;
            return Status();
        }
        exists = true;
        facts = FactsOf(st);
        return Status();
    }

    Status ReadLink(Handle folder, const std::string& name, std::string& target) override {
        std::string link(PATH_MAX, '\0');
        const ssize_t n = Os().Readlinkat(Fd(folder), name.c_str(), link.data(), link.size());
        if (n < 0) return Failure(errno, true);
        if (static_cast<std::size_t>(n) >= link.size() || n == 0) return Failure(ENAMETOOLONG, true);
        link.resize(static_cast<std::size_t>(n));
        target = std::move(link);
        return Status();
    }

    Status Open(Handle folder, const std::string& name, Access access, Handle& file) override {
        int flags = O_NOFOLLOW;
        switch (access) {
            case Access::Read:
            case Access::Hold: flags |= O_RDONLY; break;
            case Access::Write:
            case Access::IntoDevice: flags |= O_WRONLY; break;
            // Exclusive: whatever appeared at the name meanwhile is never written through.
            case Access::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
        }
        const int fd = OpenAt(Fd(folder), name.c_str(), flags, 0666);
        if (fd < 0) return Failure(errno, access != Access::Read);
        if (access == Access::IntoDevice) {
            // Opened without waiting for a reader; written as a blocking file.
            const int now = Os().Fcntl(fd, F_GETFL, 0);
            if (now < 0 || Os().Fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
                const int error = errno;
                Os().Close(fd);
                return Failure(error, true);
            }
        }
        file = fd;
        return Status();
    }

    Status MayWrite(Handle folder, const std::string& name) override {
        if (Os().AccessToWrite(Fd(folder), name.c_str()) != 0) return Failure(errno, true);
        return Status();
    }

    Status NameFits(Handle folder, const std::string& name, bool& fits) override {
        return NameFitsIn(Fd(folder), name, fits);
    }

    Status FreeSpace(Handle folder, Space& space) override { return FreeSpaceIn(Fd(folder), space); }

    Status Remove(Handle folder, const std::string& name) override {
        if (Os().Unlinkat(Fd(folder), name.c_str()) != 0) return Failure(errno, true);
        return Status();
    }

    Status CreateTemporary(Handle folder, Temporary& temp) override {
        temp.hidden.clear();
        if (CanNameUnnamedFiles()) {
            const int fd = OpenAt(Fd(folder), ".", O_TMPFILE | O_RDWR, 0666);
            if (fd >= 0) {
                // Held while written, as a hidden one is: Publish may name it so for a moment.
                (void)Lock(fd, true, false);
                temp.file = fd;
                return Status();
            }
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Failure(errno, true);
        }
        // Under a name others may see: readable by its owner only until it
        // is complete, and locked, so that a later run leaves it alone.
        const auto use = [&](const std::string& name, bool& taken) {
            const int fd = OpenAt(Fd(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            taken = fd < 0 && errno == EEXIST;
            if (fd < 0) return Failure(errno, true);
            // Taken too when a later run's clean-up held it before this lock
            // and removed it.
            struct stat mine {}, there {};
            taken = Lock(fd, true, false).fault() == Fault::InUse || Os().Fstat(fd, &mine) != 0 ||
                    Os().Fstatat(Fd(folder), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                    mine.st_ino != there.st_ino || mine.st_dev != there.st_dev;
            if (taken) {
                Os().Close(fd);
                return Status();
            }
            temp.file = fd;
            temp.hidden = name;
            temp.ownerOnly = true;
            return Status();
        };
        return names_.FirstFree(kNameAttempts, use, Failure(EEXIST, true));
    }

    Status Publish(Handle folder, Temporary& temp, const std::string& name) override {
        const int dir = Fd(folder);
        if (temp.hidden.empty()) {
            // Nothing to replace: the unnamed file takes the name itself.
            if (Os().LinkOpenFile(Fd(temp.file), dir, name.c_str()) == 0) return Status();
            if (errno != EEXIST) return Failure(errno, true);
            for (int attempt = 0; attempt < kNameAttempts && temp.hidden.empty(); ++attempt) {
                const std::string candidate = names_.Next();
                if (Os().LinkOpenFile(Fd(temp.file), dir, candidate.c_str()) == 0) temp.hidden = candidate;
                else if (errno != EEXIST) return Failure(errno, true);
            }
            if (temp.hidden.empty()) return Failure(EEXIST, true);
        }
        // Renamed at once, so that the hidden name exists only for a moment.
        if (Os().Renameat(dir, temp.hidden.c_str(), dir, name.c_str()) != 0) {
            const int error = errno;
            Discard(folder, temp);
            return Failure(error, true);
        }
        temp.hidden.clear();
        return Status();
    }

    Status MoveAside(Handle folder, const std::string& name, std::string& hidden) override {
        hidden.clear();
        const auto use = [&](const std::string& candidate, bool& taken) {
            Status s = Rename(folder, name, candidate);
            taken = s.error() == EEXIST;
            if (s.ok()) hidden = candidate;
            return s.fault() == Fault::FileNotFound ? Status() : s;
        };
        return names_.FirstFree(kNameAttempts, use, Failure(EEXIST, true), HiddenNames::Kind::MovedAside);
    }

    Status Rename(Handle folder, const std::string& from, const std::string& to) override {
        const int dir = Fd(folder);
        // FUSE daemons take no flags on a rename: a look first, then the
        // rename, which a hidden name of its own makes safe enough.
        struct stat st {};
        if (Os().Fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Failure(EEXIST, true);
        if (errno != ENOENT) return Failure(errno, true);
        if (Os().Renameat(dir, from.c_str(), dir, to.c_str()) != 0) return Failure(errno, true);
        return Status();
    }

    // FUSE daemons rename over an existing name in steps: ntfs-3g moves the
    // old file aside first, fusefat was seen to leave it cut short when the
    // stick was pulled.
    bool RenamesInSteps(Handle folder) override {
        struct statfs fs {};
        return Os().Fstatfs(Fd(folder), &fs) == 0 && fs.f_type == kFuseMagic;
    }

    void Discard(Handle folder, Temporary& temp) override {
        if (!temp.hidden.empty()) (void)Os().Unlinkat(Fd(folder), temp.hidden.c_str());
        temp.hidden.clear();
    }

    Status SetNewFileMode(Handle file) override {
        if (Os().Fchmod(Fd(file), NewFileMode()) != 0 && !Unsupported(errno)) return Failure(errno, true);
        return Status();
    }

    Status List(Handle folder, std::vector<std::string>& names) override {
        const int fd = OpenAt(Fd(folder), ".", O_RDONLY | O_DIRECTORY, 0);
        if (fd < 0) return Failure(errno, false);
        DIR* dir = fdopendir(fd);
        if (!dir) {
            const int error = errno;
            Os().Close(fd);
            return Failure(error, false);
        }
        errno = 0;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        const int error = errno;
        closedir(dir);
        return error ? Failure(error, false) : Status();
    }

    Status FlushFolder(Handle folder, Handle inIt) override {
        if (Os().Fsync(Fd(folder)) == 0) return Status();
        // EINVAL: a file system that has nothing to flush for folders.
        if (errno == EINVAL) return Status();
        // EBADF: a folder one may write but not read, held by O_PATH; the
        // whole file system, then, through a file on it.
        if (errno != EBADF || inIt == kNoHandle) return Failure(errno, true);
        struct stat dirStat {}, fileStat {};
        if (Os().Fstat(Fd(folder), &dirStat) != 0 || Os().Fstat(Fd(inIt), &fileStat) != 0)
            return Failure(errno, true);
        if (dirStat.st_dev != fileStat.st_dev) return Failure(EACCES, true);
        return FlushVolume(inIt);
    }

    Status Measure(Handle file, Facts& facts) override {
        struct stat st {};
        if (Os().Fstat(Fd(file), &st) != 0) return Failure(errno, false);
        facts = FactsOf(st);
        return Status();
    }

    // A file's device need not be its folder's: overlayfs gives its files
    // the device of the layer that holds them.
    Status MeasureNew(Handle file, std::uint64_t, Facts& facts) override { return Measure(file, facts); }

    Status Read(Handle file, std::span<std::uint8_t> into, std::size_t& got) override {
        for (;;) {
            const ssize_t n = Os().Read(Fd(file), into.data(), std::min(into.size(), kMaxPerCall));
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return Status();
            }
            if (errno != EINTR) return Failure(errno, false);
        }
    }

    Status Write(Handle file, std::span<const ByteSpan> parts) override { return WriteParts(Fd(file), -1, parts); }

    Status WriteAt(Handle file, std::uint64_t at, std::span<const ByteSpan> parts) override {
        return WriteParts(Fd(file), static_cast<off_t>(at), parts);
    }

    Status CopyRange(Handle from, Handle to, std::uint64_t count, std::span<std::uint8_t> buffer,
                     std::uint64_t& copied, bool& writing) override {
        return Copy(from, to, nullptr, count, buffer, copied, writing);
    }

    Status CopyRangeAt(Handle from, Handle to, std::uint64_t toAt, std::uint64_t count, std::span<std::uint8_t> buffer,
                       std::uint64_t& copied, bool& writing) override {
        return Copy(from, to, &toAt, count, buffer, copied, writing);
    }

    Status Truncate(Handle file, std::uint64_t length) override {
        if (Os().Ftruncate(Fd(file), static_cast<off_t>(length)) != 0) return Failure(errno, true);
        return Status();
    }

    Status KeepAttributes(Handle file, const Facts& old) override {
        // Called once the data is written, as a write by an ordinary user
        // clears set-id bits; owner before mode, as a change of owner does too.
        // A member of the group who is not the owner may still keep the group.
        const int fd = Fd(file);
        if (Os().Fchown(fd, old.owner, old.group) != 0) (void)Os().Fchown(fd, -1, old.group);
        struct stat now {};
        if (Os().Fstat(fd, &now) != 0) return Failure(errno, true);
        mode_t mode = old.mode & 07777;
        // What was granted to the old owner or group is not handed to another.
        if (now.st_uid != old.owner) mode &= ~mode_t{S_ISUID};
        if (now.st_gid != old.group) mode &= ~mode_t{S_ISGID | S_IRWXG};
        if (Os().Fchmod(fd, mode) != 0 && !Unsupported(errno)) return Failure(errno, true);
        return Status();
    }

    Status Lock(Handle file, bool exclusive, bool wait) override {
        // An SMB share turns the lock into a byte-range lock over the whole
        // file, which a Windows server enforces: it would stop the writes that
        // the holder makes through its other descriptors. No lock there.
        struct statfs fs {};
        if (Os().Fstatfs(Fd(file), &fs) == 0 && IsSmb(fs.f_type)) return Failure(ENOLCK, false);
        const int op = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
        while (Os().Flock(Fd(file), op) != 0) {
            if (errno != EINTR) return Failure(errno, false);
        }
        return Status();
    }

    Status StartWriteBack(Handle file, std::uint64_t offset, std::uint64_t count) override {
        if (Os().SyncFileRange(Fd(file), static_cast<off_t>(offset), static_cast<off_t>(count)) != 0)
            return Failure(errno, true);
        return Status();
    }

    Status Flush(Handle file) override {
        if (Os().Fsync(Fd(file)) != 0) return Failure(errno, true);
        return Status();
    }

    Status CanFlushVolume(Handle file, bool& can) override {
        can = false;
        struct statfs fs {};
        if (Os().Fstatfs(Fd(file), &fs) != 0) return Failure(errno, false);
        // Only file systems whose syncfs is known to write every file's data
        // and names: not FUSE (the daemon need not hear of it), nor a network
        // file system (CIFS sends the server no flush for it).
        can = std::find(std::begin(kFlushedWhole), std::end(kFlushedWhole), fs.f_type) != std::end(kFlushedWhole);
        return Status();
    }

    Status FlushVolume(Handle file) override {
        if (Os().Syncfs(Fd(file)) != 0) return Failure(errno, true);
        return Status();
    }

    Status Close(Handle file) override {
        // No retry on EINTR: on Linux the descriptor is gone either way.
        if (Os().Close(Fd(file)) != 0) return Failure(errno, true);
        return Status();
    }

private:
    // At toAt in to, or at its position without it.
    Status Copy(Handle from, Handle to, const std::uint64_t* toAt, std::uint64_t count, std::span<std::uint8_t> buffer,
                std::uint64_t& copied, bool& writing) {
        copied = 0;
        // A pipe or device as the output would be handed the source's cached
        // pages themselves, which may change after they were checked.
        struct stat out {};
        writing = true;
        if (Os().Fstat(Fd(to), &out) != 0) return Failure(errno, true);
        if (S_ISREG(out.st_mode)) {
            bool spliced = false;
            const off_t at = toAt ? static_cast<off_t>(*toAt) : -1;
            if (Status s = SpliceRange(Fd(from), Fd(to), at, count, buffer, copied, spliced, writing); !s.ok() || spliced)
                return s;
        }
        // Where the system cannot splice: through the buffer.
        return CopyThroughBuffer(*this, from, to, count, buffer, copied, writing, toAt);
    }

    HiddenNames names_{NameSeed()};
};

}  // namespace
}  // namespace posix

System& NativeSystem() {
    static posix::PosixSystem system;
    return system;
}

}  // namespace engine
