// When what the engine writes reaches the disk: the one place that decides.
//
// A file replaced whole is flushed before it is named, and its folder after
// (replace_order.h).
// Pieces are flushed together at the end on file systems known to flush the
// whole volume when asked (a flush of the whole volume costs about what a
// flush of one small file does), each as it is finished elsewhere (FUSE,
// network file systems, and wherever the file system cannot be told), and
// every piece is on the disk before a template describes them. Large writes
// start their write-back on the way, so the final flush finds little left to
// do; a finished piece below a MiB starts its own on a thread (write_back.h),
// so the copy of the next one need not wait.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <splitmerge/errors.h>
#include "files/file.h"
#include "files/flush_threads.h"
#include "files/folder.h"
#include "files/write_back.h"

namespace engine {

class PieceFlush {
public:
    // Pieces written in home, or where links there lead, flushed by Finish.
    // Without home each piece is flushed at once, with its folder.
    explicit PieceFlush(const Folder* home) : home_(home) {}

    // file is complete, length bytes long, and its name in folder. The first
    // piece on each file system is taken (file is left closed) and kept open
    // to the end: it carries the flush of that file system, and with it any
    // write-back error seen there since it was opened. Others may be taken
    // too, to be closed by the write-back thread.
    [[nodiscard]] Status Finished(File& file, const Folder& folder, std::uint64_t length);
    // Everything finished is on the disk, data and names.
    [[nodiscard]] Status Finish();
    // Pieces that must each be flushed on their own are flushed on up to
    // this many threads at once, where they can be: for many pieces.
    void FlushOnThreads(unsigned threads) { flushThreads_.emplace(threads); }

private:
    struct Volume {
        std::uint64_t id = 0;
        bool whole = false;  // flushed at once at the end
        File first;          // the first piece finished on it
        std::string folder;  // that piece's folder, which a failed flush of the volume names
    };
    Volume* Of(std::uint64_t id);

    const Folder* home_;
    std::vector<Volume> volumes_;
    bool homeNames_ = false;  // home holds names to flush at the end
    WriteBackThread writeBack_;
    std::optional<FlushThreads> flushThreads_;
    std::uint64_t smallBytes_ = 0;  // of small pieces since the volume's last flush started
};

// Starts write-back of an output every few MiB while it is being written.
class WriteBehind {
public:
    // count more bytes, after those written so far.
    void Wrote(const File& out, std::uint64_t count) { WroteAt(out, end_, count); }
    // count bytes at offset at, by one of a few writers of the file, each with
    // its own: the start covers all that this one wrote since its last.
    void WroteAt(const File& out, std::uint64_t at, std::uint64_t count);

private:
    std::uint64_t pending_ = 0;  // bytes written since the last start
    std::uint64_t from_ = 0;     // the range they lie in
    std::uint64_t end_ = 0;
};

}  // namespace engine
