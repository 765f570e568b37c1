// Preloaded into a FUSE daemon: every write it makes to its disk image
// (the file WRITE_LOG_IMAGE) is appended to WRITE_LOG, as offset, length and
// bytes, so that a test can rebuild the image as it stood after each write.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);

std::mutex logging;

bool IsImage(int fd) {
    const char* image = std::getenv("WRITE_LOG_IMAGE");
    if (!image) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return std::strcmp(path, image) == 0;
}

void Log(const void* bytes, std::size_t count, off_t at) {
    const char* log = std::getenv("WRITE_LOG");
    if (!log) return;
    static const auto write = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    const std::lock_guard<std::mutex> hold(logging);
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::uint64_t head[2] = {static_cast<std::uint64_t>(at), count};
    if (write(fd, head, sizeof head) == sizeof head) (void)write(fd, bytes, count);
    close(fd);
}

}  // namespace

extern "C" {

ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t at) {
    static const auto real = reinterpret_cast<PwriteFn>(dlsym(RTLD_NEXT, "pwrite64"));
    const ssize_t done = real(fd, bytes, count, at);
    if (done > 0 && IsImage(fd)) Log(bytes, static_cast<std::size_t>(done), at);
    return done;
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at) { return pwrite64(fd, bytes, count, at); }

ssize_t write(int fd, const void* bytes, size_t count) {
    static const auto real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    const off_t at = IsImage(fd) ? lseek(fd, 0, SEEK_CUR) : -1;
    const ssize_t done = real(fd, bytes, count);
    if (done > 0 && at >= 0) Log(bytes, static_cast<std::size_t>(done), at);
    return done;
}

}  // extern "C"
