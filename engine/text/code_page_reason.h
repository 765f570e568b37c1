// The pieces of the reason a path cannot be stored in a template, shared by
// both systems' code pages, which add what the user can do there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// "第 3 个字节 0xFF 不是 UTF-8 文字的一部分。" for the first byte of in that
// is not part of a UTF-8 sequence; "" when in is UTF-8.
std::string FirstNotUtf8(std::string_view in);

// A character as a message shows it: "“ä”（U+00E4）".
std::string ShownCharacter(std::string_view utf8);

}  // namespace engine
