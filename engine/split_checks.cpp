#include "split_checks.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <splitmerge/naming.h>

#include "files/target.h"
#include "format/piece_record.h"

namespace engine {
namespace {

struct IdHash {
    std::size_t operator()(const FileId& id) const { return std::hash<std::uint64_t>()(id.index * 31 + id.volume); }
};

// What the set takes and gives back on one volume.
struct Volume {
    std::uint64_t id = 0;
    std::string path;  // a folder on it, as messages tell it
    Space space;
    std::uint64_t needed = 0;
    std::uint64_t freed = 0;
    std::uint64_t newFiles = 0;
    std::uint64_t goneFiles = 0;
};

// A file that names of the set lead to now.
struct Old {
    std::uint64_t volume = 0;
    std::uint64_t size = 0;
    std::uint32_t links = 0;
    std::uint32_t seen = 0;
};

class Checker {
public:
    explicit Checker(const SetToWrite& set) : set_(set) {}

    // The name of piece index (the template's is count), bytes long when
    // written; longest: the longest name in the folder.
    Status Name(std::int32_t index, const std::string& name, std::uint64_t bytes, bool longest) {
        const std::string asked = set_.folder.PathOf(name);
        Target target;
        if (Status s = FindTarget(set_.folder, name, target); !s.ok()) return s;
        if (Status s = Writable(target, &set_.source, asked); !s.ok()) return s;
        const Folder& at = *target.folder;
        // Two names that lead to one name, or to one file written in place,
        // would leave one of them holding the other's piece.
        const FileId& home = at.facts().id;
        if (Status s = Destination(index, name, target, home, asked); !s.ok()) return s;
        if (target.exists && target.facts.links == 1 && old_.contains(target.facts.id))
            return Status(Fault::NamesShareAFile, asked);
        if (!target.exists && (longest || &at != &set_.folder)) {
            bool fits = true;
            if (Status s = Named(Sys().NameFits(at.handle(), target.name, fits), target.path); !s.ok()) return s;
            if (!fits) return Status(Fault::NameTooLong, target.path);
        }
        Volume* volume = nullptr;
        if (Status s = VolumeOf(at, volume); !s.ok()) return s;
        volume->needed += Units(bytes, volume->space.unit);
        ++volume->newFiles;
        if (target.exists) {
            Old& old = old_[target.facts.id];
            old.volume = home.volume;
            old.size = target.facts.size;
            old.links = target.facts.links;
            ++old.seen;
        }
        return Status();
    }

    // Whether each volume has room for the set once the files it replaces
    // whole are gone; where a file keeps a name outside the set (a backup
    // linked to it), nothing of it is freed.
    Status Room() {
        for (const auto& [id, old] : old_) {
            if (old.seen < old.links) continue;
            for (Volume& v : volumes_) {
                if (v.id != old.volume) continue;
                v.freed += Units(old.size, v.space.unit);
                ++v.goneFiles;
            }
        }
        for (const Volume& v : volumes_) {
            if (!v.space.known) continue;
            const std::uint64_t needed = v.needed > v.freed ? v.needed - v.freed : 0;
            const std::uint64_t files = v.newFiles > v.goneFiles ? v.newFiles - v.goneFiles : 0;
            if (needed > v.space.bytes || (v.space.countsFiles && files > v.space.files))
                return Status(Fault::DiskFull, v.path);
        }
        return Status();
    }

private:
    // The set's own names, met where they are, differ from each other; only a
    // name a link leads to can meet another. Those are kept (a set has few),
    // and one that is a name of the set is told when the later of the two is
    // met, as if every name were kept: a set of 32767 pieces would otherwise
    // keep megabytes of names.
    Status Destination(std::int32_t index, const std::string& name, const Target& target, const FileId& home,
                       const std::string& asked) {
        if (target.folder == &set_.folder && target.name == name)
            return claimed_.contains(index) ? Status(Fault::NamesShareAFile, asked) : Status();
        std::string key = std::to_string(home.volume) + ':' + std::to_string(home.index) + '/' + target.name;
        if (!followed_.insert(std::move(key)).second) return Status(Fault::NamesShareAFile, asked);
        if (home != set_.folder.facts().id) return Status();
        const std::optional<std::int32_t> other = IndexOf(target.name);
        if (other && *other < index) return Status(Fault::NamesShareAFile, asked);
        if (other && *other > index) claimed_.insert(*other);
        return Status();
    }

    // Which of the set's names name is, if any.
    std::optional<std::int32_t> IndexOf(const std::string& name) const {
        if (name == TemplateFileName(set_.leaf)) return set_.count;
        const std::size_t at = set_.leaf.size() + 1;
        if (name.size() <= at || name.compare(0, at, set_.leaf + '.') != 0) return std::nullopt;
        if (name.size() - at > 10 || name.find_first_not_of("0123456789", at) != std::string::npos) return std::nullopt;
        const std::int64_t k = std::stoll(name.substr(at));
        if (k >= set_.count || PieceFileName(set_.leaf, static_cast<std::int32_t>(k)) != name) return std::nullopt;
        return static_cast<std::int32_t>(k);
    }

    static std::uint64_t Units(std::uint64_t bytes, std::uint64_t unit) {
        if (unit <= 1) return bytes;
        return (bytes + unit - 1) / unit * unit;
    }

    // Asked while a folder on it is open, once per volume.
    Status VolumeOf(const Folder& folder, Volume*& volume) {
        const std::uint64_t id = folder.facts().id.volume;
        for (Volume& v : volumes_) {
            if (v.id == id) {
                volume = &v;
                return Status();
            }
        }
        Volume v;
        v.id = id;
        v.path = folder.path().empty() ? std::string(".") : folder.path();
        if (Status s = folder.FreeSpace(v.space); !s.ok()) return s;
        volumes_.push_back(std::move(v));
        volume = &volumes_.back();
        return Status();
    }

    const SetToWrite& set_;
    std::unordered_set<std::string> followed_;   // where names that links lead to end
    std::unordered_set<std::int32_t> claimed_;   // names of the set that an earlier one leads to
    std::unordered_map<FileId, Old, IdHash> old_;
    std::vector<Volume> volumes_;
};

}  // namespace

Status CheckSet(const SetToWrite& set) {
    Checker checker(set);
    const std::int32_t last = set.length - (set.count - 1) * set.unit;
    for (std::int32_t k = 0; k < set.count; ++k) {
        const std::int32_t size = k + 1 < set.count ? set.unit : last;
        const std::uint64_t bytes = PieceRecordLength(static_cast<std::uint32_t>(size));
        if (Status s = checker.Name(k, PieceFileName(set.leaf, k), bytes, k + 1 == set.count); !s.ok()) return s;
    }
    // The template last: a piece name that leads to it is told with it.
    if (Status s = checker.Name(set.count, TemplateFileName(set.leaf), set.templateBytes, true); !s.ok()) return s;
    return checker.Room();
}

}  // namespace engine
