#include "format_model.h"

#include <iterator>

#include "fuzz_support.h"
#include "little_endian.h"

namespace fuzz {
namespace {

constexpr std::size_t kPieceHeader = 10;  // dimensions, count, lower bound
constexpr std::size_t kPieceTrailer = 4;  // lSize
constexpr std::size_t kTemplateHead = 6;  // lFileLength, path length
constexpr std::size_t kTemplateTail = 6;  // iPieceCount, lFirstIndex
constexpr std::size_t kLongestPath = 0xFFFF;

struct Character {
    std::string_view codePage;
    std::string_view utf8;
    bool valid;
};

// Each starts with a byte of its own, so a path reads back one way only.
// "数" and "据" are the worked example's; 0x80 is the euro sign as Windows
// writes it, A2 E3 as GB18030 does.
constexpr Character kKnown[] = {
    {"\x80", "\xE2\x82\xAC", true},                      // €
    {"\xA2\xE3", "\xE2\x82\xAC", true},                  // €
    {"\xCA\xFD", "\xE6\x95\xB0", true},                  // 数
    {"\xBE\xDD", "\xE6\x8D\xAE", true},                  // 据
    {"\x81\x5C", "\xE4\xB9\x97", true},                  // 乗, whose second byte is "\"
    {"\x90\x30\x81\x30", "\xF0\x90\x80\x80", true},      // U+10000, outside GBK
    {"\xFF", "", false},                                 // never a GB18030 byte
};

// The known character that bytes start with, or nullptr.
const Character* KnownAt(std::string_view bytes) {
    for (const Character& k : kKnown)
        if (bytes.substr(0, k.codePage.size()) == k.codePage) return &k;
    return nullptr;
}

}  // namespace

bool ModelPiece(std::string_view file, std::string& data, std::int32_t& lSize) {
    if (file.size() < kPieceHeader + kPieceTrailer) return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    if (Le(p, 2) != 1) return false;
    const std::uint64_t count = Le(p + 2, 4);
    if (kPieceHeader + count + kPieceTrailer > file.size()) return false;
    data.assign(file.substr(kPieceHeader, count));
    lSize = static_cast<std::int32_t>(Le(p + kPieceHeader + count, 4));
    return true;
}

bool ReadModelTemplate(std::string_view file, ModelTemplate& tpl) {
    if (file.size() < kTemplateHead + kTemplateTail) return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::size_t pathBytes = Le(p + 4, 2);
    if (kTemplateHead + pathBytes + kTemplateTail > file.size()) return false;
    const std::uint8_t* tail = p + kTemplateHead + pathBytes;
    tpl.fileLength = static_cast<std::int32_t>(Le(p, 4));
    tpl.pathBytes.assign(file.substr(kTemplateHead, pathBytes));
    tpl.pieceCount = static_cast<std::int16_t>(Le(tail, 2));
    tpl.firstIndex = static_cast<std::int32_t>(Le(tail + 2, 4));
    return true;
}

std::string PieceName(const std::string& path, std::int32_t number) {
    const std::int64_t wide = number;
    std::string digits = std::to_string(wide < 0 ? -wide : wide);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    return path + "." + (wide < 0 ? "-" : "") + digits;
}

std::string WithKnownPath(std::string_view templateFile) {
    ModelTemplate tpl;
    if (!ReadModelTemplate(templateFile, tpl)) return std::string(templateFile);
    std::string path;
    for (std::string_view left = tpl.pathBytes; !left.empty();) {
        const auto byte = static_cast<std::uint8_t>(left[0]);
        std::string_view known = left.substr(0, 1);
        std::size_t taken = 1;
        // A known character stays itself; any other byte from 0x80 up becomes one.
        if (const Character* k = byte >= 0x80 ? KnownAt(left) : nullptr) {
            known = k->codePage;
            taken = known.size();
        } else if (byte >= 0x80) {
            known = kKnown[(byte - 0x80) % std::size(kKnown)].codePage;
        }
        if (path.size() + known.size() > kLongestPath) break;
        path += known;
        left.remove_prefix(taken);
    }
    return WithPath(templateFile, path);
}

std::string WithPath(std::string_view templateFile, std::string_view path) {
    ModelTemplate tpl;
    if (!ReadModelTemplate(templateFile, tpl)) return std::string(templateFile);
    std::string out(templateFile.substr(0, 4));
    PutLe(out, static_cast<std::uint32_t>(path.size()), 2);
    out += path;
    out += templateFile.substr(kTemplateHead + tpl.pathBytes.size());
    return out;
}

bool PathText(std::string_view bytes, std::string& text) {
    text.clear();
    while (!bytes.empty()) {
        if (static_cast<std::uint8_t>(bytes[0]) < 0x80) {
            text += bytes[0];
            bytes.remove_prefix(1);
            continue;
        }
        const Character* found = KnownAt(bytes);
        if (!found) Broken("a path byte the model does not know");
        if (!found->valid) return false;
        text += found->utf8;
        bytes.remove_prefix(found->codePage.size());
    }
    return true;
}

}  // namespace fuzz
