// The one place where an errno value becomes a Fault.
#pragma once

#include <splitmerge/errors.h>

namespace engine::posix {

// The failure of a call that set error, about a name relative to an open
// folder; writing tells a read from a write for errors that are neither
// (EIO and the like).
Status Failure(int error, bool writing);

}  // namespace engine::posix
