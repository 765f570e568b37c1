// Opening a name relative to an open folder, as openat does: the native call
// takes the folder's handle as the root of the name, so a folder renamed or
// swapped meanwhile never sends the open elsewhere.
#pragma once

#include <windows.h>

#include <string>

#include <splitmerge/errors.h>

namespace engine::win32 {

// name as one component in UTF-16, without the trailing dots and spaces that
// Win32 drops: InvalidName for an empty name, one that is not UTF-8 or holds
// a separator or a ":" (a stream); NameTooLong; DeviceName for CON, NUL...
[[nodiscard]] Status ComponentName(const std::string& name, std::wstring& out);

struct RelativeOpen {
    ACCESS_MASK access = 0;
    ULONG share = 0;
    ULONG disposition = 0;  // FILE_OPEN, FILE_CREATE
    ULONG options = 0;      // beyond synchronous I/O and never following a link at the name
    ULONG attributes = FILE_ATTRIBUTE_NORMAL;
};

// Opens name in folder; the failure is the native status's fault.
[[nodiscard]] Status OpenRelative(HANDLE folder, const std::wstring& name, const RelativeOpen& how, bool writing,
                                  HANDLE& file);

// Whether an open name failed because nothing is there.
bool IsMissing(const Status& s);

}  // namespace engine::win32
