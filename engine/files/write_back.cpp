#include "files/write_back.h"

#include <system_error>
#include <utility>

namespace engine {
namespace {

// Files waiting for the thread hold descriptors; past this many the disk is
// busy anyway, and the rest is left to the final flush.
constexpr std::size_t kMostWaiting = 8;

}  // namespace

WriteBackThread::~WriteBackThread() { (void)Finish(); }

bool WriteBackThread::Started() {
    if (thread_.joinable()) return true;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;  // no thread to be had
    }
    return true;
}

bool WriteBackThread::Take(File& file) {
    std::unique_lock lock(mutex_);
    if (stopping_ || queue_.size() >= kMostWaiting || !Started()) return false;
    queue_.push_back(Job{std::move(file), kNoHandle, {}});
    lock.unlock();
    wake_.notify_one();
    return true;
}

bool WriteBackThread::FlushVolumeOf(const File& file, const std::string& shownAs) {
    std::unique_lock lock(mutex_);
    if (stopping_ || volumeBusy_ || !Started()) return false;
    volumeBusy_ = true;
    queue_.push_back(Job{File(), file.handle(), shownAs});
    lock.unlock();
    wake_.notify_one();
    return true;
}

void WriteBackThread::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        Status s;
        try {
            if (job.volume != kNoHandle) {
                s = Named(Sys().FlushVolume(job.volume), job.volumePath);
            } else {
                s = job.file.Named(Sys().StartWriteBack(job.file.handle(), 0, 0));
                if (Status c = job.file.Close(); s.ok()) s = std::move(c);
            }
        } catch (...) {
            s = Status(Fault::OutOfMemory);  // for the text of the failure: nothing may leave the thread
        }
        lock.lock();
        if (job.volume != kNoHandle) volumeBusy_ = false;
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
