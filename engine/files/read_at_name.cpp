#include "files/read_at_name.h"

#include "files/target.h"
#include "text/paths.h"

namespace engine {
namespace {

// A failure at the name itself is told as asked; one further on (a link's
// target) names that.
Status Told(const Status& s, const Folder& folder, const std::string& name, const std::string& shownAs) {
    return s.path() == folder.PathOf(name) ? Named(s, shownAs) : s;
}

}  // namespace

Status OpenToRead(const Folder& folder, const std::string& name, const std::string& shownAs, File& file,
                  Facts& facts) {
    // The name itself first, never through a link: a look before every
    // open cost a fifth of an assembly of many small pieces. Whatever that
    // cannot open (a link, nothing, a folder) is looked at, to follow it or
    // to tell why.
    Status s = folder.Open(name, Access::Read, file);
    if (!s.ok()) {
        Target target;
        if (Status f = FindTarget(folder, name, target); !f.ok()) return Told(f, folder, name, shownAs);
        if (!target.exists) return Status(Fault::FileNotFound, shownAs);
        if (Status r = RegularOnly(target.facts, shownAs); !r.ok()) return r;
        if (target.folder == &folder && target.name == name) return Named(s, shownAs);
        if (Status o = target.folder->Open(target.name, Access::Read, file); !o.ok()) return Named(o, shownAs);
    }
    file.ReportAs(shownAs);
    return file.MeasureRegular(facts);
}

Status OpenToRead(const std::string& path, File& file, Facts& facts) {
    if (LeafOf(path).empty()) return Status(Fault::InvalidName, path);
    Folder folder;
    // A missing folder is told with the name that was asked for.
    if (Status s = Folder::Open(FolderOf(path), folder); !s.ok()) return Named(s, path);
    return OpenToRead(folder, LeafOf(path), path, file, facts);
}

Status LookToRead(const Folder& folder, const std::string& name, Facts& facts, bool& exists) {
    Target target;
    if (Status s = FindTarget(folder, name, target); !s.ok()) return s;
    facts = target.facts;
    exists = target.exists;
    return Status();
}

}  // namespace engine
