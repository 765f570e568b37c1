/*
 * Settles which decoding of a template's stored path is used, by looking on the disk for the first
 * piece under each candidate name. ChooseReading keeps the reading it was given if that piece is
 * there, and only otherwise tries the alternatives.
 */
#include "format/path_reading.h"

#include <splitmerge/naming.h>

#include <vector>

#include "files/folder.h"
#include "files/read_at_name.h"
#include "text/paths.h"
#include "text/stored_path_readings.h"
#include "text/windows_paths.h"

namespace engine {
namespace {

// A folder that cannot be opened or a failed look counts as absent, so a probe never ends the
// search with an error.
bool Exists(const std::string& path) {
    Folder folder;
    Facts facts;
    bool exists = false;
    return Folder::Open(FolderOf(path), folder).ok() && LookToRead(folder, LeafOf(path), facts, exists).ok() &&
           exists;
}

bool FirstPieceThere(const std::string& templatePath, const std::string& reading, std::int32_t firstIndex) {
    return Exists(PieceFileName(reading, firstIndex)) ||
           (MadeElsewhere(reading) && Exists(PieceFileName(BesideTemplate(templatePath, reading), firstIndex)));
}

}  // namespace

Status ChooseReading(const std::string& templatePath, std::string_view stored, std::int32_t firstIndex,
                     std::string& strFileName) {
    if (!strFileName.empty() && FirstPieceThere(templatePath, strFileName, firstIndex)) return Status();
    std::vector<std::string> found;
    for (std::string& reading : OtherReadings(stored, strFileName))
        if (FirstPieceThere(templatePath, reading, firstIndex)) found.push_back(std::move(reading));
    if (found.size() > 1) return Status(Fault::CodePageUnclear, templatePath);
    if (found.size() == 1) strFileName = std::move(found.front());
    // With no match, a non-empty reading still returns success, so the caller must cope with its
    // first piece being absent.
    if (strFileName.empty()) return Status(Fault::BadRecord, templatePath);
    return Status();
}

}  // namespace engine
