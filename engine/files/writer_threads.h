// Writing files on threads of their own while the caller reads and opens the
// next ones. Each file is written by one thread, its runs in the order they
// were given; files are finished in the order they were begun, so that what
// finishing decides (which file carries a volume's flush) does not depend on
// which thread was quicker. The runs wait in one buffer per thread and
// one more, of the caller's copy size, so memory stays bounded however much
// is written; and at most one file per thread is begun and not finished.
//
// The first failure in the order of the files wins: the thread that met it
// stops, the others stop at their next run, and the caller is told at its
// next call. Without threads (none asked for, or none to be had) every run is
// written at once on the caller's thread, in the same order of calls.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <splitmerge/errors.h>
#include "files/file.h"

namespace engine {

class WriterThreads {
public:
    // What is done with a file once every run is written: on the file's thread,
    // before its turn (may be empty), then in its turn, in the order begun.
    struct Ending {
        std::function<Status(File&)> before;
        std::function<Status(File&)> inTurn;
    };

    // threads 0: everything on the caller's thread. own is a buffer of the
    // size below that the caller gives up to the runs meanwhile.
    WriterThreads(unsigned threads, std::uint8_t* own);
    WriterThreads(const WriterThreads&) = delete;
    WriterThreads& operator=(const WriterThreads&) = delete;
    ~WriterThreads();  // stops and waits; what was not finished is closed unflushed

    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kBufferSize = (std::size_t{1} << 20) + 2 * kPage;

    // The file whose runs follow, until the next Begin; item numbers the
    // files in order, for the failure that wins. behind: start its
    // write-back every few MiB as it is written.
    [[nodiscard]] Status Begin(std::uint32_t item, File file, bool behind, Ending ending);
    // A page-aligned buffer of kBufferSize to fill for the next Write; waits for one.
    [[nodiscard]] Status Buffer(std::uint8_t*& area);
    // count bytes at data, in the buffer last given, are the file's next ones.
    [[nodiscard]] Status Write(const std::uint8_t* data, std::size_t count);
    // A few bytes of the file's (at most 16: a record's frame), copied here: no buffer needed.
    [[nodiscard]] Status WriteSmall(const std::uint8_t* data, std::size_t count);
    // Every run of the file is given.
    [[nodiscard]] Status End();
    // s is how the caller ended at item (ok: every file was given). Waits
    // for every file to be finished or dropped; the failure that won.
    [[nodiscard]] Status Finish(std::uint32_t item, Status s);

private:
    struct Free {
        void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t{kPage}); }
    };
    struct Job;
    struct Run {
        std::shared_ptr<Job> job;
        std::uint8_t* area = nullptr;  // the buffer to give back, if any
        const std::uint8_t* data = nullptr;
        std::size_t count = 0;
        std::uint8_t small[16] = {};
        bool last = false;  // nothing to write: the file is finished
    };
    struct Lane {
        std::deque<Run> runs;
        std::condition_variable wake;
        std::thread thread;
    };

    Status Give(Run run);
    void Do(Run& run);  // writes one run, or finishes its file
    Status Finished(Job& job);
    void Work(Lane& lane);
    void Failed(std::uint32_t item, Status s);  // mutex_ held
    Status Failure();                           // mutex_ held

    std::vector<std::unique_ptr<Lane>> lanes_;
    std::vector<std::unique_ptr<std::uint8_t, Free>> memory_;
    std::uint8_t* own_;
    std::mutex mutex_;
    std::condition_variable freed_;  // a buffer came back, a turn passed, or a failure
    std::vector<std::uint8_t*> free_;     // guarded by mutex_
    std::uint64_t begun_ = 0;             // files begun, the caller's
    std::size_t open_ = 0;                // files begun and not yet finished or dropped; guarded by mutex_
    std::uint64_t turn_ = 0;              // the file to be finished next, in that order; guarded by mutex_
    bool stopping_ = false;               // guarded by mutex_: every file is abandoned
    bool done_ = false;                   // guarded by mutex_: nothing more comes
    bool failed_ = false;                 // guarded by mutex_
    std::uint32_t failedItem_ = 0;        // guarded by mutex_
    Status failure_;                      // guarded by mutex_
    std::shared_ptr<Job> current_;        // the caller's: the file being given
    std::uint8_t* given_ = nullptr;       // the buffer last given to the caller
};

}  // namespace engine
