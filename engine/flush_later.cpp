#include "flush_later.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>

#include "file_access.h"
#include "new_file.h"
#include "system_error.h"

namespace engine {
namespace {

constexpr long kFuseMagic = 0x65735546;
// Below this, a piece is left to the flush at the end, which writes such
// pieces together; starting each one's write-back cost more than it saved.
constexpr std::uint64_t kStartWriteBack = std::uint64_t{32} << 10;
// From this size on the start costs little beside the copy, and is made in line.
constexpr std::uint64_t kStartInLine = std::uint64_t{1} << 20;

}  // namespace

Status FlushLater::Add(File& file, const std::string& folder, std::uint64_t length) {
    auto known = std::find_if(folders_.rbegin(), folders_.rend(), [&](const Folder& f) { return f.path == folder; });
    if (known == folders_.rend()) {
        struct stat st {};
        struct statfs fs {};
        if (Files().Fstat(file.fd(), &st) != 0 || Files().Fstatfs(file.fd(), &fs) != 0) return file.Failed(errno);
        File dir;
        const Status open = File::Open(folder, O_RDONLY | O_DIRECTORY, 0, dir);
        if (!open.ok() && open.error() != EACCES && open.error() != EPERM) return open;
        folders_.push_back(Folder{folder, st.st_dev, fs.f_type == kFuseMagic || !open.ok()});
        known = folders_.rbegin();
    }
    if (known->oneByOne) return file.Flush();
    // Its write-back starts now, while the next pieces are made, as ext4 does
    // for a file truncated before it is written. Where the thread has enough
    // to do, the disk is busy anyway: the piece is left to the final flush.
    if (length < kStartWriteBack) return Status();
    if (length < kStartInLine) {
        (void)writeBack_.Take(file);
        return Status();
    }
    if (Files().SyncFileRange(file.fd(), 0, 0) != 0) return file.Failed(errno);
    return Status();
}

Status FlushLater::Finish() {
    if (Status s = writeBack_.Finish(); !s.ok()) return s;
    std::vector<dev_t> synced;
    for (const Folder& folder : folders_) {
        if (folder.oneByOne) {
            // The names: the folder itself; one that cannot be opened leaves
            // them to the template's flush beside them, of its whole file system.
            if (Status s = FlushFolder(folder.path); !s.ok() && s.error() != EACCES && s.error() != EPERM) return s;
            continue;
        }
        if (std::find(synced.begin(), synced.end(), folder.dev) != synced.end()) continue;
        File dir;
        if (Status s = File::Open(folder.path, O_RDONLY | O_DIRECTORY, 0, dir); !s.ok()) return s;
        // Data and names alike: the folders need no flush of their own.
        if (Files().Syncfs(dir.fd()) != 0) return SystemError(errno, folder.path, true);
        synced.push_back(folder.dev);
    }
    folders_.clear();
    return Status();
}

}  // namespace engine
