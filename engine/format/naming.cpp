/*
 * Makes the names of a set's files by adding a dot and a padded number, or the template suffix, to
 * a path.
 */
#include <splitmerge/naming.h>

namespace engine {

std::string PieceFileName(const std::string& strPath, std::int32_t lNumber) {
    const std::int64_t value = lNumber;  // the magnitude of INT32_MIN needs 64 bits
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    std::string name;
    // The 2 covers the dot and a possible minus sign.
    name.reserve(strPath.size() + 2 + digits.size());
    name += strPath;
    name += '.';
    if (value < 0) name += '-';
    name += digits;
    return name;
}

std::string TemplateFileName(const std::string& strPath) { return strPath + ".tpl"; }

}  // namespace engine
