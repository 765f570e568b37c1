/*
 * Hands each file's runs from the caller to one lane, a queue with its own thread, and finishes
 * the files in the order begun. Buffers circulate: Buffer takes one from free_, Write sends it
 * along with its run, and Do gives it back. For each file the caller goes through Begin, the
 * writes and End, and calls Finish once at the close. One mutex guards the queues, buffers, turn
 * and failure; freed_ wakes those waiting for a buffer, an open place or a turn.
 */
#include "files/writer_threads.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "files/durability.h"

namespace engine {

// Shared by current_ and the file's runs, so it lives until the last of them is gone. After Begin
// only the thread doing those runs changes it, so broken needs no lock.
struct WriterThreads::Job {
    File file;
    std::uint32_t item = 0;
    std::uint64_t order = 0;  // in the order begun
    bool behind = false;
    WriteBehind writeBehind;
    Ending ending;
    bool broken = false;  // a run failed or was dropped: the file is not finished
    bool counted = false; // no longer among the open ones
};

namespace {

// Buffers beside the one each thread writes from: the one the caller fills.
// One more waiting gained nothing measurable and cost a MiB at the peak.
constexpr std::size_t kWaiting = 1;
// Files begun and not finished, past which Begin waits: each holds a descriptor.
constexpr std::size_t kOpenPerThread = 1;

}  // namespace

WriterThreads::WriterThreads(unsigned threads, std::uint8_t* own) : own_(own) {
    if (threads == 0) return;
    try {
        // The caller's own buffer is one of them.
        free_.push_back(own_);
        // With 2 threads this allocates 2 buffers, 3 with own_: one being written per thread and
        // one being filled.
        for (std::size_t i = 1; i < threads + kWaiting; ++i) {
            memory_.emplace_back(static_cast<std::uint8_t*>(
                ::operator new(kBufferSize, std::align_val_t{kPage}, std::nothrow)));
            if (!memory_.back()) throw std::bad_alloc();
            free_.push_back(memory_.back().get());
        }
        for (unsigned i = 0; i < threads; ++i) {
            lanes_.push_back(std::make_unique<Lane>());
            Lane& lane = *lanes_.back();
            lane.thread = std::thread([this, &lane] { Work(lane); });
        }
    } catch (const std::exception&) {
        // No threads, or no memory for their buffers: the caller's thread does it all.
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        // Threads already started find done_ set and no runs, and return. They must be joined
        // before lanes_ is cleared: destroying a joinable std::thread ends the program.
        for (auto& lane : lanes_) {
            lane->wake.notify_one();
            if (lane->thread.joinable()) lane->thread.join();
        }
        lanes_.clear();
        memory_.clear();
        free_.clear();
    }
}

WriterThreads::~WriterThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = done_ = true;
    }
    freed_.notify_all();
    for (auto& lane : lanes_) {
        lane->wake.notify_one();
        if (lane->thread.joinable()) lane->thread.join();
    }
}

void WriterThreads::Failed(std::uint32_t item, Status s) {
    // The lowest item wins whatever the timing: if 5 fails first and then 3, 3 is told, and a
    // later failure of 7 changes nothing.
    if (!failed_ || item < failedItem_) {
        failed_ = true;
        failedItem_ = item;
        failure_ = std::move(s);
    }
    stopping_ = true;
}

Status WriterThreads::Failure() { return failed_ ? failure_ : Status(); }

Status WriterThreads::Begin(std::uint32_t item, File file, bool behind, Ending ending) {
    if (!lanes_.empty()) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return stopping_ || open_ < kOpenPerThread * lanes_.size(); });
        if (stopping_) return Failure();
        ++open_;
    }
    current_ = std::make_shared<Job>();
    current_->file = std::move(file);
    current_->item = item;
    current_->order = begun_++;
    current_->behind = behind;
    current_->counted = lanes_.empty();
    current_->ending = std::move(ending);
    return Status();
}

Status WriterThreads::Buffer(std::uint8_t*& area) {
    if (lanes_.empty()) {
        area = given_ = own_;
        return Status();
    }
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
    if (stopping_) return failed_ ? failure_ : Status(Fault::WriteError);
    area = given_ = free_.back();
    free_.pop_back();
    return Status();
}

Status WriterThreads::Give(Run run) {
    run.job = current_;
    if (lanes_.empty()) {
        Do(run);
        if (!run.job->broken) return Status();
        std::lock_guard lock(mutex_);
        return Failure();
    }
    // One lane for all runs of a file keeps their order. With 2 lanes, files 0 and 2 share the
    // first; 2 can begin only once 0 is finished, since 1 cannot finish before 0, so the lane is
    // free for it.
    Lane& lane = *lanes_[current_->order % lanes_.size()];
    {
        std::lock_guard lock(mutex_);
        if (Status s = Failure(); !s.ok()) {
            if (run.area) free_.push_back(run.area);
            return s;
        }
        lane.runs.push_back(std::move(run));
    }
    lane.wake.notify_one();
    return Status();
}

Status WriterThreads::Write(const std::uint8_t* data, std::size_t count) {
    Run run;
    // The buffer now belongs to the run, so it goes back to free_ only once.
    run.area = lanes_.empty() ? nullptr : std::exchange(given_, nullptr);
    run.data = data;
    run.count = count;
    return Give(std::move(run));
}

Status WriterThreads::WriteSmall(const std::uint8_t* data, std::size_t count) {
    Run run;
    // data stays null, which makes Do write from small; a pointer to small would go stale when the
    // run is moved into the queue.
    std::memcpy(run.small, data, std::min(count, sizeof run.small));
    run.count = std::min(count, sizeof run.small);
    return Give(std::move(run));
}

Status WriterThreads::End() {
    Run run;
    run.last = true;
    return Give(std::move(run));
}

// before may run while other files are written or ended. inTurn runs without the mutex, yet for
// one file at a time, because turn_ moves on only after it. If before fails, turn_ stays put, and
// the files waiting behind are released by stopping_, which Do sets through Failed.
Status WriterThreads::Finished(Job& job) {
    if (job.ending.before) {
        if (Status s = job.ending.before(job.file); !s.ok()) return s;
    }
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return stopping_ || turn_ == job.order; });
    if (stopping_) return Status();  // abandoned: another file failed first
    lock.unlock();
    Status s = job.ending.inTurn ? job.ending.inTurn(job.file) : Status();
    lock.lock();
    ++turn_;
    lock.unlock();
    freed_.notify_all();
    return s;
}

void WriterThreads::Do(Run& run) {
    Job& job = *run.job;
    Status s;
    bool stop = false;
    if (!lanes_.empty()) {
        std::lock_guard lock(mutex_);
        stop = stopping_;
    }
    if (stop || job.broken) {
        job.broken = true;
    } else {
        try {
            if (run.last) {
                s = Finished(job);
            } else {
                const ByteSpan span{run.data ? run.data : run.small, run.count};
                s = job.file.Write(std::span(&span, 1));
                if (s.ok() && job.behind) job.writeBehind.Wrote(job.file, run.count);
            }
        } catch (...) {
            s = Status(Fault::OutOfMemory);  // for the text of the failure: nothing may leave a thread
        }
        if (!s.ok()) job.broken = true;
    }
    const bool closed = job.broken || run.last;
    std::unique_lock lock(mutex_);
    if (!s.ok()) Failed(job.item, std::move(s));
    if (job.broken) {
        // A file that is not finished is closed as it is: the operation fails.
        lock.unlock();
        (void)job.file.Close();
        lock.lock();
    }
    if (run.area) free_.push_back(run.area);
    // Runs still queued for a broken file pass here too; counted makes the file give up its place
    // in open_ once, however many follow.
    if (closed && !job.counted) {
        job.counted = true;
        --open_;
    }
    if (!s.ok() || run.area || closed) freed_.notify_all();
}

void WriterThreads::Work(Lane& lane) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // done_ alone does not end the thread: runs still queued go through Do first, if only to
        // give their buffers back.
        lane.wake.wait(lock, [&] { return done_ || !lane.runs.empty(); });
        if (lane.runs.empty()) return;
        Run run = std::move(lane.runs.front());
        lane.runs.pop_front();
        lock.unlock();
        Do(run);
        run.job.reset();  // closes a file dropped unfinished
        lock.lock();
    }
}

Status WriterThreads::Finish(std::uint32_t item, Status s) {
    {
        std::lock_guard lock(mutex_);
        if (!s.ok()) Failed(item, std::move(s));
        // Not stopping_: when s is ok, the queued runs are still written and their files finished
        // before the joins return.
        done_ = true;
    }
    freed_.notify_all();
    for (auto& lane : lanes_) {
        lane->wake.notify_one();
        if (lane->thread.joinable()) lane->thread.join();
    }
    current_.reset();
    std::lock_guard lock(mutex_);
    return Failure();
}

}  // namespace engine
