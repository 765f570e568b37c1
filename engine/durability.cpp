#include "durability.h"

namespace engine {
namespace {

// Smaller pieces are left to the flush at the end, which writes them
// together; starting each one's write-back cost more than it saved.
constexpr std::uint64_t kStartWriteBack = std::uint64_t{32} << 10;
// From this size on the start costs little beside the copy, and is made in line.
constexpr std::uint64_t kStartInLine = std::uint64_t{1} << 20;
// Write-back starts for every run of this many new bytes.
constexpr std::uint64_t kWriteBehindStep = std::uint64_t{8} << 20;

}  // namespace

Status PieceFlush::Finished(File& file, const Folder& folder, std::uint64_t length) {
    if (!decided_ && anchor_) {
        bool can = false;
        if (Status s = anchor_->Named(Sys().CanFlushVolume(anchor_->handle(), can)); !s.ok()) return s;
        Facts anchor;
        if (can) {
            if (Status s = anchor_->Measure(anchor); !s.ok()) return s;
        }
        whole_ = can;
        volume_ = anchor.id.volume;
        decided_ = true;
    }
    // A file is on its folder's volume.
    if (whole_ && folder.facts().id.volume == volume_) {
        // Its write-back starts now, while the next pieces are made. Where
        // the thread has enough to do, the disk is busy anyway: the piece is
        // left to the final flush.
        if (length < kStartWriteBack) return Status();
        if (length < kStartInLine) {
            (void)writeBack_.Take(file);
            return Status();
        }
        return file.Named(Sys().StartWriteBack(file.handle(), 0, 0));
    }
    if (Status s = file.Flush(); !s.ok()) return s;
    if (home_ && &folder == home_) {
        homeNames_ = true;
        return Status();
    }
    return folder.Flush(file);
}

Status PieceFlush::Finish() {
    if (Status s = writeBack_.Finish(); !s.ok()) return s;
    // Data and names alike: the folders need no flush of their own.
    if (whole_) return anchor_->Named(Sys().FlushVolume(anchor_->handle()));
    if (homeNames_) return home_->Flush(*anchor_);
    return Status();
}

Status FlushBeforeNaming(const File& file) { return file.Flush(); }

Status FlushNaming(const Folder& folder, const File& file) { return folder.Flush(file); }

void WriteBehind::Wrote(const File& out, std::uint64_t count) {
    written_ += count;
    if (written_ - started_ < kWriteBehindStep) return;
    // Advice only: an error here comes back from the final flush.
    (void)Sys().StartWriteBack(out.handle(), started_, written_ - started_);
    started_ = written_;
}

}  // namespace engine
