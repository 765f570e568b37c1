// The public record calls: each through the same code as the split and the
// assembly, with a piece or template file on the disk when it returns.
#include <splitmerge/records.h>

#include <limits>

#include "files/copy.h"
#include "files/durability.h"
#include "files/file.h"
#include "files/folder.h"
#include "files/read_at_name.h"
#include "guard.h"
#include "text/paths.h"
#include "format/piece_record.h"
#include "files/target.h"
#include "format/template_record.h"
#include "files/write_at_name.h"

namespace engine {
namespace {

// The folder of path, told as path when it is missing.
Status OpenFolderOf(const std::string& path, Folder& folder) {
    // Checked here because FolderOf gives "" both for an empty path and for a bare name such as
    // "a.bin", which is a valid one.
    if (path.empty()) return Status(Fault::InvalidName);
    return Named(Folder::Open(FolderOf(path), folder), path);
}

Status WritePiece(const std::string& path, const FilePiece& piece) {
    // The record stores its count in 32 bits: without this test 4294967296 bytes would be cast to
    // a count of 0. It comes before the folder is opened, so a refusal touches nothing on the
    // disk.
    if (piece.bytData.size() > std::numeric_limits<std::uint32_t>::max()) return Status(Fault::FileTooLarge, path);
    const auto count = static_cast<std::uint32_t>(piece.bytData.size());
    Folder folder;
    if (Status s = OpenFolderOf(path, folder); !s.ok()) return s;
    Copier copier;
    PieceFlush now(nullptr);
    // The length announced here and the record the lambda writes both derive from count, and must
    // stay in step.
    return WriteAtName(folder, LeafOf(path), nullptr, PieceRecordLength(count), now, [&](const File& file) {
        return WritePieceRecord(file, piece.lSize, BytesData(piece.bytData.data(), count, copier));
    });
}

Status ReadPiece(const std::string& path, FilePiece& piece) {
    File file;
    Facts facts;
    if (Status s = OpenToRead(path, file, facts); !s.ok()) return s;
    // Read into locals first: piece changes only once the whole record has been read, and keeps
    // its old content on failure.
    std::vector<std::uint8_t> bytes;
    std::int32_t lSize = 0;
    if (Status s = ReadPieceData(file, facts.size, bytes, lSize); !s.ok()) return s;
    piece.bytData = std::move(bytes);
    piece.lSize = lSize;
    return Status();
}

Status WriteTemplateAt(const std::string& path, const SplitTemplate& tpl) {
    Folder folder;
    if (Status s = OpenFolderOf(path, folder); !s.ok()) return s;
    return WriteTemplate(folder, LeafOf(path), tpl, nullptr);
}

}  // namespace

// An exception leaving a noexcept function ends the program, so work that can throw, such as
// building strings or growing vectors, belongs inside the lambda given to Guard.
bool WritePieceFile(const std::string& strFileName, const FilePiece& piece, std::string& strErrMsg) noexcept {
    return Report(Guard([&] { return WritePiece(strFileName, piece); }), strErrMsg);
}

bool ReadPieceFile(const std::string& strFileName, FilePiece& piece, std::string& strErrMsg) noexcept {
    return Report(Guard([&] { return ReadPiece(strFileName, piece); }), strErrMsg);
}

bool WriteTemplateFile(const std::string& strFileName, const SplitTemplate& tpl, std::string& strErrMsg) noexcept {
    return Report(Guard([&] { return WriteTemplateAt(strFileName, tpl); }), strErrMsg);
}

// Unlike ReadPiece, this passes the caller's tpl straight on with no local in between, so what it
// holds after a failure is decided by ReadTemplate.
bool ReadTemplateFile(const std::string& strFileName, SplitTemplate& tpl, std::string& strErrMsg) noexcept {
    return Report(Guard([&] { return ReadTemplate(strFileName, tpl); }), strErrMsg);
}

}  // namespace engine
