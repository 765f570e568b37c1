/*
 * Turns a SplitTemplate into the bytes of a template file and back, converting the path between
 * UTF-8 in memory and the code page on disk. WriteTemplate encodes the record, finds and checks
 * the target, then lets ReplaceWhole write it through a callback. Both ReadTemplate forms end in
 * one parser, which changes tpl only after its checks have passed.
 */
#include "format/template_record.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "text/code_page.h"
#include "files/file.h"
#include "files/read_at_name.h"
#include "format/layout.h"
#include "files/replace_whole.h"
#include "files/target.h"

namespace engine {

Status EncodeTemplate(const SplitTemplate& tpl, std::vector<std::uint8_t>& bytes) {
    std::string path;
    if (!Utf8ToCodePage(tpl.strFileName, path)) {
        bool notUtf8 = false;
        // This call also sets notUtf8, so it must run before the fault is chosen.
        std::string why = WhyNotInCodePage(tpl.strFileName, notUtf8);
        return Status(notUtf8 ? Fault::NotUtf8 : Fault::NotInCodePage, tpl.strFileName).Because(std::move(why));
    }
    // The length field has 16 bits; a path of 65536 bytes would be stored as length 0.
    if (path.size() > layout::kMaxPathBytes) return Status(Fault::InvalidName, tpl.strFileName);
    bytes.assign(layout::kTemplateHead + path.size() + layout::kTemplateTail, 0);
    std::uint8_t* p = bytes.data();
    layout::Put32(p, static_cast<std::uint32_t>(tpl.lFileLength));
    layout::Put16(p + 4, static_cast<std::uint16_t>(path.size()));
    std::copy(path.begin(), path.end(), p + layout::kTemplateHead);
    // Now at the tail: for a 20-byte path that is offset 26 of 32.
    p += layout::kTemplateHead + path.size();
    layout::Put16(p, static_cast<std::uint16_t>(tpl.iPieceCount));
    layout::Put32(p + 2, static_cast<std::uint32_t>(tpl.lFirstIndex));
    return Status();
}

Status WriteTemplate(const Folder& folder, const std::string& name, const SplitTemplate& tpl,
                     const FileId* notThis, const WrittenFiles* written) {
    std::vector<std::uint8_t> bytes;
    // Encoded first, so a path that cannot be stored fails before the target is looked for.
    if (Status s = EncodeTemplate(tpl, bytes); !s.ok()) return s;
    Target target;
    const std::string asked = folder.PathOf(name);
    if (Status s = FindTarget(folder, name, target); !s.ok()) return s;
    if (Status s = Writable(target, notThis, asked); !s.ok()) return s;
    return ReplaceWhole(
        target, notThis, asked,
        [&](const File& file) {
            const ByteSpan part{bytes.data(), bytes.size()};
            return file.Write(std::span(&part, 1));
        },
        nullptr, written);
}

Status ReadTemplate(const std::string& path, SplitTemplate& tpl) {
    File file;
    Facts st;
    if (Status s = OpenToRead(path, file, st); !s.ok()) return s;
    return ReadTemplate(file, st, tpl);
}

Status ReadTemplate(const File& file, const Facts& st, SplitTemplate& tpl, std::string* storedBytes) {
    const Status damaged(Fault::BadRecord, file.path());
    // 6 + 65535 + 6 = 65547 bytes, the most that is read however large the file is.
    constexpr std::size_t kLongest = layout::kTemplateHead + layout::kMaxPathBytes + layout::kTemplateTail;
    const std::uint64_t size = st.size;
    if (size < layout::kTemplateHead + layout::kTemplateTail) return damaged;
    // Bytes past the longest record are never part of it.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, kLongest)));
    if (Status s = file.ReadExactly(bytes.data(), bytes.size(), Fault::BadRecord); !s.ok()) return s;

    const std::uint8_t* p = bytes.data();
    const std::size_t pathBytes = layout::Get16(p + 4);
    // The stored length is checked against the bytes really read: a length of 20 needs 32 bytes,
    // so a 30-byte file is damaged.
    if (layout::kTemplateHead + pathBytes + layout::kTemplateTail > bytes.size()) return damaged;
    // A view into bytes, which must stay unchanged while it is used.
    const std::string_view stored(reinterpret_cast<const char*>(p + layout::kTemplateHead), pathBytes);
    std::string text;
    // A NUL would end the path early wherever it is used as a C string.
    if (!CodePageToUtf8(stored, text) || text.find('\0') != std::string::npos) {
        if (!storedBytes) return damaged;
        text.clear();
    }
    // Handed over even when the path decoded well, since the caller may still need to try other
    // readings of it.
    if (storedBytes) storedBytes->assign(stored);

    const std::uint8_t* tail = p + layout::kTemplateHead + pathBytes;
    // The numbers are taken as stored; whether a negative length or count makes sense is left to
    // the caller.
    tpl.lFileLength = static_cast<std::int32_t>(layout::Get32(p));
    tpl.strFileName = std::move(text);
    tpl.iPieceCount = static_cast<std::int16_t>(layout::Get16(tail));
    tpl.lFirstIndex = static_cast<std::int32_t>(layout::Get32(tail + 2));
    return Status();
}

}  // namespace engine
