/*
 * Fills Facts from an open handle. The two FactsOf differ in where identity, size and link count
 * come from: one asks the file for everything, the other takes the volume from its caller. Both
 * end in Complete, which adds the rest and writes the caller's facts only once every query has
 * succeeded.
 */
#include "system/win32/file_facts.h"

// clang-format off
#include <winternl.h>
// clang-format on

#include "system/win32/error_fault.h"
#include "system/win32/sdk_gaps.h"

namespace engine::win32 {
namespace {

// Seconds stay counted from 1601, not 1970, so a Stamp compares only with others made here.
// 15,000,000 ticks give 1 second and 500,000,000 nanoseconds.
Stamp StampOf(LARGE_INTEGER ticks) {
    // 100-nanosecond ticks since 1601.
    constexpr std::int64_t kPerSecond = 10'000'000;
    return Stamp{ticks.QuadPart / kPerSecond, (ticks.QuadPart % kPerSecond) * 100};
}

// What both ways of asking share: times, attributes and the kind they give.
Status Complete(HANDLE file, Facts& f, Facts& facts) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return Failure(GetLastError(), false);
    const DWORD attributes = basic.FileAttributes;
    f.modified = StampOf(basic.LastWriteTime);
    f.changed = StampOf(basic.ChangeTime);
    f.attributes = attributes & kKeptAttributes;
    f.kind = attributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::Regular;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
            return Failure(GetLastError(), false);
        // Overrides Folder, since a junction or a link to a folder carries the directory attribute
        // too. Reparse points with other tags keep the kind their attributes gave.
        if (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT)
            f.kind = Kind::Link;
    }
    facts = f;
    return Status();
}

}  // namespace

Status FactsOf(HANDLE file, Facts& facts) {
    if (GetFileType(file) != FILE_TYPE_DISK) {  // a pipe or a console
        // Success with default facts: Kind::Other and a zero id, so two pipes compare as the same
        // file by id.
        facts = Facts{};
        return Status();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return Failure(GetLastError(), false);
    Facts f;
    // The high half is widened before the shift, which would overflow 32 bits: high 1 and low 2
    // give 4294967298.
    f.id = FileId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    f.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    f.links = info.nNumberOfLinks;
    return Complete(file, f, facts);
}

Status FactsOf(HANDLE file, std::uint64_t volume, Facts& facts) {
    // The file index is the one GetFileInformationByHandle gives: Windows
    // takes it from this same class.
    struct {
        LARGE_INTEGER IndexNumber;
    } internal{};
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtQueryInformationFile(file, &io, &internal, sizeof internal,
                                                   static_cast<FILE_INFORMATION_CLASS>(kFileInternalInformation));
    if (!NT_SUCCESS(status)) return Failure(RtlNtStatusToDosError(status), false);
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
        return Failure(GetLastError(), false);
    Facts f;
    // volume must be the serial number the other FactsOf reports, or the same file would get two
    // different ids.
    f.id = FileId{volume, static_cast<std::uint64_t>(internal.IndexNumber.QuadPart)};
    f.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    f.links = standard.NumberOfLinks;
    return Complete(file, f, facts);
}

}  // namespace engine::win32
