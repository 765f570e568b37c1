// One split or assembly of a set at a time, through advisory locks that the
// system drops when the process dies.
//
// A split holds its source exclusively, and the set through its first piece:
// the one it finds before it changes anything, then the one it writes, until
// its template is named; the older template is held until it is removed. An
// assembly holds its template and its first piece shared until its output is
// named. A lock is taken on the file a name leads to and checked, once held,
// to be still the file there, so a file replaced by a new one meanwhile is
// never taken for the set. Where a file cannot be opened to read or its file
// system keeps no locks, nothing is held and the work goes on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <splitmerge/errors.h>
#include "files/file.h"
#include "files/folder.h"
#include "system/system.h"

namespace engine {

class SetLocks {
public:
    // Locks an open file for as long as it stays open; InUse when another holds it.
    [[nodiscard]] Status Hold(const File& file, bool exclusive);
    // Locks the regular file that name in folder leads to, if there is one,
    // and keeps it open. When expected is given, the name must lead to that
    // file. InUse when another holds it or the name leads elsewhere once it is
    // held. A file this already holds is not locked twice; took says whether
    // this call locked one.
    [[nodiscard]] Status HoldAt(const Folder& folder, const std::string& name, bool exclusive,
                                const FileId* expected = nullptr, std::optional<FileId>* took = nullptr);
    // Locks file, opened to read through name in folder, shared, for as long
    // as it stays open; InUse when another holds it exclusively or the name
    // leads elsewhere once it is held.
    [[nodiscard]] Status HoldRead(const File& file, const Folder& folder, const std::string& name);
    // Lets go of a file that no name of the set leads to any more.
    void Release(const FileId& id);
    bool Holds(const FileId& id) const;

private:
    struct Held {
        FileId id;
        File file;  // not open for a file held through another
    };
    Status Keep(File file, const Facts& facts, bool exclusive, bool& kept);
    std::vector<Held> held_;
};

}  // namespace engine
