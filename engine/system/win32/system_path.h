// The form in which a path reaches Win32: UTF-16, absolute, with the prefix
// that lifts the 260-character limit, and never a device.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <splitmerge/errors.h>

namespace engine::win32 {

// path (UTF-8, "\" or "/", relative to the current folder or absolute, local
// or UNC) as "\\?\C:\..." or "\\?\UNC\server\share\...". InvalidName for an
// empty path, text that is not UTF-8 or a ":" past the drive (a stream of a
// file); NameTooLong for a part longer than kLongestName; DeviceName when
// the last part names a device.
[[nodiscard]] Status SystemPath(const std::string& path, std::wstring& out);

// A name that Win32 opens as a device in every folder: CON, PRN, AUX, NUL,
// COM1-9, LPT1-9 (and with the superscript digits), CONIN$, CONOUT$, in any
// case, alone or followed by an extension, spaces or dots.
bool IsDeviceName(std::wstring_view leaf);

// The longest name in a folder that Windows' file systems take, in UTF-16 units.
inline constexpr std::size_t kLongestName = 255;

}  // namespace engine::win32
