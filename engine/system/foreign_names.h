// The kernel's rule for folders anyone may add to and only owners remove
// from (sticky and writable by all, as /tmp), kept by the engine itself,
// whatever the machine's fs.protected_* settings: there a link of another
// user is not followed, and a file of another user is not written into,
// unless that user owns the folder.
#pragma once

#include <cstdint>

#include "system/system.h"

namespace engine {

// Whether name (what is at a name in folder) belongs to another user, in a
// shared folder that user does not own.
bool ForeignInShared(const Facts& folder, const Facts& name, std::uint32_t user);

}  // namespace engine
