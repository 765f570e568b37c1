#include "files/replace_order.h"

namespace engine {
namespace {

// The old file moves aside, and back if the new one cannot take its name.
Status InSteps(const Folder& at, Temporary& temp, const File& file, const std::string& name, bool& folderRefused) {
    // Locked, as a temporary is, so that another run's clean-up leaves it
    // while it stands aside.
    File old;
    if (at.Open(name, Access::Hold, old).ok()) (void)Sys().Lock(old.handle(), true, false);
    std::string kept;
    if (Status s = at.MoveAside(name, kept); !s.ok()) {
        at.Discard(temp);
        folderRefused = s.fault() == Fault::AccessDenied;
        return s;
    }
    if (Status s = at.Publish(temp, file, name); !s.ok()) {
        if (!kept.empty()) (void)at.Rename(kept, name);
        folderRefused = s.fault() == Fault::AccessDenied;
        return s;
    }
    // The new file's name is on the disk before the old file goes.
    if (Status s = at.Flush(file); !s.ok() || kept.empty()) return s;
    if (Status s = at.Remove(kept); !s.ok() && s.fault() != Fault::FileNotFound) return s;
    return at.Flush(file);
}

}  // namespace

Status TakeName(const Folder& at, Temporary& temp, const File& file, const std::string& name,
                const std::function<Status()>& lastCheck, bool& folderRefused) {
    folderRefused = false;
    Status s = file.Flush();
    if (s.ok()) s = lastCheck();
    if (!s.ok()) {
        at.Discard(temp);
        return s;
    }
    if (at.RenamesInSteps()) return InSteps(at, temp, file, name, folderRefused);
    if (Status p = at.Publish(temp, file, name); !p.ok()) {
        folderRefused = p.fault() == Fault::AccessDenied;
        return p;
    }
    return at.Flush(file);
}

}  // namespace engine
