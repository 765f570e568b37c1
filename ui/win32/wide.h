#pragma once

#include <string>
#include <string_view>

// Windows' wide characters are UTF-16 code units, as the shared texts are.
inline std::wstring Wide(std::u16string_view strText) { return {strText.begin(), strText.end()}; }
inline std::u16string FromWide(std::wstring_view strText) { return {strText.begin(), strText.end()}; }
