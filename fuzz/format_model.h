// The piece and template records and the piece names, read the plain way and
// from the format alone: what the fuzzers hold the engine's answers against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// A piece record: false when the file cannot hold one.
bool ModelPiece(std::string_view file, std::string& data, std::int32_t& lSize);

// A template record, its path still in the code page's bytes: false when the
// file is too short for the record it announces.
struct ModelTemplate {
    std::int32_t fileLength = 0;
    std::string pathBytes;
    std::int16_t pieceCount = 0;
    std::int32_t firstIndex = 0;
};
bool ReadModelTemplate(std::string_view file, ModelTemplate& tpl);

// path, ".", the number in decimal with at least three digits, and a minus
// sign before the digits of a negative number.
std::string PieceName(const std::string& path, std::int32_t number);

// The template file with path bytes in its record's path, or unchanged when
// it holds no whole record; whatever followed the record stays.
std::string WithPath(std::string_view templateFile, std::string_view path);

// The model knows the code page by ASCII and a handful of characters (two
// spellings of the euro sign, a trail byte that is a backslash, a four-byte
// character, a byte that is never valid). This rewrites the path of a whole
// template record so that it holds nothing else; the rest stays as it was.
std::string WithKnownPath(std::string_view templateFile);

// The path's text in UTF-8, or false when the code page holds no such text.
// Only for paths made of what WithKnownPath leaves.
bool PathText(std::string_view bytes, std::string& text);

}  // namespace fuzz
