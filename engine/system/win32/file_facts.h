// What the engine knows of a file, read from its handle.
#pragma once

#include <windows.h>

#include "system/system.h"

namespace engine::win32 {

// The attributes a successor carries over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The file is the same as another when volume serial and file index agree.
// Symbolic links and junctions are Links; other reparse points (deduplicated
// or cloud files) hold their data and count as what they are.
[[nodiscard]] Status FactsOf(HANDLE file, Facts& facts);
// The same for a file on a disk whose volume serial is known: that of the
// folder it was just made in. Asking a file for its volume is what costs
// there (under wine it walks up the file's folders and asks another process).
[[nodiscard]] Status FactsOf(HANDLE file, std::uint64_t volume, Facts& facts);

}  // namespace engine::win32
