#include "files/write_in_place.h"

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

}  // namespace engine
