// Starting the write-back of finished pieces on a thread of its own: the
// call that starts it waits while the file system lays out the file's blocks
// and queues them, as long as copying a small piece takes, and the copy need
// not wait for it. Many small pieces start theirs together, by a flush of
// their volume there. The thread closes each file it is given; a failure to
// start, flush or close is kept for Finish, so none is lost. Calls of the
// system seam come from this thread and the caller's at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <splitmerge/errors.h>
#include "files/file.h"

namespace engine {

class WriteBackThread {
public:
    WriteBackThread() = default;
    WriteBackThread(const WriteBackThread&) = delete;
    WriteBackThread& operator=(const WriteBackThread&) = delete;
    ~WriteBackThread();  // as Finish, the result dropped: the operation failed already

    // Takes file, closed and left empty, to start its write-back and close it.
    // False, and the file stays the caller's, when the thread has enough to
    // do already or cannot be started.
    bool Take(File& file);
    // Flushes the volume of file, which stays the caller's and open until
    // Finish, a failure told as shownAs (its folder); false when a flush is
    // still waiting or running.
    bool FlushVolumeOf(const File& file, const std::string& shownAs);
    // Waits until every file taken is started and closed; the first failure.
    [[nodiscard]] Status Finish();

private:
    bool Started();  // mutex_ held
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    struct Job {
        File file;                    // to start and close,
        Handle volume = kNoHandle;    // or a file whose volume to flush
        std::string volumePath;
    };
    std::deque<Job> queue_;   // guarded by mutex_
    bool volumeBusy_ = false; // guarded by mutex_
    bool stopping_ = false;   // guarded by mutex_
    Status failure_;          // guarded by mutex_
    std::thread thread_;
};

}  // namespace engine
