/*
 * Sorts Win32 and NTSTATUS codes into Faults, keeping a Win32 code in the Status beside each.
 * Failure goes by the code alone; NtFailure picks out two statuses first and hands the rest to
 * Failure. PathFailure also looks at the disk, walking up from the path, where the code alone is
 * ambiguous, so its answer reflects what is there after the failed call, not during it.
 */
#include "system/win32/error_fault.h"

// clang-format off
#include <windows.h>
#include <winternl.h>
#include <ntstatus.h>
// clang-format on

#include "system/win32/sdk_gaps.h"
#include "system/win32/system_path.h"

namespace engine::win32 {
namespace {

// What is at path, or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::string& path) {
    std::wstring wide;
    if (path.empty() || !SystemPath(path, wide).ok()) return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(wide.c_str());
}

// Keeps the separator of a root, since "C:" would mean the current folder on that drive:
// "C:\a.txt" gives "C:\", "\a" gives "\", "x\a" gives "x". A root gives itself back, which is what
// ends the walk in Missing.
std::string FolderPart(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return {};
    return path.substr(0, cut == 0 || (cut == 2 && path[1] == ':') ? cut + 1 : cut);
}

// A missing name names no culprit: the folder that is missing, or the part of
// it that is a file, is the likelier help.
Fault Missing(const std::string& path) {
    const std::string folder = FolderPart(path);
    if (folder.empty()) return Fault::FileNotFound;
    // Climbs to the nearest ancestor that exists. For "C:\a\b\f.txt" with C:\a a file, "C:\a\b"
    // has no attributes, then "C:\a" is found not to be a folder: NotAFolder. Were C:\a a folder,
    // the answer would be FolderNotFound, as b is what is missing.
    for (std::string up = folder;; up = FolderPart(up)) {
        const DWORD attributes = AttributesOf(up);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Fault::NotAFolder;
            return up == folder ? Fault::FileNotFound : Fault::FolderNotFound;
        }
        // Nothing is left above: a relative path ran out, or a root repeats itself. Without the
        // second test a missing drive would loop forever.
        if (FolderPart(up).empty() || FolderPart(up) == up) return Fault::FolderNotFound;
    }
}

Fault FaultOf(DWORD error, bool writing) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return Fault::FileNotFound;
        case ERROR_PATH_NOT_FOUND: return Fault::FolderNotFound;
        case ERROR_DIRECTORY: return Fault::NotAFolder;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_NO_UNICODE_TRANSLATION:
        case kErrorStoppedOnSymlink:
        case ERROR_CANT_RESOLVE_FILENAME: return Fault::InvalidName;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_CANT_ACCESS_FILE: return Fault::AccessDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return Fault::InUse;
        case ERROR_WRITE_PROTECT: return Fault::ReadOnly;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES: return Fault::OutOfMemory;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kErrorDiskQuotaExceeded: return Fault::DiskFull;
        case ERROR_FILE_TOO_LARGE: return Fault::FileTooLarge;
        case ERROR_FILENAME_EXCED_RANGE: return Fault::NameTooLong;
        // Only here does writing matter; the codes above mean the same for both directions.
        default: return writing ? Fault::WriteError : Fault::ReadError;
    }
}

}  // namespace

Status Failure(unsigned long error, bool writing) {
    return Status(FaultOf(error, writing), {}, static_cast<int>(error));
}

Status NtFailure(long status, bool writing) {
    // Win32 folds these into codes that say less.
    if (status == STATUS_FILE_IS_A_DIRECTORY) return Status(Fault::IsFolder, {}, ERROR_ACCESS_DENIED);
    if (status == STATUS_NOT_A_DIRECTORY) return Status(Fault::NotAFolder, {}, ERROR_DIRECTORY);
    return Failure(RtlNtStatusToDosError(status), writing);
}

Status PathFailure(unsigned long error, const std::string& path, bool writing) {
    // "file\" names the file as a folder.
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        // All trailing separators go before the lookup, as they would ask for a folder again.
        std::string named = path;
        while (!named.empty() && (named.back() == '\\' || named.back() == '/')) named.pop_back();
        const DWORD attributes = AttributesOf(named);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Status(Fault::NotAFolder, {}, static_cast<int>(error));
    }
    // Only the Fault is refined; the Status keeps the code of the call that failed, whatever the
    // lookups meet.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return Status(path.empty() ? Fault::InvalidName : Missing(path), {}, static_cast<int>(error));
    if (error == ERROR_ACCESS_DENIED) {
        // Win32 answers so for a folder opened as a file, too.
        const DWORD attributes = AttributesOf(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Status(Fault::IsFolder, {}, static_cast<int>(error));
    }
    return Failure(error, writing);
}

}  // namespace engine::win32
