#include "files/replace_whole.h"

#include "files/leftovers.h"
#include "files/replace_order.h"

namespace engine {

Status ReplaceWhole(const Target& target, const FileId* notThis, const std::string& asked, const WriteBody& write,
                    bool* folderRefused, const WrittenFiles* written) {
    const Folder& at = *target.folder;
    Temporary temp;
    File file;
    if (Status s = at.CreateTemporary(temp, file, target.path); !s.ok()) {
        if (folderRefused) *folderRefused = s.fault() == Fault::AccessDenied;
        return s;
    }
    // Where temporaries have names, killed runs may have left some.
    if (!temp.hidden.empty()) RemoveLeftovers(at);
    Status s = write(file);
    // After the data: an ordinary user's write clears set-id bits. A
    // temporary that only its owner could read while it was written gets
    // the old file's mode, or a new file's.
    if (s.ok() && target.exists) s = file.Named(Sys().KeepAttributes(file.handle(), target.facts));
    else if (s.ok() && temp.ownerOnly) s = file.Named(Sys().SetNewFileMode(file.handle()));
    if (!s.ok()) {
        at.Discard(temp);
        return s;
    }
    const auto noneToProtect = [&] {
        if (!notThis && !written) return Status();
        // What the name leads to now, through a link made meanwhile too, must
        // still be none of the files to protect.
        Target now;
        Status found = FindTarget(at, target.name, now);
        if (found.ok() && now.exists && notThis && now.facts.id == *notThis) return Status(Fault::SameAsSource, asked);
        if (found.ok() && now.exists && written && written->Has(now.facts.id))
            return Status(Fault::NamesShareAFile, asked);
        return found;
    };
    bool refused = false;
    s = TakeName(at, temp, file, target.name, noneToProtect, refused);
    if (folderRefused) *folderRefused = refused;
    if (!s.ok()) return s;
    // The data is flushed; a failed close can lose nothing more.
    (void)file.Close();
    return Status();
}

}  // namespace engine
