#pragma once

#include <string>
#include <string_view>

namespace form {

// A path as Windows Explorer's "copy as path" gives it, in double quotes,
// without them; any other text as it is. Windows names cannot hold a quote,
// so only the Windows window uses it: Linux names may.
std::u16string WithoutQuotes(std::u16string_view strText);

}  // namespace form
