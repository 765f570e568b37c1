// TempDir's verbs through std::filesystem, with names taken as UTF-8 on
// every system (Windows' C library would read them in the ANSI code page).
#include <filesystem>
#include <stdexcept>

#include "temp_dir.h"

namespace testing_support {
namespace {

// Runs each file operation through the overload that reports by error_code, then lets Check turn a
// failure into a runtime_error that names the file and gives the system's message. Names are
// joined to the temporary folder as UTF-8 strings and become native paths in NativePath. InFolder
// moves the whole process to another folder and back at the end of its scope.
void Check(const std::error_code& error, const std::string& what) {
    if (error) throw std::runtime_error(what + ": " + error.message());
}

}  // namespace

void TempDir::MakeFolder(const std::string& name) const {
    std::error_code error;
    std::filesystem::create_directory(NativePath(*this / name), error);
    Check(error, "cannot make folder " + name);
}

void TempDir::Remove(const std::string& name) const {
    std::error_code error;
    // remove returns false without an error when nothing has that name, so this case is given one;
    // otherwise removing nothing would pass.
    if (!std::filesystem::remove(NativePath(*this / name), error) && !error)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    Check(error, "cannot remove " + name);
}

void TempDir::Rename(const std::string& from, const std::string& to) const {
    std::error_code error;
    std::filesystem::rename(NativePath(*this / from), NativePath(*this / to), error);
    Check(error, "cannot rename " + from);
}

void TempDir::HardLink(const std::string& existing, const std::string& name) const {
    std::error_code error;
    std::filesystem::create_hard_link(NativePath(*this / existing), NativePath(*this / name), error);
    Check(error, "cannot link " + name);
}

void TempDir::Resize(const std::string& name, std::uint64_t length) const {
    std::error_code error;
    std::filesystem::resize_file(NativePath(*this / name), length, error);
    Check(error, "cannot resize " + name);
}

std::filesystem::path NativePath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

InFolder::InFolder(const std::string& path) {
    const std::u8string previous = std::filesystem::current_path().u8string();
    previous_.assign(previous.begin(), previous.end());
    std::filesystem::current_path(NativePath(path));
}

InFolder::~InFolder() {
    std::error_code ignored;
    // A destructor must not throw, so a failure to go back is dropped.
    std::filesystem::current_path(NativePath(previous_), ignored);
}

}  // namespace testing_support
