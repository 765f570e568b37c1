#include "files/set_lock.h"

#include <algorithm>

#include "files/target.h"

namespace engine {
namespace {

// The fault of a lock that another program holds; any other failure means
// the file system keeps no locks.
bool Taken(const Status& s) { return s.fault() == Fault::InUse; }

// Once a file is held: whoever held it before may have put another file at
// its name before letting go, and that one is not held.
Status StillThere(const Folder& folder, const std::string& name, const FileId& id, const std::string& shown) {
    Target now;
    if (Status s = FindTarget(folder, name, now); !s.ok()) return s;
    if (!now.exists || now.facts.id != id) return Status(Fault::InUse, shown);
    return Status();
}

}  // namespace

bool SetLocks::Holds(const FileId& id) const {
    return std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.id == id; });
}

void SetLocks::Release(const FileId& id) {
    // Closing drops the lock.
    std::erase_if(held_, [&](const Held& h) { return h.id == id; });
}

Status SetLocks::Keep(File file, const Facts& facts, bool exclusive, bool& kept) {
    kept = false;
    const Status s = Sys().Lock(file.handle(), exclusive, false);
    if (Taken(s)) return Status(Fault::InUse, file.path());
    if (!s.ok()) return Status();
    held_.push_back(Held{facts.id, std::move(file)});
    kept = true;
    return Status();
}

Status SetLocks::Hold(const File& file, bool exclusive) {
    Facts facts;
    if (Status s = file.Measure(facts); !s.ok()) return s;
    const Status s = Sys().Lock(file.handle(), exclusive, false);
    if (Taken(s)) return Status(Fault::InUse, file.path());
    // Recorded, so that a name leading to it is not locked through another descriptor.
    held_.push_back(Held{facts.id, File()});
    return Status();
}

Status SetLocks::HoldAt(const Folder& folder, const std::string& name, bool exclusive, const FileId* expected,
                        std::optional<FileId>* took) {
    Target target;
    if (Status s = FindTarget(folder, name, target); !s.ok()) return expected ? s : Status();
    const bool there = target.exists && target.facts.kind == Kind::Regular;
    if (expected && (!there || target.facts.id != *expected)) return Status(Fault::InUse, target.path);
    if (!there || Holds(target.facts.id)) return Status();
    File file;
    if (Status s = target.folder->Open(target.name, Access::Hold, file); !s.ok()) {
        // Gone meanwhile, or not ours to read: nothing to hold.
        return expected && s.fault() == Fault::FileNotFound ? Status(Fault::InUse, target.path) : Status();
    }
    Facts facts;
    if (Status s = file.Measure(facts); !s.ok()) return s;
    if (facts.id != target.facts.id) return Status(Fault::InUse, target.path);
    bool kept = false;
    if (Status s = Keep(std::move(file), facts, exclusive, kept); !s.ok() || !kept) return s;
    if (Status s = StillThere(folder, name, facts.id, target.path); !s.ok()) return s;
    if (took) *took = facts.id;
    return Status();
}

Status SetLocks::HoldRead(const File& file, const Folder& folder, const std::string& name) {
    Facts facts;
    if (Status s = file.Measure(facts); !s.ok()) return s;
    if (Holds(facts.id)) return Status();
    const Status s = Sys().Lock(file.handle(), false, false);
    if (Taken(s)) return Status(Fault::InUse, file.path());
    if (!s.ok()) return Status();
    held_.push_back(Held{facts.id, File()});
    return StillThere(folder, name, facts.id, file.path());
}

}  // namespace engine
