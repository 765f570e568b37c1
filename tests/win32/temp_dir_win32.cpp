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

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Removes folder and all in it through the long form, read-only files too:
// the C library's calls stop at 260 characters.
void RemoveAll(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(path.c_str(), entry.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveAll(path);
            else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(path.c_str());  // a junction: the link, not what it leads to
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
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
    if (owned_) RemoveAll(L"\\\\?\\" + NativePath(path_).wstring());
}

void TempDir::Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(NativePath(*this / name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

void TempDir::Write(const std::string& name, const std::string& text) const {
    Write(name, Bytes(text.begin(), text.end()));
}

Bytes TempDir::Read(const std::string& name) const {
    std::ifstream in(NativePath(*this / name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& name) const {
    return GetFileAttributesW(NativePath(*this / name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> TempDir::List(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(NativePath(sub.empty() ? path_ : *this / sub)))
        names.push_back(Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testing_support
