// The tests' one system seam: fails (or dies at) one chosen call and keeps
// count of the rest, in front of the machine's own seam.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "system/system.h"

namespace reliability {

// Write counts the positioned writes too, and CopyRange the positioned copies.
enum class Op {
    OpenFolder, Look, ReadLink, Open, MayWrite, Remove, CreateTemporary, Publish, FlushFolder, Measure, Read,
    Write, CopyRange, Truncate, KeepAttributes, Lock, StartWriteBack, Flush, CanFlushVolume, FlushVolume, Close,
    NameFits, OpenFolderIn, FreeSpace, MoveAside, Rename, Count
};

const char* Name(Op op);

// How the chosen call fails.
enum class Mode {
    Error,       // returns the chosen fault and does nothing
    ShortWrite,  // Write only (WriteAt too): writes part of the bytes, then every later write on that file fails
    Kill,        // the process dies at the nth call of any kind (op is ignored): SIGKILL, or
                 // TerminateProcess with kKilledStatus on Windows
};

inline constexpr unsigned kKilledStatus = 137;

class FaultyAccess : public engine::System {
public:
    // Fails the nth call (counting from 1) of op with fault; nth 0 fails nothing.
    FaultyAccess(Op op, int nth, engine::Fault fault, Mode mode = Mode::Error);

    std::uint32_t User() override;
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

    // Runs action just before the nth call of op (counting from 1), as when
    // another program changes a file at that moment.
    void Before(Op op, int nth, std::function<void()> action);

    bool injected() const { return injected_; }
    const std::vector<Op>& sequence() const { return sequence_; }  // every call, in order
    int calls(Op op) const { return calls_[static_cast<int>(op)]; }
    // The file the failed call was about, and whether it was open for writing
    // (for a close: with data not yet flushed).
    const std::string& failedPath() const { return failedPath_; }
    bool failedWhileWriting() const { return failedWhileWriting_; }
    bool failedOnTemporary() const { return failedOnTemporary_; }  // a file not yet named
    // Files opened for writing, in order, and how many opens came after the failure.
    const std::vector<std::string>& openedForWriting() const { return openedForWriting_; }
    int opensAfterFailure() const { return opensAfterFailure_; }
    // The most files and folders that were open at once.
    std::size_t mostOpen() const { return mostOpen_; }
    // Paths of the files and folders opened through the seam and not yet closed.
    std::vector<std::string> openFiles() const;

protected:
    engine::System& inner_;

private:
    struct OpenFile {
        std::string path;
        bool writing = false;
        bool flushed = false;  // nothing written since a successful flush
        bool temporary = false;
    };
    // Counts a call of op on path and says whether it is the one to fail.
    bool Hit(Op op, const std::string& path, bool writing, bool temporary = false);
    // Write and WriteAt: at is null for the file's position.
    engine::Status WriteParts(engine::Handle file, const std::uint64_t* at, std::span<const engine::ByteSpan> parts);
    engine::Status CopyParts(engine::Handle from, engine::Handle to, const std::uint64_t* toAt, std::uint64_t count,
                             std::span<std::uint8_t> buffer, std::uint64_t& copied, bool& writing);
    bool Hit(Op op, engine::Handle h, bool writing) {
        const OpenFile& f = Of(h);
        return Hit(op, f.path, writing, f.temporary);
    }
    engine::Status Refuse() const { return engine::Status(fault_); }
    const OpenFile& Of(engine::Handle h) const;
    std::string PathIn(engine::Handle folder, const std::string& name) const;
    void Opened(engine::Handle h, OpenFile file);

    Op op_;
    int nth_;
    engine::Fault fault_;
    Mode mode_;
    bool injected_ = false;
    std::string failedPath_;
    bool failedWhileWriting_ = false;
    bool failedOnTemporary_ = false;
    engine::Handle broken_ = engine::kNoHandle;  // a file whose writes keep failing after a short write
    std::array<int, static_cast<int>(Op::Count)> calls_{};
    int total_ = 0;
    std::size_t mostOpen_ = 0;
    std::vector<Op> sequence_;
    Op actionOp_ = Op::Count;
    int actionNth_ = 0;
    std::function<void()> action_;
    std::map<engine::Handle, OpenFile> files_;
    std::vector<std::string> openedForWriting_;
    int opensAfterFailure_ = 0;

protected:
    // The engine's write-back thread calls too.
    using Serial = std::lock_guard<std::recursive_mutex>;
    std::recursive_mutex mutex_;
};

// Installs a system for the lifetime of the guard.
class Installed {
public:
    explicit Installed(engine::System& system);
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

}  // namespace reliability
