// Numbered jobs done by a few threads at once, the caller's among them.
// Each thread takes the lowest job not yet taken, so when one fails every
// lower one has been begun and none is begun after the failure is seen.
#pragma once

#include <cstddef>
#include <functional>

#include <splitmerge/errors.h>

namespace engine {

// Whether a job lower-numbered than item has failed: then item's result
// no longer counts, and a long job may stop short.
using Outrun = std::function<bool(std::size_t item)>;

// What one job does: worker numbers the thread (0 is the caller's), so that
// each may keep buffers of its own.
using Work = std::function<Status(unsigned worker, std::size_t item, const Outrun& outrun)>;

// Runs job for items 0 to count - 1 on up to workers threads (fewer where no
// more can be had) and returns once every thread is done: the failure of the
// lowest-numbered item that failed, or ok.
[[nodiscard]] Status RunInOrder(std::size_t count, unsigned workers, const Work& job);

}  // namespace engine
