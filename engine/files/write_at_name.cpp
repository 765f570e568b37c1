#include "files/write_at_name.h"

namespace engine {

Status WriteInPlace(const Target& target, const FileId* notThis, const std::string& asked, std::uint64_t length,
                    const WriteBody& write, File& file, bool& taken) {
    taken = false;
    // Never through a link made since the name was looked at.
    if (Status s = target.folder->Open(target.name, Access::Write, file); !s.ok())
        return s.fault() == Fault::InvalidName || s.fault() == Fault::FileNotFound ? Status() : s;
    Facts now;
    if (Status s = file.Measure(now); !s.ok()) return s;
    if (notThis && now.id == *notThis) return Status(Fault::SameAsSource, asked);
    if (now.id != target.facts.id || now.kind != Kind::Regular || now.links != 1) {
        (void)file.Close();
        return Status();
    }
    taken = true;
    if (Status s = write(file); !s.ok()) return s;
    if (now.size > length) {
        if (Status s = file.Truncate(length); !s.ok()) return s;
    }
    // The write cleared its set-id bits, unless this user is privileged; as
    // its owner the user may set them again. Where not, they stay cleared.
    if (now.mode & 06000) (void)Sys().KeepAttributes(file.handle(), now);
    return Status();
}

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
