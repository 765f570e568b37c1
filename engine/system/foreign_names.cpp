#include "system/foreign_names.h"

namespace engine {

bool ForeignInShared(const Facts& folder, const Facts& name, std::uint32_t user) {
    return folder.shared && name.owner != user && name.owner != folder.owner;
}

}  // namespace engine
