#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Cuts strFileToSplit into pieces of lPerUnit bytes (the last holds the rest),
// written as <path>.000, <path>.001, ... and then <path>.tpl beside them.
// Returns true when every piece and the template are written; otherwise false
// with a UTF-8 description in strErrMsg ("文件太小！" for a source not longer
// than lPerUnit + 1 bytes). strErrMsg is left untouched on success.
// A split that fails after its checks leaves no template of that name, so an
// older set is never assembled from a mixture of old and new pieces.
[[nodiscard]] bool SplitFile(const std::string& strFileToSplit, std::string& strErrMsg,
                             std::int32_t lPerUnit) noexcept;

}  // namespace engine
