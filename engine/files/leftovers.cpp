#include "files/leftovers.h"

#include <string>
#include <vector>

#include "system/foreign_names.h"
#include "system/hidden_names.h"

namespace engine {

void RemoveLeftovers(const Folder& folder) {
    std::vector<std::string> names;
    if (!Sys().List(folder.handle(), names).ok()) return;
    for (const std::string& name : names) {
        if (!HiddenNames::IsTemporary(name)) continue;
        Facts looked;
        bool exists = false;
        if (!folder.Look(name, looked, exists).ok() || !exists || looked.kind != Kind::Regular ||
            ForeignInShared(folder.facts(), looked, Sys().User()))
            continue;
        File held;
        Facts opened;
        if (!folder.Open(name, Access::Hold, held).ok() || !held.Measure(opened).ok() || opened.id != looked.id)
            continue;
        // Its writer holds the lock to the end; a file system without locks
        // (an SMB share) keeps what it has.
        if (!Sys().Lock(held.handle(), true, false).ok()) continue;
        Facts now;
        if (folder.Look(name, now, exists).ok() && exists && now.id == looked.id) (void)folder.Remove(name);
    }
}

}  // namespace engine
