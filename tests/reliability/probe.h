// The engine probe (engine_probe.cpp), for tests that run it as another user.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace reliability {

// The probe, copied into bin where any user may run it.
inline std::string ProbeIn(const testing_support::TempDir& bin) {
    const std::string probe = bin / "engine_probe";
    std::filesystem::copy_file(ENGINE_PROBE, probe);
    chmod(probe.c_str(), 0755);
    return probe;
}

}  // namespace reliability
