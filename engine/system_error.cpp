/*
 * Turns an errno value and the path it came from into a Status that messages can tell. FaultOf
 * picks the kind of failure, asking the file system again just for ENOENT, and SystemError wraps
 * that kind with the path and the raw number. The writing flag matters for errors outside the list
 * alone.
 */
#include "system_error.h"

#include <sys/stat.h>

#include <cerrno>

#include "file_access.h"
#include "paths.h"

namespace engine {
namespace {

Fault FaultOf(int error, const std::string& path, bool writing) {
    switch (error) {
        case ENOENT: {
            // An empty path names no file at all, so the name is blamed before any folder is
            // looked for.
            if (path.empty()) return Fault::InvalidName;
            // ENOENT names no culprit; a missing folder is the likelier help.
            const std::string folder = FolderOf(path);
            struct stat st {};
            // For "a/b.txt" with no "a" this gives FolderNotFound. With "a" present, or no folder
            // part to look at, the file itself is missing.
            if (!folder.empty() && Files().Stat(folder.c_str(), &st) != 0) return Fault::FolderNotFound;
            return Fault::FileNotFound;
        }
        case ENOTDIR: return Fault::NotAFolder;
        case ENAMETOOLONG:
        case ELOOP:
        case EILSEQ:
        case EINVAL: return Fault::InvalidName;
        case EACCES:
        case EPERM:
        case ETXTBSY: return Fault::AccessDenied;
        case EROFS: return Fault::ReadOnly;
        case EISDIR: return Fault::IsFolder;
        case ENXIO:  // a pipe nobody reads, opened without blocking
        case ENODEV: return Fault::NotARegularFile;
        case ENOMEM: return Fault::OutOfMemory;
        case ENOSPC:
        case EDQUOT: return Fault::DiskFull;
        case EFBIG: return Fault::FileTooLarge;
        default: return writing ? Fault::WriteError : Fault::ReadError;
    }
}

}  // namespace

Status SystemError(int error, const std::string& path, bool writing) {
    const Fault kind = FaultOf(error, path, writing);
    // Lack of memory has nothing to do with the file, so its path is dropped while the raw error
    // stays.
    return Status(kind, kind == Fault::OutOfMemory ? std::string() : path, error);
}

}  // namespace engine
