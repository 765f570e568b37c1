#include "files/target.h"

#include "system/foreign_names.h"
#include "text/paths.h"

namespace engine {
namespace {

constexpr int kMaxLinkHops = 40;

bool Foreign(const Folder& folder, const Facts& facts) {
    // Who this user is matters only in a shared folder.
    return folder.facts().shared && ForeignInShared(folder.facts(), facts, Sys().User());
}

}  // namespace

Status Writable(const Target& target, const FileId* notThis, const std::string& asked) {
    if (!target.exists) return Status();
    if (target.facts.kind == Kind::Folder) return Status(Fault::IsFolder, target.path);
    if (notThis && target.facts.id == *notThis) return Status(Fault::SameAsSource, asked);
    if (target.facts.kind != Kind::Regular) return Status(Fault::NotARegularFile, target.path);
    if (Foreign(*target.folder, target.facts)) return Status(Fault::AccessDenied, target.path);
    return target.folder->MayWrite(target.name);
}

Status FindTarget(const Folder& start, const std::string& name, Target& target) {
    target.folder = &start;
    target.name = name;
    target.path = start.PathOf(name);
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const Folder& folder = *target.folder;
        if (target.name.empty()) return Status(Fault::IsFolder, target.path);
        if (Status s = folder.Look(target.name, target.facts, target.exists); !s.ok()) return s;
        if (!target.exists || target.facts.kind != Kind::Link) return Status();
        if (Foreign(folder, target.facts)) return Status(Fault::AccessDenied, target.path);
        std::string link;
        if (Status s = folder.ReadLink(target.name, link); !s.ok()) return s;
        const std::string next = IsAbsolutePath(link) ? link : folder.PathOf(link);
        if (LeafOf(link) != link) {
            // The link leads into another folder, which is opened in turn:
            // a relative one from the folder that holds the link, wherever
            // that folder is by now.
            Folder opened;
            const Status s = IsAbsolutePath(link) ? Folder::Open(FolderOf(link), opened)
                                                  : folder.OpenIn(FolderOf(link), FolderOf(next), opened);
            if (!s.ok()) return s;
            target.own = std::move(opened);
            target.folder = &target.own;
        }
        target.name = LeafOf(link);
        target.path = next;
    }
    return Status(Fault::InvalidName, target.path);
}

Status FindTarget(const std::string& path, Target& target) {
    if (LeafOf(path).empty()) return Status(Fault::InvalidName, path);
    Folder home;
    // A missing folder is told with the name that was asked for.
    if (Status s = Folder::Open(FolderOf(path), home); !s.ok()) return Named(s, path);
    Status s = FindTarget(home, LeafOf(path), target);
    if (target.folder == &home) {
        target.own = std::move(home);
        target.folder = &target.own;
    }
    return s;
}

}  // namespace engine
