// TempDir on Windows: a fresh folder under the user's temporary folder, with
// UTF-8 names taken as UTF-8 (the C library would read them in the ANSI code
// page) and removed even where a test made files read-only.
#include "temp_dir.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {
namespace {

std::filesystem::path Native(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The long form, so that folders a test nests beyond 260 characters go too.
std::filesystem::path Long(const std::filesystem::path& path) { return L"\\\\?\\" + path.wstring(); }

void MakeWritable(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        const DWORD attributes = GetFileAttributesW(entry.path().c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(entry.path().c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
}

}  // namespace

TempDir::TempDir() {
    static std::atomic<unsigned> count{0};
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) throw std::runtime_error("no temporary folder");
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path folder =
            base / ("engine-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++));
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            path_ = Utf8(folder);
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    const std::filesystem::path folder = Long(Native(path_));
    MakeWritable(folder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void TempDir::Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(Native(*this / name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

void TempDir::Write(const std::string& name, const std::string& text) const {
    Write(name, Bytes(text.begin(), text.end()));
}

Bytes TempDir::Read(const std::string& name) const {
    std::ifstream in(Native(*this / name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& name) const {
    return GetFileAttributesW(Native(*this / name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> TempDir::List(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Native(sub.empty() ? path_ : *this / sub)))
        names.push_back(Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testing_support
