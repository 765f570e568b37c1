// Conversion between UTF-8, the text of paths in memory, and the code page of
// path text inside template files: GB18030, which contains GBK.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// False when in is not well-formed UTF-8 (overlong forms and surrogates included).
bool IsUtf8(std::string_view in) noexcept;

// False when in is not UTF-8; otherwise out holds its GB18030 bytes, with
// "€" as the single byte 0x80, as the Chinese Windows code page stores it.
bool Utf8ToCodePage(std::string_view in, std::string& out);

// False when in is not valid GB18030 (0x80 alone reads as "€"); otherwise out
// holds its UTF-8 bytes.
bool CodePageToUtf8(std::string_view in, std::string& out);

// in with every byte that is not part of a UTF-8 sequence shown as U+FFFD.
std::string ShowableUtf8(std::string_view in);

}  // namespace engine
