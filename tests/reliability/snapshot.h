// Everything under a folder, to compare before and after an operation.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

#include "temp_dir.h"

namespace reliability {

struct Entry {
    char kind = '?';       // 'f' file, 'd' folder, 'l' symbolic link
    mode_t mode = 0;       // permission bits
    std::string content;   // a file's bytes or a link's target
    bool operator==(const Entry&) const = default;
};

// Relative path -> entry, recursively, links not followed.
using Snapshot = std::map<std::string, Entry>;

Snapshot Take(const std::string& folder);

// One line per path that differs, empty when the two are equal.
std::string Differences(const Snapshot& before, const Snapshot& after);

std::string AsString(const testing_support::Bytes& bytes);

}  // namespace reliability
