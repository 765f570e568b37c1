/*
 * Creates a uniquely named folder and gives tests plain reads, writes and listings inside it.
 * Names are joined to the stored path, so the current folder plays no part when that path is
 * absolute. Writing and reading throw when they fail, while cleanup stays silent. The destructor
 * first restores the owner's access and then deletes the tree, unless the folder belongs to
 * another process.
 */
#include "temp_dir.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/engine-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so templ holds the real path afterwards.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    chmod(path_.c_str(), 0777);  // so tests that drop privileges can use it
}

namespace {

// Gives the owner back every folder a test locked, so that its entries can go.
void Unlock(const std::filesystem::path& folder) {
    struct stat st {};
    // lstat does not follow links, so a link to an outside folder is left alone.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // Access must come back before the folder is listed.
    chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) Unlock(entry.path());
}

}  // namespace

TempDir::~TempDir() {
    if (!owned_) return;
    Unlock(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

void TempDir::Write(const std::string& name, const std::string& text) const {
    Write(name, Bytes(text.begin(), text.end()));
}

Bytes TempDir::Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& name) const {
    struct stat st {};
    // lstat also finds a link whose target is missing.
    return lstat((*this / name).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::List(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sub.empty() ? path_ : *this / sub))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testing_support
