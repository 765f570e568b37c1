#include "files/write_at_name.h"

#include "files/write_in_place.h"

namespace engine {

Status OpenAtName(const Folder& folder, const std::string& name, const FileId* notThis, std::uint64_t length,
                  const WriteBody& ready, File& file, AtName& piece) {
    piece.folder = &folder;
    piece.length = length;
    // Where nothing is at the name yet, as for most pieces, there is nothing
    // to look at first; exclusive, so nothing that is there is written through.
    const Status made = folder.Open(name, Access::CreateNew, file);
    if (made.ok()) {
        piece.made = true;
        return ready(file);
    }
    Target target;
    const std::string asked = folder.PathOf(name);
    if (Status s = FindTarget(folder, name, target); !s.ok()) return s;
    // Nothing there: the refusal was the file system's own.
    if (!target.exists && target.folder == &folder && target.name == name) return made;
    if (Status s = Writable(target, notThis, asked); !s.ok()) return s;
    if (target.folder == &target.own) {
        auto own = std::make_shared<Folder>(std::move(target.own));
        target.folder = own.get();
        piece.own = std::move(own);
    }
    piece.folder = target.folder;
    if (target.exists && target.facts.links == 1) {
        // Removing a file costs a file system far more than overwriting it.
        if (Status s = OpenInPlace(target, notThis, asked, file, piece.rewritten); !s.ok()) return s;
        if (piece.rewritten) return ready(file);
    }
    if (target.exists) {
        if (Status s = target.folder->Remove(target.name); !s.ok() && s.fault() != Fault::FileNotFound) return s;
        piece.replaced = target.facts;
    }
    if (Status s = target.folder->Open(target.name, Access::CreateNew, file); !s.ok()) return s;
    piece.made = true;
    return ready(file);
}

Status MeasureAtName(const File& file, const AtName& piece, Facts& facts) {
    if (piece.made) return file.MeasureNew(piece.folder->facts().id.volume, facts);
    return file.Measure(facts);
}

Status AfterWriting(const File& file, const AtName& piece) {
    if (piece.rewritten) return CutAndKeep(file, *piece.rewritten, piece.length);
    // After the data: an ordinary user's write clears set-id bits.
    if (piece.replaced) return file.Named(Sys().KeepAttributes(file.handle(), *piece.replaced));
    return Status();
}

Status WriteAtName(const Folder& folder, const std::string& name, const FileId* notThis, std::uint64_t length,
                   PieceFlush& flush, const WriteBody& write) {
    File file;
    AtName piece;
    if (Status s = OpenAtName(folder, name, notThis, length, [](const File&) { return Status(); }, file, piece);
        !s.ok())
        return s;
    if (Status s = write(file); !s.ok()) return s;
    if (Status s = AfterWriting(file, piece); !s.ok()) return s;
    if (Status s = flush.Finished(file, *piece.folder, length); !s.ok()) return s;
    return file.Close();
}

}  // namespace engine
