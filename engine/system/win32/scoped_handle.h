// One owner for a handle the seam opens for its own use: closed once, when
// the owner goes, unless handed on with Release.
#pragma once

#include <windows.h>

#include <utility>

namespace engine::win32 {

class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE h) : h_(h) {}
    ScopedHandle(ScopedHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) {
            Close();
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { Close(); }

    HANDLE get() const { return h_; }
    // For a call that opens into a HANDLE&: what was held is closed first.
    HANDLE& Receive() {
        Close();
        return h_;
    }
    HANDLE Release() { return std::exchange(h_, nullptr); }

private:
    void Close() {
        if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = nullptr;
    }

    HANDLE h_ = nullptr;
};

}  // namespace engine::win32
