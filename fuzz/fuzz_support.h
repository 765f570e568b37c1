// What the fuzzers share: a private working folder, whole-file helpers, and
// the bundle that carries a template and its pieces in one fuzz input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Works in a private folder (made once per process inside the build's scratch
// folder, removed at exit) for its
// lifetime, and goes back where it was after, so libFuzzer's relative paths work.
class InScratchFolder {
public:
    InScratchFolder();
    ~InScratchFolder();
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    int home_;
};

void WriteWhole(const std::string& name, std::string_view bytes);
// The whole file, or false when it cannot be read.
bool ReadWhole(const std::string& name, std::string& bytes);
// Names in the current folder, sorted.
std::vector<std::string> ListFolder();

// Reports a broken promise and aborts, so libFuzzer keeps the input.
[[noreturn]] void Broken(const char* what);

// A template file's bytes and its pieces' file bytes; the pieces are named
// "p.000", "p.001", ... in the folder of the template, which stores "p".
struct Bundle {
    std::string templateFile;
    std::vector<std::string> pieces;
};
constexpr std::size_t kMaxBundlePieces = 16;

// Each part is a 16-bit little-endian length and that many bytes; a last part
// that is cut short takes what is left.
std::string Encode(const Bundle& bundle);
Bundle Decode(std::string_view input);

}  // namespace fuzz
