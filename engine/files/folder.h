// An open folder that knows its path: names in it are made, opened, looked
// at and removed relative to it, so that a folder renamed or swapped meanwhile
// never sends a write elsewhere.
#pragma once

#include <string>

#include <splitmerge/errors.h>
#include "files/file.h"
#include "system/system.h"

namespace engine {

class Folder {
public:
    Folder() = default;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    // Opens the folder at path ("" for the current one) and measures it.
    [[nodiscard]] static Status Open(const std::string& path, Folder& folder);
    // Opens the folder at relative, starting in this one wherever it is now;
    // shown is its path as messages tell it.
    [[nodiscard]] Status OpenIn(const std::string& relative, const std::string& shown, Folder& folder) const;

    Handle handle() const { return handle_; }
    const std::string& path() const { return path_; }
    const Facts& facts() const { return facts_; }
    // The path of name in this folder, as messages tell it.
    std::string PathOf(const std::string& name) const;

    [[nodiscard]] Status Look(const std::string& name, Facts& facts, bool& exists) const;
    [[nodiscard]] Status ReadLink(const std::string& name, std::string& target) const;
    [[nodiscard]] Status Open(const std::string& name, Access access, File& file) const;
    [[nodiscard]] Status MayWrite(const std::string& name) const;
    [[nodiscard]] Status Remove(const std::string& name) const;
    // file is the temporary, its failures told as shownAs.
    [[nodiscard]] Status CreateTemporary(Temporary& temp, File& file, const std::string& shownAs) const;
    [[nodiscard]] Status Publish(Temporary& temp, const File& file, const std::string& name) const;
    void Discard(Temporary& temp) const;
    [[nodiscard]] Status FreeSpace(Space& space) const;
    bool RenamesInSteps() const;
    [[nodiscard]] Status MoveAside(const std::string& name, std::string& hidden) const;
    [[nodiscard]] Status Rename(const std::string& from, const std::string& to) const;
    // Its names reach the disk; inIt is a file in it, for a folder that cannot be flushed itself.
    [[nodiscard]] Status Flush(const File& inIt) const;

private:
    [[nodiscard]] static Status Measured(Folder& opened, const std::string& shown, Folder& folder);

    Handle handle_ = kNoHandle;
    std::string path_;
    Facts facts_;
};

}  // namespace engine
