// What the engine knows of a file, from its stat, and opening a name so that
// it is never inherited and never waits for a pipe's other end.
#pragma once

#include <sys/stat.h>

#include "system/system.h"

namespace engine::posix {

Facts FactsOf(const struct stat& st);

// openat, retried while interrupted; never blocks on a pipe and is never
// inherited by a child.
int OpenAt(int dir, const char* name, int flags, mode_t mode);

}  // namespace engine::posix
