#include "files/replace_whole.h"

#include "files/durability.h"

namespace engine {

Status ReplaceWhole(const Target& target, const FileId* notThis, const std::string& asked, const WriteBody& write,
                    bool* folderRefused, const WrittenFiles* written) {
    const Folder& at = *target.folder;
    const auto refused = [&](const Status& s) {
        if (folderRefused) *folderRefused = s.fault() == Fault::AccessDenied;
        return s;
    };
    Temporary temp;
    File file;
    if (Status s = at.CreateTemporary(temp, file, target.path); !s.ok()) return refused(s);
    Status s = write(file);
    // After the data: an ordinary user's write clears set-id bits.
    if (s.ok() && target.exists) s = file.Named(Sys().KeepAttributes(file.handle(), target.facts));
    if (s.ok()) s = FlushBeforeNaming(file);
    if (s.ok() && (notThis || written)) {
        // What the name leads to now, through a link made meanwhile too, must
        // still be none of the files to protect.
        Target now;
        s = FindTarget(at, target.name, now);
        if (s.ok() && now.exists && notThis && now.facts.id == *notThis) s = Status(Fault::SameAsSource, asked);
        if (s.ok() && now.exists && written && written->Has(now.facts.id)) s = Status(Fault::NamesShareAFile, asked);
    }
    if (!s.ok()) {
        at.Discard(temp);
        return s;
    }
    if (Status p = at.Publish(temp, file, target.name); !p.ok()) return refused(p);
    const Status flushed = FlushNaming(at, file);
    // The data is flushed; a failed close can lose nothing more.
    (void)file.Close();
    return flushed;
}

}  // namespace engine
