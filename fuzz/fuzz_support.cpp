/*
 * Gives the fuzzers a folder to work in, whole-file reads and writes, and a byte format that packs
 * a template and its pieces into one input. One scratch folder serves the whole process: the first
 * InScratchFolder makes it, later ones only enter it, and the destructor returns to the folder
 * that was current before.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "little_endian.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

std::string g_scratch;

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
}

}  // namespace

// The current folder is opened before chdir leaves it, since the destructor returns through this
// descriptor.
InScratchFolder::InScratchFolder() : home_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (g_scratch.empty()) {
        // In the build folder: a finding aborts past the clean-up, and what
        // it leaves must go with the build.
        std::error_code failed;
        fs::create_directories(SPLITMERGE_FUZZ_SCRATCH, failed);
        if (failed) Broken("cannot make the build's scratch folder");
        // mkdtemp writes the final name over the X's, so it needs a buffer of its own.
        std::string templ = std::string(SPLITMERGE_FUZZ_SCRATCH) + "/run-XXXXXX";
        if (!mkdtemp(templ.data())) Broken("cannot make a scratch folder");
        // Absolute, so that later chdir calls and the removal at exit find it from whatever folder
        // is current.
        g_scratch = fs::absolute(templ).string();
        atexit(RemoveScratch);
    }
    if (home_ < 0 || chdir(g_scratch.c_str()) != 0) Broken("cannot enter the scratch folder");
}

InScratchFolder::~InScratchFolder() {
    if (fchdir(home_) != 0) Broken("cannot leave the scratch folder");
    close(home_);
}

void WriteWhole(const std::string& name, std::string_view bytes) {
    std::remove(name.c_str());  // a fresh file: cutting an old one short costs a flush
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Broken("cannot write a fuzz input file");
}

bool ReadWhole(const std::string& name, std::string& bytes) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<std::string> ListFolder() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorted, two listings of the same names compare
    // equal.
    std::sort(names.begin(), names.end());
    return names;
}

void Broken(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::fflush(stderr);
    abort();
}

std::string Encode(const Bundle& bundle) {
    std::string out;
    // Each part is a two-byte little-endian length and then its bytes, so "abc" becomes 03 00 61
    // 62 63. Longer parts are cut to 65535 bytes, the most that length can tell.
    const auto put = [&out](const std::string& part) {
        const std::size_t n = std::min<std::size_t>(part.size(), 0xFFFF);
        PutLe(out, static_cast<std::uint32_t>(n), 2);
        out.append(part, 0, n);
    };
    put(bundle.templateFile);
    for (const auto& piece : bundle.pieces) put(piece);
    return out;
}

Bundle Decode(std::string_view input) {
    Bundle bundle;
    bool first = true;
    // A single byte left at the end holds no length and is ignored, as is whatever follows the
    // last piece allowed.
    while (input.size() >= 2 && bundle.pieces.size() < kMaxBundlePieces) {
        const std::size_t n = Le(reinterpret_cast<const std::uint8_t*>(input.data()), 2);
        input.remove_prefix(2);
        // substr stops at the end of the input: a length of 10 with 4 bytes left gives a 4-byte
        // part. The min below keeps remove_prefix within the same bound.
        const std::string part(input.substr(0, n));
        input.remove_prefix(std::min(n, input.size()));
        if (first) bundle.templateFile = part;
        else bundle.pieces.push_back(part);
        first = false;
    }
    return bundle;
}

}  // namespace fuzz
