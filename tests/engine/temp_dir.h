// A fresh folder per test, with verbs for the files the tests look at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
public:
#ifdef _WIN32
    static constexpr const char* kSeparator = "\\";
#else
    static constexpr const char* kSeparator = "/";
#endif

    TempDir();
    // A folder that another process made and removes: this one only works in it.
    explicit TempDir(std::string existing) : path_(std::move(existing)), owned_(false) {}
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // name in the folder, joined as the engine joins names on this system.
    std::string operator/(const std::string& name) const { return path_ + kSeparator + name; }

    void Write(const std::string& name, const Bytes& bytes) const;
    void Write(const std::string& name, const std::string& text) const;
    Bytes Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Names of every entry of the folder (or of a subfolder), sorted.
    std::vector<std::string> List(const std::string& sub = {}) const;

    // What tests do to entries, alike on every system; each throws on failure.
    void MakeFolder(const std::string& name) const;
    void Remove(const std::string& name) const;  // a file, or an empty folder
    void Rename(const std::string& from, const std::string& to) const;
    void HardLink(const std::string& existing, const std::string& name) const;
    void Resize(const std::string& name, std::uint64_t length) const;  // sparse where it grows

private:
    std::string path_;
    bool owned_ = true;
};

// A UTF-8 path as std::filesystem takes it on every system (Windows' C
// library would read a narrow string in the ANSI code page).
std::filesystem::path NativePath(const std::string& utf8);

// The current folder for the length of a scope.
class InFolder {
public:
    explicit InFolder(const std::string& path);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::string previous_;
};

// count bytes of a fixed pseudo-random sequence.
Bytes Pattern(std::size_t count, std::uint32_t seed = 1);
Bytes Concat(const std::vector<Bytes>& parts);
// bytes[from, to)
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to);
Bytes Le32(std::uint32_t v);
Bytes Le16(std::uint16_t v);

// A whole piece file holding data, spelled out byte by byte rather than taken
// from the engine's writer. lSize is data's size unless given.
Bytes PieceRecord(const Bytes& data);
Bytes PieceRecord(const Bytes& data, std::uint32_t lSize);

}  // namespace testing_support
