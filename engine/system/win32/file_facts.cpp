#include "system/win32/file_facts.h"

#include "system/win32/error_fault.h"

namespace engine::win32 {
namespace {

Stamp StampOf(LARGE_INTEGER ticks) {
    // 100-nanosecond ticks since 1601.
    constexpr std::int64_t kPerSecond = 10'000'000;
    return Stamp{ticks.QuadPart / kPerSecond, (ticks.QuadPart % kPerSecond) * 100};
}

}  // namespace

Status FactsOf(HANDLE file, Facts& facts) {
    if (GetFileType(file) != FILE_TYPE_DISK) {  // a pipe or a console
        facts = Facts{};
        return Status();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(file, &info) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return Failure(GetLastError(), false);
    Facts f;
    f.id = FileId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    f.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    f.links = info.nNumberOfLinks;
    f.modified = StampOf(basic.LastWriteTime);
    f.changed = StampOf(basic.ChangeTime);
    f.attributes = info.dwFileAttributes & kKeptAttributes;
    f.kind = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::Regular;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
            return Failure(GetLastError(), false);
        if (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT)
            f.kind = Kind::Link;
    }
    facts = f;
    return Status();
}

}  // namespace engine::win32
