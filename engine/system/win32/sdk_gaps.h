// What Windows 10 has that Debian's MinGW-w64 headers lack, or hide behind a
// version test that no _WIN32_WINNT value passes.
#pragma once

#include <windows.h>

namespace engine::win32 {

// Classes of NtSetInformationFile and NtQueryInformationFile.
constexpr ULONG kFileInternalInformation = 6;
constexpr ULONG kFileRenameInformation = 10;
constexpr ULONG kFileDispositionInformation = 13;
constexpr ULONG kFileDispositionInformationEx = 64;
constexpr ULONG kFileRenameInformationEx = 65;

constexpr DWORD kErrorDirectoryNotSupported = 336;
constexpr DWORD kErrorStoppedOnSymlink = 681;
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

}  // namespace engine::win32
