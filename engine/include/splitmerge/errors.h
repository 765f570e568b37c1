// What went wrong, as one value carried from the failing call to the caller.
#pragma once

#include <string>
#include <utility>

namespace engine {

// The kinds of failure the engine reports; each has one Chinese description.
enum class Fault {
    None,              // success
    TooSmall,          // the source is not longer than the piece size plus one byte
    FileNotFound,
    FolderNotFound,
    NotAFolder,        // a part of the path before the last "/" is a file
    InvalidName,
    AccessDenied,
    ReadOnly,          // the disk is read-only or write-protected
    IsFolder,
    NotARegularFile,   // a pipe, device or socket where a file's data is expected
    SameAsSource,      // writing this piece or template would overwrite the source
    DivisionByZero,    // a piece size of 0
    OutOfRange,        // a negative piece size
    NegativeOverflow,  // a negative piece size that gives a count below the 16-bit range
    Overflow,          // a piece size of 2147483647
    TooManyPieces,     // more than 32767 pieces would be needed
    OutOfMemory,
    ReadError,
    WriteError,
    DiskFull,
    FileTooLarge,
    NotUtf8,           // a path that is not UTF-8, so no code page can store it
    NotInCodePage,     // a path with a character this system's code page lacks
    BadRecord,         // a piece or template file whose record is damaged
    BadTemplate,       // a template with no pieces, or suffixes beyond 32 bits
    Changed,           // a piece changed between its check and its copy
    InUse,             // another program holds the file
    DeviceName,        // a Windows device name (CON, NUL, COM1, ...) given as a file name
    SourceChanged,     // the source changed while it was split
    NameTooLong,       // a name longer than its folder's file system takes
    NamesShareAFile,   // a name of the set leads to a file that the split already wrote
    OutputIsInput,     // the assembly's output is its template or one of its pieces
    SetMismatch,       // the pieces' sizes are not the set the template describes
    CodePageUnclear,   // a template's path read in two code pages names two existing sets
};

// The UTF-8 text the user sees. A non-empty path is appended after "："; bytes
// of it that are not UTF-8 show as U+FFFD.
std::string Describe(Fault kind, const std::string& strPath = {});

// Success, or the kind of a failure, the file it concerns, for a failed
// system call its errno, and where the engine can say more, its own reason
// (which character, what to do), shown on a line after the path.
class [[nodiscard]] Status {
public:
    Status() = default;
    explicit Status(Fault kind, std::string path = {}, int error = 0)
        : kind_(kind), error_(error), path_(std::move(path)) {}

    bool ok() const { return kind_ == Fault::None; }
    Fault fault() const { return kind_; }
    int error() const { return error_; }  // 0 unless a system call failed
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    Status& Because(std::string reason) {
        reason_ = std::move(reason);
        return *this;
    }
    std::string Describe() const {
        std::string text = engine::Describe(kind_, path_);
        if (!reason_.empty()) text += "\n" + reason_;
        return text;
    }

private:
    Fault kind_ = Fault::None;
    int error_ = 0;
    std::string path_;
    std::string reason_;
};

}  // namespace engine
