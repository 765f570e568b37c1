/*
 * Reads a link's stored text from its reparse data. LinkTarget fetches the raw buffer through the
 * handle, finds where the names begin for the link's kind and cuts one out with Slice. The
 * printable name is preferred; the native one serves when that is empty, with its prefix
 * rewritten. The caller's string is left to ToUtf8, the last step.
 */
#include "system/win32/link_target.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

#include "system/win32/error_fault.h"
#include "system/win32/wide_text.h"

namespace engine::win32 {
namespace {

// The reparse data of the two link kinds, as the file system hands it out
// (the kernel's headers have it; the user-mode ones do not).
struct ReparseHeader {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
};
constexpr ULONG kSymlinkRelative = 1;

// Offset and length count bytes, not characters, and come from the buffer itself, so their sum is
// checked as size_t, where two USHORTs cannot wrap. A range past end gives an empty string, which
// LinkTarget treats like a missing name.
std::wstring Slice(const BYTE* names, std::size_t end, USHORT offset, USHORT length) {
    if (std::size_t{offset} + length > end) return {};
    std::wstring out(length / sizeof(wchar_t), L'\0');
    std::memcpy(out.data(), names + offset, out.size() * sizeof(wchar_t));
    return out;
}

}  // namespace

Status LinkTarget(HANDLE file, std::string& target) {
    std::vector<BYTE> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                         &got, nullptr))
        return Failure(GetLastError(), false);
    ReparseHeader head{};
    if (got < sizeof head) return Failure(ERROR_INVALID_REPARSE_DATA, false);
    std::memcpy(&head, buffer.data(), sizeof head);
    std::size_t names = sizeof head;
    ULONG flags = 0;
    // Symbolic links carry a flags word between the header and the names, junctions do not: names
    // start at byte 20 or 16. The offsets in the header count from there.
    if (head.tag == IO_REPARSE_TAG_SYMLINK) {
        if (got < names + sizeof flags) return Failure(ERROR_INVALID_REPARSE_DATA, false);
        std::memcpy(&flags, buffer.data() + names, sizeof flags);
        names += sizeof flags;
    } else if (head.tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return Failure(ERROR_NOT_A_REPARSE_POINT, false);
    }
    const BYTE* base = buffer.data() + names;
    // Cannot wrap below zero: got was checked against names on both ways here.
    const std::size_t end = got - names;
    std::wstring text = Slice(base, end, head.printOffset, head.printLength);
    if (text.empty()) {
        // The native form: "\??\C:\..." or "\??\UNC\server\...".
        text = Slice(base, end, head.substituteOffset, head.substituteLength);
        if (text.starts_with(L"\\??\\UNC\\")) text = L"\\\\" + text.substr(8);
        else if (text.starts_with(L"\\??\\")) text = text.substr(4);
    }
    // A relative link may be a single character, such as "a". A junction leaves flags at 0 and so
    // needs two.
    if (text.empty() || ((flags & kSymlinkRelative) == 0 && text.size() < 2)) return Failure(ERROR_INVALID_REPARSE_DATA, false);
    if (!ToUtf8(text, target)) return Failure(ERROR_NO_UNICODE_TRANSLATION, false);
    return Status();
}

}  // namespace engine::win32
