#pragma once

#include <string>
#include <string_view>

// The window's texts are UTF-16, the engine's paths and messages UTF-8.
// A surrogate without its pair, or bytes that are not UTF-8, become U+FFFD.
std::string ToUtf8(std::u16string_view strText);
std::u16string FromUtf8(std::string_view strBytes);
