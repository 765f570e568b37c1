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

}  // namespace

Status FlushLater::Add(const File& file, const std::string& folder) {
    auto known = std::find_if(folders_.rbegin(), folders_.rend(), [&](const Folder& f) { return f.path == folder; });
    if (known == folders_.rend()) {
        struct stat st {};
        struct statfs fs {};
        if (Files().Fstat(file.fd(), &st) != 0 || Files().Fstatfs(file.fd(), &fs) != 0) return file.Failed(errno);
        folders_.push_back(Folder{folder, st.st_dev, fs.f_type == kFuseMagic});
        known = folders_.rbegin();
    }
    if (known->fuse) return file.Flush();
    return Status();
}

Status FlushLater::Finish() {
    std::vector<dev_t> synced;
    for (const Folder& folder : folders_) {
        if (folder.fuse) {
            if (Status s = FlushFolder(folder.path); !s.ok()) return s;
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
