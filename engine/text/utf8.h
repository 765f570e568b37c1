// UTF-8, the text of paths and messages in memory.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// False when in is not well-formed UTF-8 (overlong forms and surrogates included).
bool IsUtf8(std::string_view in) noexcept;

// Length of the well-formed UTF-8 sequence at in[pos], or 0.
std::size_t Utf8SequenceLength(std::string_view in, std::size_t pos) noexcept;

// How many UTF-16 units in takes, as FAT, exFAT and NTFS count names; a byte
// that is not part of a UTF-8 sequence counts as one.
std::size_t Utf16Units(std::string_view in) noexcept;

// in with every byte that is not part of a UTF-8 sequence shown as U+FFFD.
std::string ShowableUtf8(std::string_view in);

}  // namespace engine
