/*
 * Tries the code pages in table order and keeps the first occurrence of each distinct text; a
 * linear search is enough, as the table limits the list to six entries.
 */
#include "text/stored_path_readings.h"

#include <algorithm>

namespace engine {

std::vector<std::string> OtherReadings(std::string_view stored, const std::string& native) {
    std::vector<std::string> readings;
    for (unsigned codePage : kStoredCodePages) {
        std::string text;
        if (!ReadAsCodePage(codePage, stored, text) || text.find('\0') != std::string::npos || text == native)
            continue;
        if (std::find(readings.begin(), readings.end(), text) == readings.end()) readings.push_back(std::move(text));
    }
    return readings;
}

}  // namespace engine
