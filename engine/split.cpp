#include "split.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "byte_arena.h"
#include "codepage.h"
#include "errors.h"
#include "fd.h"
#include "file_access.h"
#include "guarded.h"
#include "layout.h"
#include "naming.h"
#include "records.h"

namespace engine {
namespace {

constexpr long long kMaxSource = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMaxPieces = std::numeric_limits<std::int16_t>::max();

bool Fail(std::string& strErrMsg, Fault kind, const std::string& path = {}) {
    strErrMsg = Describe(kind, path);
    return false;
}

// The source's length by path, refusing folders and sources beyond 32 bits.
bool Measure(const std::string& path, std::int32_t& length, std::string& strErrMsg) {
    struct stat st {};
    if (Files().Stat(path.c_str(), &st) != 0) return Fail(strErrMsg, FaultFromErrno(errno, path, false), path);
    if (S_ISDIR(st.st_mode)) return Fail(strErrMsg, Fault::IsFolder, path);
    if (st.st_size > kMaxSource) return Fail(strErrMsg, Fault::FileTooLarge, path);
    length = static_cast<std::int32_t>(st.st_size);
    return true;
}

// The number of pieces: length / unit rounded up, exact in doubles for 32-bit operands.
bool CountPieces(std::int32_t length, std::int32_t unit, std::int32_t& count, std::string& strErrMsg) {
    if (unit == 0) return Fail(strErrMsg, Fault::DivisionByZero);
    const double pieces = std::ceil(static_cast<double>(length) / static_cast<double>(unit));
    if (pieces > kMaxPieces || pieces < std::numeric_limits<std::int16_t>::min())
        return Fail(strErrMsg, Fault::Overflow);
    if (pieces < 1) return Fail(strErrMsg, Fault::OutOfRange);
    count = static_cast<std::int32_t>(pieces);
    return true;
}

bool Split(const std::string& source, std::string& strErrMsg, std::int32_t unit) {
    std::int32_t length = 0;
    if (!Measure(source, length, strErrMsg)) return false;
    if (unit == std::numeric_limits<std::int32_t>::max()) return Fail(strErrMsg, Fault::Overflow);
    if (length <= unit + 1) {
        strErrMsg = "文件太小！";
        return false;
    }
    // The template must be able to hold the path; find out before touching anything.
    std::string stored;
    if (!Utf8ToGb18030(source, stored)) return Fail(strErrMsg, Fault::NotUtf8, source);
    if (stored.size() > layout::kMaxPathBytes) return Fail(strErrMsg, Fault::InvalidName, source);

    Fd in = OpenFile(source.c_str(), O_RDONLY);
    if (!in.valid()) return Fail(strErrMsg, FaultFromErrno(errno, source, false), source);
    std::int32_t count = 0;
    if (!CountPieces(length, unit, count, strErrMsg)) return false;

    // One buffer for the whole source; the pieces are consecutive runs of it.
    ByteArena arena;
    std::uint8_t* data = arena.Allocate(static_cast<std::size_t>(length));
    if (!data) return Fail(strErrMsg, Fault::OutOfMemory);
    if (int err = ReadExactly(in.get(), data, static_cast<std::size_t>(length)))
        return Fail(strErrMsg, err > 0 ? FaultFromErrno(err, source, false) : Fault::ReadError, source);
    in.Close();

    const std::int32_t last = length - (count - 1) * unit;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t size = k + 1 < count ? unit : last;
        const FilePiece piece{{data + static_cast<std::size_t>(k) * static_cast<std::size_t>(unit),
                               static_cast<std::size_t>(size)},
                              size};
        if (!WritePieceFile(PieceFileName(source, k), piece, strErrMsg)) return false;
    }

    SplitTemplate tpl;
    if (!Measure(source, tpl.lFileLength, strErrMsg)) return false;
    tpl.strFileName = source;
    tpl.iPieceCount = static_cast<std::int16_t>(count);
    tpl.lFirstIndex = 0;
    return WriteTemplateFile(TemplateFileName(source), tpl, strErrMsg);
}

}  // namespace

bool SplitFile(const std::string& strFileToSplit, std::string& strErrMsg, std::int32_t lPerUnit) noexcept {
    // strErrMsg changes only on failure, so work on a local text.
    std::string message;
    const bool ok = Guarded(message, strFileToSplit, false, [&] { return Split(strFileToSplit, message, lPerUnit); });
    if (!ok) strErrMsg.swap(message);
    return ok;
}

}  // namespace engine
