// Flushing many new files once at the end instead of one by one: a flush of
// the whole file system costs about what a flush of one small file does.
// syncfs does not reach a FUSE daemon (FAT, exFAT, NTFS here), so files there
// are flushed one by one as they are finished; so are files in a folder that
// may be written but not read, which cannot be opened to flush it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include <splitmerge/errors.h>
#include "file.h"
#include "posix/write_back.h"

namespace engine {

class FlushLater {
public:
    // file is complete and its name in folder; on FUSE it is flushed now.
    // It may be taken (and closed) here, or be left to the caller to close.
    [[nodiscard]] Status Add(File& file, const std::string& folder, std::uint64_t length);
    // Flushes the data and names of everything added.
    [[nodiscard]] Status Finish();

private:
    struct Folder {
        std::string path;
        dev_t dev;
        bool oneByOne;  // FUSE, or a folder that cannot be opened
    };
    std::vector<Folder> folders_;
    WriteBackThread writeBack_;
};

}  // namespace engine
