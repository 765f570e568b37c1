/*
 * Holds one open folder handle and runs each operation on a name through Sys() relative to that
 * handle, so path_ serves only to tell failures. Both ways of opening end in Measured, which gives
 * the caller a folder only once its facts are read and its kind is confirmed. Named puts the path
 * on whatever status the system call returned.
 */
#include "files/folder.h"

#include <utility>

#include "text/paths.h"

namespace engine {

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), path_(std::move(other.path_)), facts_(other.facts_) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    // Without this check a self-move would close the handle and then keep its closed value.
    if (this != &other) {
        if (handle_ != kNoHandle) (void)Sys().Close(handle_);
        handle_ = std::exchange(other.handle_, kNoHandle);
        path_ = std::move(other.path_);
        facts_ = other.facts_;
    }
    return *this;
}

Folder::~Folder() {
    if (handle_ != kNoHandle) (void)Sys().Close(handle_);
}

Status Folder::Open(const std::string& path, Folder& folder) {
    // Built in a local, so the caller's folder is untouched on failure and the destructor closes a
    // handle that Measured refuses.
    Folder opened;
    opened.path_ = path;
    // Only messages say "."; path_ stays empty, as given.
    const std::string shown = path.empty() ? std::string(".") : path;
    if (Status s = Sys().OpenFolder(shown, opened.handle_); !s.ok()) return Named(s, shown);
    return Measured(opened, shown, folder);
}

Status Folder::OpenIn(const std::string& relative, const std::string& shown, Folder& folder) const {
    Folder opened;
    opened.path_ = shown;
    if (Status s = Sys().OpenFolderIn(handle_, relative, opened.handle_); !s.ok()) return Named(s, shown);
    return Measured(opened, shown, folder);
}

Status Folder::Measured(Folder& opened, const std::string& shown, Folder& folder) {
    if (Status s = Sys().Measure(opened.handle_, opened.facts_); !s.ok()) return Named(s, shown);
    if (opened.facts_.kind != Kind::Folder) return Status(Fault::NotAFolder, shown);
    // The move leaves opened with kNoHandle, so its destructor closes nothing.
    folder = std::move(opened);
    return Status();
}

std::string Folder::PathOf(const std::string& name) const { return JoinPath(path_, name); }

// FindTarget counts on a link being reported here as Kind::Link, since it follows links itself,
// hop by hop.
Status Folder::Look(const std::string& name, Facts& facts, bool& exists) const {
    return Named(Sys().Look(handle_, name, facts, exists), PathOf(name));
}

Status Folder::ReadLink(const std::string& name, std::string& target) const {
    return Named(Sys().ReadLink(handle_, name, target), PathOf(name));
}

Status Folder::Open(const std::string& name, Access access, File& file) const {
    Handle handle = kNoHandle;
    if (Status s = Sys().Open(handle_, name, access, handle); !s.ok()) return Named(s, PathOf(name));
    file = File(handle, PathOf(name));
    return Status();
}

Status Folder::MayWrite(const std::string& name) const { return Named(Sys().MayWrite(handle_, name), PathOf(name)); }

Status Folder::Remove(const std::string& name) const { return Named(Sys().Remove(handle_, name), PathOf(name)); }

Status Folder::CreateTemporary(Temporary& temp, File& file, const std::string& shownAs) const {
    if (Status s = Sys().CreateTemporary(handle_, temp); !s.ok()) return Named(s, shownAs);
    file = File(temp.file, shownAs);
    return Status();
}

Status Folder::Publish(Temporary& temp, const File& file, const std::string& name) const {
    // The system gets the handle that file holds now, whatever temp carried before.
    temp.file = file.handle();
    return Named(Sys().Publish(handle_, temp, name), PathOf(name));
}

void Folder::Discard(Temporary& temp) const { Sys().Discard(handle_, temp); }

Status Folder::FreeSpace(Space& space) const {
    return Named(Sys().FreeSpace(handle_, space), path_.empty() ? std::string(".") : path_);
}

bool Folder::RenamesInSteps() const { return Sys().RenamesInSteps(handle_); }

Status Folder::MoveAside(const std::string& name, std::string& hidden) const {
    return Named(Sys().MoveAside(handle_, name, hidden), PathOf(name));
}

Status Folder::Rename(const std::string& from, const std::string& to) const {
    // Told under the new name: a failed rename of "a" to "b" names the path of "b".
    return Named(Sys().Rename(handle_, from, to), PathOf(to));
}

Status Folder::Flush(const File& inIt) const {
    return Named(Sys().FlushFolder(handle_, inIt.handle()), path_.empty() ? std::string(".") : path_);
}

}  // namespace engine
