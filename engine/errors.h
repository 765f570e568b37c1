#pragma once

#include <string>

namespace engine {

// The kinds of failure the engine reports; each has one Chinese description.
enum class Fault {
    FileNotFound,
    FolderNotFound,
    InvalidName,
    AccessDenied,
    IsFolder,
    DivisionByZero,
    OutOfRange,
    Overflow,
    OutOfMemory,
    ReadError,
    WriteError,
    DiskFull,
    FileTooLarge,
    NotUtf8,       // a path that cannot be stored in the template's code page
    BadRecord,     // a piece or template file whose record is damaged
};

// The UTF-8 text the user sees. A non-empty path is appended after "：";
// bytes of it that are not UTF-8 show as U+FFFD.
std::string Describe(Fault kind, const std::string& strPath = {});

// The fault for an errno value of a failed call on strPath; bWriting tells a
// read from a write for errors that are neither (EIO and the like).
Fault FaultFromErrno(int error, const std::string& strPath, bool bWriting);

}  // namespace engine
