// An open file that knows its name, so that every failure on it says which
// file it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <splitmerge/errors.h>
#include "system/system.h"

namespace engine {

class File {
public:
    File() = default;
    File(Handle handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();  // closes, ignoring the result: a writer must call Close itself

    Handle handle() const { return handle_; }
    bool open() const { return handle_ != kNoHandle; }
    const std::string& path() const { return path_; }
    // Failures name this instead: a temporary file's are told as the target's.
    void ReportAs(std::string name) { path_ = std::move(name); }

    [[nodiscard]] Status Measure(Facts& facts) const;
    // Measure of a file just made new in a folder on the volume whose id is volume.
    [[nodiscard]] Status MeasureNew(std::uint64_t volume, Facts& facts) const;
    // Measure, and NotARegularFile (or IsFolder) unless it is a regular file.
    [[nodiscard]] Status MeasureRegular(Facts& facts) const;
    // Up to count bytes; got is 0 at the end of the file.
    [[nodiscard]] Status ReadSome(void* buf, std::size_t count, std::size_t& got) const;
    // Exactly count bytes; a file that ends first is the fault whenShort.
    [[nodiscard]] Status ReadExactly(void* buf, std::size_t count, Fault whenShort) const;
    [[nodiscard]] Status Write(std::span<const ByteSpan> parts) const;
    // At offset at of a regular file, which other threads may write at once elsewhere.
    [[nodiscard]] Status WriteAt(std::uint64_t at, std::span<const ByteSpan> parts) const;
    [[nodiscard]] Status Truncate(std::uint64_t length) const;
    [[nodiscard]] Status Flush() const;
    [[nodiscard]] Status Close();  // a failed close may mean lost write-back

    // s, told about this file.
    [[nodiscard]] Status Named(const Status& s) const;

private:
    Handle handle_ = kNoHandle;
    std::string path_;
};

// What writes a file's new content, from its first byte.
using WriteBody = std::function<Status(const File&)>;

// A system failure told about path; out of memory names no file.
Status Named(const Status& s, const std::string& path);

// NotARegularFile (or IsFolder) unless facts are a regular file's.
Status RegularOnly(const Facts& facts, const std::string& path);

}  // namespace engine
