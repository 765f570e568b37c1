// Runs one engine operation per process, so that a script can time it as a
// whole against a command-line peer (start-up counted on both sides alike).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <splitmerge/engine.h>

namespace {

int Usage() {
    std::fputs("usage: splitmerge_bench split FILE UNIT\n"
               "       splitmerge_bench assemble TEMPLATE OUT\n",
               stderr);
    return 2;
}

// A strict decimal of the 32-bit range, so a typo never becomes a valid unit.
bool ParseUnit(const char* text, std::int32_t& unit) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    unit = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage();
    const std::string command = argv[1];
    if (command == "split") {
        std::int32_t unit = 0;
        if (!ParseUnit(argv[3], unit)) return Usage();
        std::string message;
        if (!engine::SplitFile(argv[2], message, unit)) {
            std::fprintf(stderr, "split failed: %s\n", message.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "assemble") {
        if (!engine::AssembleFile(argv[2], argv[3])) {
            std::fprintf(stderr, "assembly failed: %s -> %s\n", argv[2], argv[3]);
            return 1;
        }
        return 0;
    }
    return Usage();
}
