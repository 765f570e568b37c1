/*
 * Ties a system handle to a path and runs each operation through Sys(), with the result passed
 * through Named so that a failure tells which file it concerns. One File owns the handle at a
 * time: moves and Close leave kNoHandle behind, which makes a further Close succeed without a
 * system call.
 */
#include "files/file.h"

#include <utility>

namespace engine {

Status Named(const Status& s, const std::string& path) {
    if (s.ok()) return s;
    // Fault and system error pass through unchanged; whatever path s carried is dropped.
    return Status(s.fault(), s.fault() == Fault::OutOfMemory ? std::string() : path, s.error());
}

Status RegularOnly(const Facts& facts, const std::string& path) {
    if (facts.kind == Kind::Folder) return Status(Fault::IsFolder, path);
    if (facts.kind != Kind::Regular) return Status(Fault::NotARegularFile, path);
    return Status();
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        (void)Close();
        handle_ = std::exchange(other.handle_, kNoHandle);
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() { (void)Close(); }

Status File::Named(const Status& s) const { return engine::Named(s, path_); }

Status File::Measure(Facts& facts) const { return Named(Sys().Measure(handle_, facts)); }

Status File::MeasureNew(std::uint64_t volume, Facts& facts) const {
    return Named(Sys().MeasureNew(handle_, volume, facts));
}

Status File::MeasureRegular(Facts& facts) const {
    if (Status s = Measure(facts); !s.ok()) return s;
    return RegularOnly(facts, path_);
}

Status File::ReadSome(void* buf, std::size_t count, std::size_t& got) const {
    return Named(Sys().Read(handle_, std::span(static_cast<std::uint8_t*>(buf), count), got));
}

Status File::ReadExactly(void* buf, std::size_t count, Fault whenShort) const {
    auto* p = static_cast<std::uint8_t*>(buf);
    while (count > 0) {
        std::size_t got = 0;
        if (Status s = ReadSome(p, count, got); !s.ok()) return s;
        // A short read just continues the loop; only a read of 0 ends it. With 10 bytes wanted and
        // 6 left, the first pass gets 6 and the second returns whenShort.
        if (got == 0) return Status(whenShort, path_);
        p += got;
        count -= got;
    }
    return Status();
}

Status File::Write(std::span<const ByteSpan> parts) const { return Named(Sys().Write(handle_, parts)); }
Status File::WriteAt(std::uint64_t at, std::span<const ByteSpan> parts) const {
    return Named(Sys().WriteAt(handle_, at, parts));
}

Status File::Truncate(std::uint64_t length) const { return Named(Sys().Truncate(handle_, length)); }

Status File::Flush() const { return Named(Sys().Flush(handle_)); }

Status File::Close() {
    if (handle_ == kNoHandle) return Status();
    // The handle is given up before the result is known, so a failed close is reported once and
    // not tried again.
    return Named(Sys().Close(std::exchange(handle_, kNoHandle)));
}

}  // namespace engine
