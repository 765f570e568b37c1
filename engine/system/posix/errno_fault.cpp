/*
 * Maps errno values to Fault kinds in one switch; the Status keeps the raw number as well, which
 * MoveAside compares with EEXIST.
 */
#include "system/posix/errno_fault.h"

#include <cerrno>

namespace engine::posix {

Status Failure(int error, bool writing) {
    // Zero becomes EIO, so a call that left errno unset still yields a failure, through the
    // default case.
    if (error == 0) error = EIO;
    Fault kind;
    switch (error) {
        case ENOENT: kind = Fault::FileNotFound; break;
        case ENOTDIR: kind = Fault::NotAFolder; break;
        case ENAMETOOLONG: kind = Fault::NameTooLong; break;
        case ELOOP:
        case EILSEQ:
        case EINVAL: kind = Fault::InvalidName; break;
        case EACCES:
        case EPERM:
        case ETXTBSY: kind = Fault::AccessDenied; break;
        case EROFS: kind = Fault::ReadOnly; break;
        case EISDIR: kind = Fault::IsFolder; break;
        case ENXIO:  // a pipe nobody reads, opened without blocking
        case ENODEV: kind = Fault::NotARegularFile; break;
        case ENOMEM: kind = Fault::OutOfMemory; break;
        case ENOSPC:
        case EDQUOT: kind = Fault::DiskFull; break;
        case EFBIG: kind = Fault::FileTooLarge; break;
        // What a non-waiting Lock gets while another holds the file; CreateTemporary then counts
        // the name as taken.
        case EWOULDBLOCK: kind = Fault::InUse; break;
        default: kind = writing ? Fault::WriteError : Fault::ReadError; break;
    }
    return Status(kind, {}, error);
}

}  // namespace engine::posix
