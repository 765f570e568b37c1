#include "files/write_in_place.h"

namespace engine {

Status OpenInPlace(const Target& target, const FileId* notThis, const std::string& asked, File& file,
                   std::optional<Facts>& as) {
    as.reset();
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
    as = now;
    return Status();
}

Status CutAndKeep(const File& file, const Facts& was, std::uint64_t length) {
    if (was.size > length) {
        if (Status s = file.Truncate(length); !s.ok()) return s;
    }
    // The write cleared its set-id bits, unless this user is privileged; as
    // its owner the user may set them again. Where not, they stay cleared.
    if (was.mode & 06000) (void)Sys().KeepAttributes(file.handle(), was);
    return Status();
}

Status WriteInPlace(const Target& target, const FileId* notThis, const std::string& asked, std::uint64_t length,
                    const WriteBody& write, File& file, bool& taken) {
    std::optional<Facts> was;
    if (Status s = OpenInPlace(target, notThis, asked, file, was); !s.ok()) return s;
    taken = was.has_value();
    if (!taken) return Status();
    if (Status s = write(file); !s.ok()) return s;
    return CutAndKeep(file, *was, length);
}

}  // namespace engine
