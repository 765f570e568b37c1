/*
 * Holds the one process-wide choice of System, and a buffered copy built only on a System's own
 * Read, Write and WriteAt.
 */
#include "system/system.h"

#include <algorithm>

namespace engine {
namespace {
System* g_current = nullptr;
}  // namespace

System& Sys() { return g_current ? *g_current : NativeSystem(); }

void SetSystem(System* system) { g_current = system; }

Status CopyThroughBuffer(System& system, Handle from, Handle to, std::uint64_t count,
                         std::span<std::uint8_t> buffer, std::uint64_t& copied, bool& writing,
                         const std::uint64_t* toAt) {
    while (copied < count) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count - copied, buffer.size()));
        std::size_t got = 0;
        // Set before each call, so that on failure it names the side that failed.
        writing = false;
        if (Status s = system.Read(from, buffer.first(want), got); !s.ok()) return s;
        // The end of from is a success; the caller sees it as copied below count.
        if (got == 0) return Status();
        const ByteSpan run{buffer.data(), got};
        writing = true;
        const Status s = toAt ? system.WriteAt(to, *toAt + copied, std::span(&run, 1)) : system.Write(to, std::span(&run, 1));
        if (!s.ok()) return s;
        // Counts only runs written whole; after a failed write from has already moved past copied.
        copied += got;
    }
    return Status();
}

}  // namespace engine
