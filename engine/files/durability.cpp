#include "files/durability.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// Smaller pieces are left to the flush at the end, which writes them
// together; starting each one's write-back cost more than it saved.
constexpr std::uint64_t kStartWriteBack = std::uint64_t{32} << 10;
// From this size on the start costs little beside the copy, and is made in line.
constexpr std::uint64_t kStartInLine = std::uint64_t{1} << 20;
// Pieces smaller than that start their write-back together: a flush of the
// volume on the thread after every run of this many bytes of them.
constexpr std::uint64_t kVolumeStep = std::uint64_t{8} << 20;
// Write-back starts for every run of this many new bytes.
constexpr std::uint64_t kWriteBehindStep = std::uint64_t{8} << 20;

}  // namespace

PieceFlush::Volume* PieceFlush::Of(std::uint64_t id) {
    for (Volume& v : volumes_)
        if (v.id == id) return &v;
    return nullptr;
}

Status PieceFlush::Finished(File& file, const Folder& folder, std::uint64_t length) {
    Volume* volume = nullptr;
    if (home_) {
        // A file is on its folder's volume.
        const std::uint64_t id = folder.facts().id.volume;
        volume = Of(id);
        if (!volume) {
            bool can = false;
            // A file system that cannot be asked gets a flush of each piece.
            if (!Sys().CanFlushVolume(file.handle(), can).ok()) can = false;
            volumes_.push_back(Volume{id, can, File(), folder.path().empty() ? std::string(".") : folder.path()});
            volume = &volumes_.back();
        }
    }
    if (volume && volume->whole) {
        // Its write-back starts while the next pieces are made: with other
        // small pieces' by a flush of the volume, or of its own, on the
        // thread; a large piece's here, as the volume's first piece's, which
        // is kept open to the end (below). Where the thread has enough to do,
        // the disk is busy anyway: the piece is left to the final flush.
        const bool kept = !volume->first.open();
        if (length < kStartWriteBack && !kept) {
            smallBytes_ += length;
            if (smallBytes_ >= kVolumeStep && writeBack_.FlushVolumeOf(volume->first, volume->folder)) smallBytes_ = 0;
            return Status();
        }
        if (length >= kStartWriteBack && length < kStartInLine && !kept) {
            (void)writeBack_.Take(file);
            return Status();
        }
        if (length >= kStartWriteBack) (void)Sys().StartWriteBack(file.handle(), 0, 0);
    } else {
        // In home, the names are flushed at the end; the first piece on its
        // volume stays open to the end for that, flushed here.
        const bool inHome = home_ && &folder == home_;
        if (inHome && flushThreads_ && volume->first.open()) {
            homeNames_ = true;
            if (flushThreads_->Take(file)) return Status();
        }
        if (Status s = file.Flush(); !s.ok()) return s;
        if (inHome) {
            homeNames_ = true;
        } else if (Status s = folder.Flush(file); !s.ok()) {
            return s;
        }
    }
    if (volume && !volume->first.open()) volume->first = std::move(file);
    return Status();
}

Status PieceFlush::Finish() {
    if (Status s = writeBack_.Finish(); !s.ok()) return s;
    if (flushThreads_) {
        if (Status s = flushThreads_->Finish(); !s.ok()) return s;
    }
    // Data and names alike: the folders of these need no flush of their own.
    for (Volume& v : volumes_) {
        if (!v.whole) continue;
        if (Status s = Named(Sys().FlushVolume(v.first.handle()), v.folder); !s.ok()) return s;
    }
    if (homeNames_) {
        const Volume* v = Of(home_->facts().id.volume);
        const File none;
        if (Status s = home_->Flush(v ? v->first : none); !s.ok()) return s;
    }
    // Flushed: a failed close can lose nothing more.
    for (Volume& v : volumes_) (void)v.first.Close();
    return Status();
}

void WriteBehind::WroteAt(const File& out, std::uint64_t at, std::uint64_t count) {
    from_ = pending_ == 0 ? at : std::min(from_, at);
    end_ = pending_ == 0 ? at + count : std::max(end_, at + count);
    pending_ += count;
    if (pending_ < kWriteBehindStep) return;
    // Advice only: an error here comes back from the final flush.
    (void)Sys().StartWriteBack(out.handle(), from_, end_ - from_);
    pending_ = 0;
}

}  // namespace engine
