/*
 * Replaces a small file's content in place, or opens a file and measures it, with errors told as
 * text. Each system failure passes through Fail, which turns the error number into a message and
 * returns false for the caller to pass on.
 */
#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "errors.h"
#include "file_access.h"

namespace engine {
namespace {

bool Fail(std::string& strErrMsg, int error, const std::string& path, bool bWriting) {
    strErrMsg = Describe(FaultFromErrno(error, path, bWriting), path);
    return false;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, iovec* parts, int count, std::string& strErrMsg) {
    // Summed before WriteAll receives the parts, which are not const.
    off_t total = 0;
    for (int i = 0; i < count; ++i) total += static_cast<off_t>(parts[i].iov_len);

    Fd fd = OpenFile(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (!fd.valid()) return Fail(strErrMsg, errno, path, true);
    if (int err = WriteAll(fd.get(), parts, count)) return Fail(strErrMsg, err, path, true);
    struct stat st {};
    if (Files().Fstat(fd.get(), &st) != 0) return Fail(strErrMsg, errno, path, true);
    // Over an old file of 300 bytes, 200 new ones leave 100 to cut. Pipes and devices have no
    // length to cut, so they are passed over.
    if (S_ISREG(st.st_mode) && st.st_size > total && Files().Ftruncate(fd.get(), total) != 0)
        return Fail(strErrMsg, errno, path, true);
    // Some file systems report a failed write as late as close, so its result counts.
    if (int err = fd.Close()) return Fail(strErrMsg, err, path, true);
    return true;
}

bool OpenForReading(const std::string& path, Fd& fd, long long& size, std::string& strErrMsg) {
    fd = OpenFile(path.c_str(), O_RDONLY);
    if (!fd.valid()) return Fail(strErrMsg, errno, path, false);
    struct stat st {};
    if (Files().Fstat(fd.get(), &st) != 0) return Fail(strErrMsg, errno, path, false);
    // Opening a folder for reading succeeds on POSIX systems, so the error is supplied here.
    if (S_ISDIR(st.st_mode)) return Fail(strErrMsg, EISDIR, path, false);
    size = static_cast<long long>(st.st_size);
    return true;
}

}  // namespace engine
