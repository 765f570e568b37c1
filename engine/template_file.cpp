/*
 * Writes and reads one template record as a small file, reporting failure as false plus a message.
 * Both functions run their work inside Guarded, which gets the message, the file name and the
 * direction. The record holds a length, the size of a path, the path in GB18030, a piece count and
 * a first index. Writer and reader must agree on these offsets, so a change to one needs the same
 * change in the other.
 */
#include <algorithm>
#include <vector>

#include "codepage.h"
#include "errors.h"
#include "guarded.h"
#include "layout.h"
#include "records.h"
#include "whole_file.h"

namespace engine {

bool WriteTemplateFile(const std::string& strFileName, const SplitTemplate& tpl,
                       std::string& strErrMsg) noexcept {
    return Guarded(strErrMsg, strFileName, true, [&] {
        std::string path;
        // The path inside the record is converted, while strFileName, the file being written, goes
        // to the system as given.
        if (!Utf8ToGb18030(tpl.strFileName, path)) {
            strErrMsg = Describe(Fault::NotUtf8, tpl.strFileName);
            return false;
        }
        // The limit counts converted bytes: "中" is three bytes in UTF-8 but two here.
        if (path.size() > layout::kMaxPathBytes) {
            strErrMsg = Describe(Fault::InvalidName, tpl.strFileName);
            return false;
        }
        std::vector<std::uint8_t> bytes(layout::kTemplateHead + path.size() + layout::kTemplateTail);
        std::uint8_t* p = bytes.data();
        layout::Put32(p, static_cast<std::uint32_t>(tpl.lFileLength));
        // The length goes ahead of the path because the path has no terminator and the tail starts
        // right after it.
        layout::Put16(p + 4, static_cast<std::uint16_t>(path.size()));
        std::copy(path.begin(), path.end(), p + layout::kTemplateHead);
        p += layout::kTemplateHead + path.size();
        // Signed values keep their bits: -1 is stored as 0xFFFF and the reader's signed cast gives
        // -1 again.
        layout::Put16(p, static_cast<std::uint16_t>(tpl.iPieceCount));
        layout::Put32(p + 2, static_cast<std::uint32_t>(tpl.lFirstIndex));
        iovec part{bytes.data(), bytes.size()};
        return ReplaceFileContent(strFileName, &part, 1, strErrMsg);
    });
}

bool ReadTemplateFile(const std::string& strFileName, SplitTemplate& tpl, std::string& strErrMsg) noexcept {
    return Guarded(strErrMsg, strFileName, false, [&] {
        Fd fd;
        long long size = 0;
        if (!OpenForReading(strFileName, fd, size, strErrMsg)) return false;
        const auto damaged = [&] {
            strErrMsg = Describe(Fault::BadRecord, strFileName);
            return false;
        };
        constexpr std::size_t kLongest = layout::kTemplateHead + layout::kMaxPathBytes + layout::kTemplateTail;
        // Even an empty path needs head and tail, so anything shorter is no record. This also
        // keeps the read of the path length below inside the buffer.
        if (size < static_cast<long long>(layout::kTemplateHead + layout::kTemplateTail)) return damaged();
        // Bytes past the longest record are never part of it.
        std::vector<std::uint8_t> bytes(std::min<std::size_t>(static_cast<std::size_t>(size), kLongest));
        // A positive result is handled as an errno value, a negative one as a damaged record, so
        // the two get different messages.
        const int err = ReadExactly(fd.get(), bytes.data(), bytes.size());
        if (err > 0) {
            strErrMsg = Describe(FaultFromErrno(err, strFileName, false), strFileName);
            return false;
        }
        if (err < 0) return damaged();
        fd.Close();

        const std::uint8_t* p = bytes.data();
        const std::size_t pathBytes = layout::Get16(p + 4);
        // The stored length comes from the file and must fit what was read. With ten bytes between
        // head and tail, a stated length of 11 is damaged, while 9 passes and leaves a byte over.
        if (layout::kTemplateHead + pathBytes + layout::kTemplateTail > bytes.size()) return damaged();
        const std::string_view stored(reinterpret_cast<const char*>(p + layout::kTemplateHead), pathBytes);
        std::string path;
        // A NUL inside the path would end it early wherever it is used as a C string.
        if (!Gb18030ToUtf8(stored, path) || path.find('\0') != std::string::npos) return damaged();

        const std::uint8_t* tail = p + layout::kTemplateHead + pathBytes;
        // tpl is filled after the last check, so a failed read leaves the caller's values as they
        // were.
        tpl.lFileLength = static_cast<std::int32_t>(layout::Get32(p));
        tpl.strFileName = std::move(path);
        tpl.iPieceCount = static_cast<std::int16_t>(layout::Get16(tail));
        tpl.lFirstIndex = static_cast<std::int32_t>(layout::Get32(tail + 2));
        return true;
    });
}

}  // namespace engine
