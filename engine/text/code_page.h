// Conversion between UTF-8, the text of paths in memory, and the code page of
// path text inside template files: Chinese Windows' (GBK), with "€" as the
// single byte 0x80. Each system converts with its own means.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// False when in is not UTF-8 or has a character the code page cannot hold;
// otherwise out holds its code page bytes.
bool Utf8ToCodePage(std::string_view in, std::string& out);

// Why Utf8ToCodePage refused in, in the user's words: the first byte that
// is not UTF-8 (notUtf8 then true) or the first character the code page
// lacks, which code page, and what the user can do about it.
std::string WhyNotInCodePage(std::string_view in, bool& notUtf8);

// False when in is not valid in the code page (0x80 alone reads as "€");
// otherwise out holds its UTF-8 bytes.
bool CodePageToUtf8(std::string_view in, std::string& out);

}  // namespace engine
