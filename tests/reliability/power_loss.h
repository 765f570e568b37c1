// A file-access seam that knows what the disk holds: each file's bytes at its
// last flush and each folder's names at its last flush (or at the start). A
// power cut at the nth call stops that call and every later one; Restore()
// then puts one of the states the disk may hold in place of the folder. Like
// a disk, it may have kept any part of what was not flushed: each file's
// unflushed data is kept or lost on its own, and each name made, changed or
// removed since its folder's last flush is kept or undone on its own, whatever
// became of the data of the file it names. A flush of a file reaches its data
// only, not its name; a file moved from one name to another keeps one of them.
// It stands in front of the machine's seam, whose handles are descriptors here.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "system/system.h"

namespace reliability {

class PowerLoss : public engine::System {
public:
    // Models the files under root (an absolute path); the cut comes at call
    // cutAt (from 1; 0 for never). With fuse, the files lie on a FUSE file
    // system: its volume cannot be flushed at once, a rename over a name is
    // made in steps (the old name goes, then the new one comes, and the cut
    // may fall between), and a file that no name led to at the cut may have
    // lost the end of its data: under a name the disk kept it comes back cut short.
    PowerLoss(std::string root, int cutAt, bool fuse = false);

    bool cut() const { return cut_; }
    // The states Restore can give: 0 keeps nothing unflushed, 1 everything,
    // the others each a different part.
    static constexpr int kStates = 8;
    // Puts state (0 to kStates - 1) of what the disk holds in place of
    // root's tree; call after the operation (without a cut: as if the power
    // went right after it), as often as wanted.
    void Restore(int state);

    std::uint32_t User() override { return inner_.User(); }
    engine::Status OpenFolder(const std::string& path, engine::Handle& folder) override;
    engine::Status OpenFolderIn(engine::Handle from, const std::string& path, engine::Handle& folder) override;
    engine::Status Look(engine::Handle folder, const std::string& name, engine::Facts& facts, bool& exists) override;
    engine::Status ReadLink(engine::Handle folder, const std::string& name, std::string& target) override;
    engine::Status Open(engine::Handle folder, const std::string& name, engine::Access access,
                        engine::Handle& file) override;
    engine::Status MayWrite(engine::Handle folder, const std::string& name) override;
    engine::Status NameFits(engine::Handle folder, const std::string& name, bool& fits) override;
    engine::Status FreeSpace(engine::Handle folder, engine::Space& space) override;
    engine::Status Remove(engine::Handle folder, const std::string& name) override;
    engine::Status CreateTemporary(engine::Handle folder, engine::Temporary& temp) override;
    engine::Status Publish(engine::Handle folder, engine::Temporary& temp, const std::string& name) override;
    void Discard(engine::Handle folder, engine::Temporary& temp) override;
    bool RenamesInSteps(engine::Handle folder) override;
    engine::Status SetNewFileMode(engine::Handle file) override;
    engine::Status List(engine::Handle folder, std::vector<std::string>& names) override;
    engine::Status MoveAside(engine::Handle folder, const std::string& name, std::string& hidden) override;
    engine::Status Rename(engine::Handle folder, const std::string& from, const std::string& to) override;
    engine::Status FlushFolder(engine::Handle folder, engine::Handle inIt) override;
    engine::Status Measure(engine::Handle file, engine::Facts& facts) override;
    engine::Status MeasureNew(engine::Handle file, std::uint64_t volume, engine::Facts& facts) override;
    engine::Status Read(engine::Handle file, std::span<std::uint8_t> into, std::size_t& got) override;
    engine::Status Write(engine::Handle file, std::span<const engine::ByteSpan> parts) override;
    engine::Status WriteAt(engine::Handle file, std::uint64_t at, std::span<const engine::ByteSpan> parts) override;
    engine::Status CopyRange(engine::Handle from, engine::Handle to, std::uint64_t count,
                             std::span<std::uint8_t> buffer, std::uint64_t& copied, bool& writing) override;
    engine::Status CopyRangeAt(engine::Handle from, engine::Handle to, std::uint64_t toAt, std::uint64_t count,
                               std::span<std::uint8_t> buffer, std::uint64_t& copied, bool& writing) override;
    engine::Status Truncate(engine::Handle file, std::uint64_t length) override;
    engine::Status KeepAttributes(engine::Handle file, const engine::Facts& old) override;
    engine::Status Lock(engine::Handle file, bool exclusive, bool wait) override;
    engine::Status StartWriteBack(engine::Handle file, std::uint64_t offset, std::uint64_t count) override;
    engine::Status Flush(engine::Handle file) override;
    engine::Status CanFlushVolume(engine::Handle file, bool& can) override;
    engine::Status FlushVolume(engine::Handle file) override;
    engine::Status Close(engine::Handle file) override;

private:
    struct Entry {
        char kind;     // 'f' file, 'l' symbolic link, 'd' folder
        int id = 0;    // of a file: which file, across reuse of inode numbers
        std::string link;
        bool operator==(const Entry&) const = default;
    };
    using Names = std::map<std::string, Entry>;

    void Capture();  // what the files and folders hold now, unflushed or not
    Names ReadNames(const std::string& folder);  // relative to root
    bool Kept(int state, const std::string& what) const;  // whether state keeps this unflushed change
    // What decides whether the change at name, from flushed to now, is kept:
    // the name's own, or that of the file's move when it moved.
    std::string ChangeOf(const std::string& folder, const std::string& name, const Names& flushed,
                         const Names& now) const;

    bool Down();  // counts a call; true once the power is off
    int IdOf(ino_t ino);
    void NewFile(engine::Handle file);  // made now: a file of its own, whatever inode number it reuses
    void FlushNames(const std::string& folder);  // relative to root
    void FlushData(int fd);
    void FlushAll();
    std::string Relative(const std::string& path) const;  // "" outside root
    std::string PathIn(engine::Handle folder, const std::string& name) const;

    engine::System& inner_;
    std::string root_;
    int cutAt_;
    bool fuse_;
    int calls_ = 0;
    bool cut_ = false;
    int nextId_ = 1;
    std::map<ino_t, int> ids_;                 // the file each inode number now holds
    std::map<int, std::string> data_;          // what the disk holds of each file
    std::map<std::string, Names> folders_;     // what the disk holds of each folder's names
    std::map<engine::Handle, std::string> paths_;  // open files and folders
    bool captured_ = false;
    std::map<int, std::string> now_;          // each file's bytes at the cut
    std::map<std::string, Names> nowNames_;   // each folder's names at the cut
    std::set<int> named_;                     // the files some name led to at the cut
    // The engine's write-back thread calls too.
    using Serial = std::lock_guard<std::recursive_mutex>;
    std::recursive_mutex mutex_;
};

}  // namespace reliability
