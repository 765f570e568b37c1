// When what the engine writes reaches the disk: the one place that decides.
//
// A file replaced whole is flushed before it is named, and its folder after.
// Pieces are flushed together at the end where the volume can be flushed at
// once (a flush of the whole volume costs about what a flush of one small
// file does), each as it is finished elsewhere (FUSE: FAT, exFAT, NTFS here),
// and every piece is on the disk before a template describes them. Large
// writes start their write-back on the way, so the final flush finds little
// left to do; a finished piece below a MiB starts its own on a thread
// (write_back.h), so the copy of the next one need not wait.
#pragma once

#include <cstdint>

#include <splitmerge/errors.h>
#include "file.h"
#include "folder.h"
#include "write_back.h"

namespace engine {

class PieceFlush {
public:
    // Pieces written in home, or where links there lead; anchor is an open
    // file whose volume is flushed at the end, for the pieces on it. Without
    // an anchor each piece is flushed at once.
    PieceFlush(const Folder* home, const File* anchor) : home_(home), anchor_(anchor) {}

    // file is complete, length bytes long, and its name in folder. It may be
    // taken (to be closed here) or left open for the caller to close.
    [[nodiscard]] Status Finished(File& file, const Folder& folder, std::uint64_t length);
    // Everything finished is on the disk, data and names.
    [[nodiscard]] Status Finish();

private:
    const Folder* home_;
    const File* anchor_;
    bool decided_ = false;
    bool whole_ = false;       // anchor's volume is flushed at once
    std::uint64_t volume_ = 0;  // anchor's
    bool homeNames_ = false;   // home holds names to flush at the end
    WriteBackThread writeBack_;
};

// A file replaced whole: its data before its name.
[[nodiscard]] Status FlushBeforeNaming(const File& file);
// And its name after.
[[nodiscard]] Status FlushNaming(const Folder& folder, const File& file);

// Starts write-back of an output every few MiB while it is being written.
class WriteBehind {
public:
    void Wrote(const File& out, std::uint64_t count);

private:
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;  // everything before this offset is under way
};

}  // namespace engine
