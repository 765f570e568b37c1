#include "pasted_path.h"

namespace form {

std::u16string WithoutQuotes(std::u16string_view strText)
{
    if (strText.size() >= 2 && strText.front() == u'"' && strText.back() == u'"' &&
        strText.substr(1, strText.size() - 2).find(u'"') == std::u16string_view::npos)
        return std::u16string(strText.substr(1, strText.size() - 2));
    return std::u16string(strText);
}

}  // namespace form
