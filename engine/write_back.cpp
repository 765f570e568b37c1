#include "write_back.h"

#include <system_error>
#include <utility>

namespace engine {
namespace {

// Files waiting for the thread hold descriptors; past this many the disk is
// busy anyway, and the rest is left to the final flush.
constexpr std::size_t kMostWaiting = 8;

}  // namespace

WriteBackThread::~WriteBackThread() { (void)Finish(); }

bool WriteBackThread::Take(File& file) {
    std::unique_lock lock(mutex_);
    if (stopping_ || queue_.size() >= kMostWaiting) return false;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;  // no thread to be had: the caller starts it itself
        }
    }
    queue_.push_back(std::move(file));
    lock.unlock();
    wake_.notify_one();
    return true;
}

void WriteBackThread::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        File file = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        Status s;
        try {
            s = file.Named(Sys().StartWriteBack(file.handle(), 0, 0));
            if (Status c = file.Close(); s.ok()) s = std::move(c);
        } catch (...) {
            s = Status(Fault::OutOfMemory);  // for the text of the failure: nothing may leave the thread
        }
        lock.lock();
        if (failure_.ok()) failure_ = std::move(s);
    }
}

Status WriteBackThread::Finish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace engine
