#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {
namespace {

namespace fs = std::filesystem;

std::string g_scratch;

std::uint32_t Le(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
}

}  // namespace

InScratchFolder::InScratchFolder() : home_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (g_scratch.empty()) {
        // Memory-backed by default: a disk would cost more than the code under test.
        const char* base = getenv("TMPDIR");
        if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string templ = std::string(base) + "/splitmerge-fuzz-XXXXXX";
        if (!mkdtemp(templ.data())) Broken("cannot make a scratch folder");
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
    std::sort(names.begin(), names.end());
    return names;
}

void Broken(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::fflush(stderr);
    abort();
}

bool ModelPiece(std::string_view file, std::string& data, std::int32_t& lSize) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    if (file.size() < 14) return false;
    if (Le(p, 2) != 1) return false;
    const std::uint64_t count = Le(p + 2, 4);
    if (14 + count > file.size()) return false;
    data.assign(file.substr(10, count));
    lSize = static_cast<std::int32_t>(Le(p + 10 + count, 4));
    return true;
}

std::string Encode(const Bundle& bundle) {
    std::string out;
    const auto put = [&out](const std::string& part) {
        const std::size_t n = std::min<std::size_t>(part.size(), 0xFFFF);
        out.push_back(static_cast<char>(n & 0xFF));
        out.push_back(static_cast<char>(n >> 8));
        out.append(part, 0, n);
    };
    put(bundle.templateFile);
    for (const auto& piece : bundle.pieces) put(piece);
    return out;
}

Bundle Decode(std::string_view input) {
    Bundle bundle;
    bool first = true;
    while (input.size() >= 2 && bundle.pieces.size() < kMaxBundlePieces) {
        const std::size_t n = static_cast<std::uint8_t>(input[0]) | (static_cast<std::uint8_t>(input[1]) << 8);
        input.remove_prefix(2);
        const std::string part(input.substr(0, n));
        input.remove_prefix(std::min(n, input.size()));
        if (first) bundle.templateFile = part;
        else bundle.pieces.push_back(part);
        first = false;
    }
    return bundle;
}

}  // namespace fuzz
