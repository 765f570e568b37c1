// The one place where an errno value becomes a Fault.
#pragma once

#include <string>

#include <splitmerge/errors.h>

namespace engine {

// The failure of a call on path that set error; writing tells a read from a
// write for errors that are neither (EIO and the like).
Status SystemError(int error, const std::string& path, bool writing);

}  // namespace engine
