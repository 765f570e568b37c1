#include "files/job_threads.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

Status RunInOrder(std::size_t count, unsigned workers, const Work& job) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> lowestFailed{count};  // count: none
    const Outrun outrun = [&](std::size_t item) { return lowestFailed.load(std::memory_order_acquire) < item; };
    std::mutex mutex;
    bool failed = false;          // guarded by mutex
    std::size_t failedItem = 0;   // guarded by mutex
    Status failure;               // guarded by mutex
    const auto work = [&](unsigned worker) noexcept {
        while (!stop.load(std::memory_order_acquire)) {
            const std::size_t item = next.fetch_add(1);
            if (item >= count) return;
            Status s;
            try {
                s = job(worker, item, outrun);
            } catch (...) {
                s = Status(Fault::OutOfMemory);  // for the text of the failure: nothing may leave a thread
            }
            if (s.ok()) continue;
            std::lock_guard lock(mutex);
            if (!failed || item < failedItem) {
                failed = true;
                failedItem = item;
                failure = std::move(s);
                lowestFailed.store(item, std::memory_order_release);
            }
            stop.store(true, std::memory_order_release);
        }
    };
    std::vector<std::thread> threads;
    try {
        threads.reserve(workers);
        for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work, w);
    } catch (const std::exception&) {
        // No more threads to be had: those there are do it all.
    }
    work(0);
    for (std::thread& t : threads) t.join();
    return failure;
}

}  // namespace engine
