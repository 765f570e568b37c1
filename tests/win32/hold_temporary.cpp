// Makes a temporary file in the folder argv[1] through the Win32 seam, writes
// to it, says "ready" and waits to be killed: what a split or assembly
// killed in the middle of a file leaves behind.
#include <windows.h>

#include <cstdio>

#include "system/system.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    engine::System& sys = engine::NativeSystem();
    engine::Handle folder = engine::kNoHandle;
    engine::Temporary temp;
    static const std::uint8_t data[4096] = {1};
    const engine::ByteSpan part{data, sizeof data};
    if (!sys.OpenFolder(argv[1], folder).ok() || !sys.CreateTemporary(folder, temp).ok() ||
        !sys.Write(temp.file, std::span(&part, 1)).ok() || !sys.Flush(temp.file).ok())
        return 1;
    std::printf("ready %s\n", temp.hidden.c_str());
    std::fflush(stdout);
    Sleep(INFINITE);
}
