// Templates made on Windows store Windows paths, which name no place on
// Linux; those made on Linux store "/" paths, which name none on Windows.
#pragma once

#include <string>

namespace engine {

// A drive letter and colon at the start, a leading "\\", or any "\": a path
// written on Windows.
bool HasWindowsForm(const std::string& stored);

// The stored path's last component (after the last "\" or "/") in the folder
// of the template file: where a set made on the other system lies.
std::string BesideTemplate(const std::string& templatePath, const std::string& stored);

}  // namespace engine
