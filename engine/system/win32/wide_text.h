// Text at the Win32 boundary: UTF-8 inside the engine, UTF-16 at every
// system call.
#pragma once

#include <string>
#include <string_view>

namespace engine::win32 {

// False when in is not well-formed in codePage (UTF-8 unless given:
// overlong forms and surrogates included): nothing is replaced on the way.
bool ToWide(std::string_view in, std::wstring& out, unsigned codePage = 65001 /* CP_UTF8 */);

// False when in holds a surrogate without its pair.
bool ToUtf8(std::wstring_view in, std::string& out);

}  // namespace engine::win32
