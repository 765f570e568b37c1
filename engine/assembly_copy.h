// The assembly's copy of the checked pieces' data into its output.
//
// Into a regular file (a temporary, or the old output in place) a few
// workers write at once, each piece at its offset, which the check knows:
// the pieces' counts added up. A pipe or device takes the bytes in order,
// on the caller's thread.
#pragma once

#include <splitmerge/errors.h>

#include "assembly_plan.h"
#include "files/file.h"

namespace engine {

// Writes every piece's data into out from its first byte, at offsets when
// atOffsets, else at out's position. A piece opened again must be the file
// that was checked, before its data is read and after (Fault::Changed
// naming it). The copy returns once nothing writes out any more; of several
// failures it tells the lowest-numbered piece's.
[[nodiscard]] Status CopyPieces(const Plan& plan, const File& out, bool atOffsets);

}  // namespace engine
