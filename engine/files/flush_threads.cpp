/*
 * Flushes and closes finished files on a few threads, started as files come in. Take queues a
 * file, Run works the queue off, and Finish stops the intake, joins the threads and returns the
 * first failure recorded. The mutex guards the queue, the stop flag and the failure, and is
 * released during a flush.
 */
#include "files/flush_threads.h"

#include <system_error>
#include <utility>

namespace engine {

FlushThreads::~FlushThreads() { (void)Finish(); }

bool FlushThreads::Take(File& file) {
    std::unique_lock lock(mutex_);
    if (stopping_ || queue_.size() >= threads_) return false;
    if (running_.size() < threads_) {
        try {
            running_.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            if (running_.empty()) return false;  // no thread to be had; those there are do
        }
    }
    queue_.push_back(std::move(file));
    lock.unlock();
    wake_.notify_one();
    return true;
}

void FlushThreads::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping alone does not end the thread: files still queued are flushed first.
        if (queue_.empty()) return;
        File file = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        Status s;
        try {
            s = file.Flush();
            // Closed in either case, but a flush failure outranks one from the close.
            if (Status c = file.Close(); s.ok()) s = std::move(c);
        } catch (...) {
            s = Status(Fault::OutOfMemory);  // for the text of the failure: nothing may leave the thread
        }
        lock.lock();
        if (failure_.ok()) failure_ = std::move(s);
    }
}

Status FlushThreads::Finish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : running_)
        if (t.joinable()) t.join();
    std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace engine
