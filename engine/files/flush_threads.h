// Flushing finished files on a few threads at once, where each must reach
// the disk on its own: flushes issued together let the file system commit
// them together (on Linux concurrent fsyncs share a journal commit, and NTFS
// groups its log flushes the same way), where one after another each waits
// for its own. Each thread flushes and closes the files it is given; the
// first failure is kept for Finish, told about its file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <splitmerge/errors.h>
#include "files/file.h"

namespace engine {

class FlushThreads {
public:
    explicit FlushThreads(unsigned threads) : threads_(threads) {}
    FlushThreads(const FlushThreads&) = delete;
    FlushThreads& operator=(const FlushThreads&) = delete;
    ~FlushThreads();  // as Finish, the result dropped

    // Takes file, to flush and close it; false, and the file stays the
    // caller's, when as many wait as there are threads, or none can be had.
    bool Take(File& file);
    // Waits until every file taken is flushed and closed; the first failure.
    [[nodiscard]] Status Finish();

private:
    void Run();

    unsigned threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<File> queue_;  // guarded by mutex_
    bool stopping_ = false;   // guarded by mutex_
    Status failure_;          // guarded by mutex_
    std::vector<std::thread> running_;
};

}  // namespace engine
