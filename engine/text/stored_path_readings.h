// A template's path bytes record no code page. Where this system's own
// reading names no piece, the assembly tries those a Windows system may have
// written them in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The Windows code pages a stored path is read in after this system's own, in
// this order: UTF-8 (a Windows 11 option), GB18030 (Chinese, and Linux's own),
// traditional Chinese, Japanese, Korean, Western.
inline constexpr unsigned kStoredCodePages[] = {65001, 54936, 950, 932, 949, 1252};

// in read as Windows code page codePage, as UTF-8; false when in is not valid
// there. Each system reads with its own means.
bool ReadAsCodePage(unsigned codePage, std::string_view in, std::string& out);

// The readings of stored in the code pages above, each once, leaving out
// those that fail, hold a zero or read as native (this system's own reading).
std::vector<std::string> OtherReadings(std::string_view stored, const std::string& native);

}  // namespace engine
