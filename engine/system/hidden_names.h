// Names for a file in the moment before it is renamed to its own: hidden by
// their leading dot, and unlikely to be taken, so a clash costs a retry only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <splitmerge/errors.h>

namespace engine {

class HiddenNames {
public:
    // seed differs between processes and runs: each system mixes its clock
    // and process id into it.
    explicit HiddenNames(std::uint64_t seed) : seed_(seed) {}

    // A new file before its rename, or an old one moved aside for a moment
    // while a new one takes its name. Only the first is ever thrown away: the
    // second may be all that is left of the user's old file after a kill.
    enum class Kind { Temporary, MovedAside };

    // Whether name has the exact form of a temporary's that Next gives.
    static bool IsTemporary(const std::string& name) {
        constexpr std::size_t kPrefix = sizeof ".splitmerge-" - 1, kDigits = 12;
        if (name.size() != kPrefix + kDigits + 4 || name.compare(0, kPrefix, ".splitmerge-") != 0 ||
            name.compare(kPrefix + kDigits, 4, ".tmp") != 0)
            return false;
        for (std::size_t i = kPrefix; i < kPrefix + kDigits; ++i)
            if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
        return true;
    }

    std::string Next(Kind kind = Kind::Temporary) {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        char leaf[48];
        std::snprintf(leaf, sizeof leaf, ".splitmerge-%012llx.%s",
                      static_cast<unsigned long long>((seed_ >> 16) & 0xFFFFFFFFFFFFULL),
                      kind == Kind::Temporary ? "tmp" : "old");
        return leaf;
    }

    // Tries new names with use(name, taken) until one was not taken (taken
    // set by use); exhausted when every one of attempts was.
    template <class Use>
    Status FirstFree(int attempts, const Use& use, const Status& exhausted, Kind kind = Kind::Temporary) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            bool taken = false;
            Status s = use(Next(kind), taken);
            if (!taken) return s;
        }
        return exhausted;
    }

private:
    std::uint64_t seed_;
};

}  // namespace engine
