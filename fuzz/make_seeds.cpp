// Writes the seed corpora by splitting a few sources with the engine:
//   make_seeds CORPUS  -> CORPUS/piece_reader, CORPUS/template_reader, CORPUS/assemble
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <splitmerge/engine.h>
#include "format_model.h"
#include "fuzz_support.h"

namespace {

struct Source {
    const char* name;  // as passed to the split
    std::size_t length;
    std::int32_t unit;
};

// Small sets, one with a piece beyond 4096 bytes, one with many pieces, one with a Chinese name.
const Source kSources[] = {
    {"p", 30, 10}, {"p", 700, 300}, {"p", 9000, 4200}, {"p", 40, 3}, {"数据 文件.bin", 50, 20},
};

std::string Bytes(std::size_t count, unsigned seed) {
    std::string out(count, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    namespace fs = std::filesystem;
    const fs::path corpus = fs::absolute(argv[1]);
    for (const char* kind : {"piece_reader", "template_reader", "assemble"}) fs::create_directories(corpus / kind);
    const fuzz::InScratchFolder scratch;
    int seeds = 0;
    unsigned seed = 1;
    for (const Source& s : kSources) {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        fuzz::WriteWhole(s.name, Bytes(s.length, seed++));
        std::string error;
        if (!engine::SplitFile(s.name, error, s.unit)) {
            std::fprintf(stderr, "split of %s failed: %s\n", s.name, error.c_str());
            return 1;
        }
        const std::string tag = "split-" + std::to_string(s.length) + "-" + std::to_string(s.unit);
        fuzz::Bundle bundle;
        if (!fuzz::ReadWhole(std::string(s.name) + ".tpl", bundle.templateFile)) return 1;
        fuzz::WriteWhole(corpus / "template_reader" / tag, bundle.templateFile);
        const std::size_t count = (s.length + static_cast<std::size_t>(s.unit) - 1) / static_cast<std::size_t>(s.unit);
        for (std::size_t k = 0; k < count; ++k) {
            std::string piece;
            if (!fuzz::ReadWhole(fuzz::PieceName(s.name, static_cast<std::int32_t>(k)), piece)) {
                std::fprintf(stderr, "the split of %s left no piece %zu\n", s.name, k);
                return 1;
            }
            fuzz::WriteWhole(corpus / "piece_reader" / (tag + "-" + std::to_string(k)), piece);
            bundle.pieces.push_back(piece);
            seeds += 1;
        }
        if (std::string(s.name) == "p" && bundle.pieces.size() <= fuzz::kMaxBundlePieces) {
            fuzz::WriteWhole(corpus / "assemble" / tag, fuzz::Encode(bundle));
            // "C:\数据\p" in GB18030: found beside the template under "p".
            bundle.templateFile = fuzz::WithPath(bundle.templateFile, "C:\\\xCA\xFD\xBE\xDD\\p");
            fuzz::WriteWhole(corpus / "assemble" / (tag + "-windows"), fuzz::Encode(bundle));
            // "乗p", whose second byte is a backslash: no Windows path, so no set.
            bundle.templateFile = fuzz::WithPath(bundle.templateFile, "\x81\x5Cp");
            fuzz::WriteWhole(corpus / "assemble" / (tag + "-trail-byte"), fuzz::Encode(bundle));
            seeds += 3;
        }
        seeds += 1;
    }
    std::printf("%d seeds written by splitting %zu sources\n", seeds, std::size(kSources));
    return 0;
}
