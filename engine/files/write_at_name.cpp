#include "files/write_at_name.h"

#include "files/target.h"
#include "files/write_in_place.h"

namespace engine {

Status WriteAtName(const Folder& folder, const std::string& name, const FileId* notThis, std::uint64_t length,
                   PieceFlush& flush, const WriteBody& write) {
    // Where nothing is at the name yet, as for most pieces, there is nothing
    // to look at first; exclusive, so nothing that is there is written through.
    File file;
    const Status made = folder.Open(name, Access::CreateNew, file);
    if (made.ok()) {
        if (Status s = write(file); !s.ok()) return s;
        if (Status s = flush.Finished(file, folder, length); !s.ok()) return s;
        return file.Close();
    }
    Target target;
    const std::string asked = folder.PathOf(name);
    if (Status s = FindTarget(folder, name, target); !s.ok()) return s;
    // Nothing there: the refusal was the file system's own.
    if (!target.exists && target.folder == &folder && target.name == name) return made;
    if (Status s = Writable(target, notThis, asked); !s.ok()) return s;
    const Folder& at = *target.folder;
    if (target.exists && target.facts.links == 1) {
        // Removing a file costs a file system far more than overwriting it.
        bool taken = false;
        Status s = WriteInPlace(target, notThis, asked, length, write, file, taken);
        if (!s.ok()) return s;
        if (taken) {
            if (Status f = flush.Finished(file, at, length); !f.ok()) return f;
            return file.Close();
        }
    }
    if (target.exists) {
        if (Status s = at.Remove(target.name); !s.ok() && s.fault() != Fault::FileNotFound) return s;
    }
    if (Status s = at.Open(target.name, Access::CreateNew, file); !s.ok()) return s;
    if (Status s = write(file); !s.ok()) return s;
    // After the data: an ordinary user's write clears set-id bits.
    if (target.exists) {
        if (Status s = file.Named(Sys().KeepAttributes(file.handle(), target.facts)); !s.ok()) return s;
    }
    if (Status s = flush.Finished(file, at, length); !s.ok()) return s;
    return file.Close();
}

}  // namespace engine
