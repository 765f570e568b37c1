/*
 * Opens one name inside an already open folder through the native call. ComponentName first turns
 * the UTF-8 name into a form that can only mean one entry of that folder; OpenRelative then hands
 * it over with the folder's handle as root. The native call does none of Win32's name folding, so
 * those rules are applied here beforehand.
 */
#include "system/win32/relative_open.h"

// clang-format off
#include <winternl.h>
#include <ntstatus.h>
// clang-format on

#include "system/win32/error_fault.h"
#include "system/win32/system_path.h"
#include "system/win32/wide_text.h"

namespace engine::win32 {

Status ComponentName(const std::string& name, std::wstring& out) {
    std::wstring wide;
    if (!ToWide(name, wide)) return Status(Fault::InvalidName);
    // Win32 drops trailing dots and spaces from every name it is given: "a."
    // is "a" to every other program, and must be here too.
    while (!wide.empty() && (wide.back() == L'.' || wide.back() == L' ')) wide.pop_back();
    // The explicit count of 4 puts the NUL into the searched set. "." and ".." were trimmed to
    // nothing above, so they are refused here too.
    if (wide.empty() || wide.find_first_of(L"\\/:\0", 0, 4) != std::wstring::npos) return Status(Fault::InvalidName);
    // Measured after trimming: 255 letters and a final dot still fit.
    if (wide.size() > kLongestName) return Status(Fault::NameTooLong, {}, ERROR_FILENAME_EXCED_RANGE);
    if (IsDeviceName(wide)) return Status(Fault::DeviceName);
    out = std::move(wide);
    return Status();
}

Status OpenRelative(HANDLE folder, const std::wstring& name, const RelativeOpen& how, bool writing, HANDLE& file) {
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    // In bytes, without a terminator. A name from ComponentName takes at most 510, well within a
    // USHORT.
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE opened = nullptr;
    // Synchronous I/O requires SYNCHRONIZE, so it is added to whatever access the caller asks for.
    const NTSTATUS status =
        NtCreateFile(&opened, how.access | SYNCHRONIZE, &object, &io, nullptr, how.attributes, how.share,
                     how.disposition, how.options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (!NT_SUCCESS(status)) return NtFailure(status, writing);
    // Set only on success; after a failure the caller's handle is as it was.
    file = opened;
    return Status();
}

bool IsMissing(const Status& s) {
    return s.error() == ERROR_FILE_NOT_FOUND || s.error() == ERROR_PATH_NOT_FOUND;
}

}  // namespace engine::win32
