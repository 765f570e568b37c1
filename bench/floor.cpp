// The fastest durable writer of a split's bytes that this machine allows, as
// a reference for the benchmark: the same piece files and template, written
// by four threads with buffered writes, each file's write-back started as it
// is finished, one flush of the file system, then the template, its flush
// and its folder's. Linux only; no checks, no locks, no care for what was
// there: only the bytes and the promise that they are on the disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kRun = std::size_t{1} << 20;
constexpr int kThreads = 4;

void Put(std::uint8_t* p, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[noreturn]] void Fail(const char* what, const std::string& path) {
    std::perror((std::string(what) + " " + path).c_str());
    std::exit(1);
}

void WriteAll(int fd, const std::uint8_t* p, std::size_t n, const std::string& path) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) Fail("write", path);
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

std::string Name(const std::string& source, std::uint32_t k) {
    std::string digits = std::to_string(k);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return source + "." + digits;
}

// Piece k: its header, data and trailer, the data read where a buffer is
// aligned as the source and moved to where another is aligned as the file.
void WritePiece(int in, const std::string& source, std::uint32_t k, std::uint64_t unit, std::uint64_t length,
                std::uint8_t* from, std::uint8_t* to) {
    const std::uint64_t at = k * unit;
    const auto count = static_cast<std::uint32_t>(std::min(unit, length - at));
    const std::string path = Name(source, k);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("open", path);
    std::uint8_t header[10];
    Put(header, 1, 2);
    Put(header + 2, count, 4);
    Put(header + 6, 1, 4);
    std::size_t filled = sizeof header;  // bytes waiting in to, from the file's offset done
    std::memcpy(to, header, filled);
    std::uint64_t done = 0;
    for (std::uint64_t left = count; left > 0;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kRun - filled));
        const ssize_t got = ::pread(in, from, want, static_cast<off_t>(at + (count - left)));
        if (got <= 0) Fail("read", source);
        std::memcpy(to + filled, from, static_cast<std::size_t>(got));
        filled += static_cast<std::size_t>(got);
        left -= static_cast<std::uint64_t>(got);
        if (filled == kRun || left == 0) {
            if (left == 0) {
                Put(to + filled, count, 4);
                filled += 4;
            }
            WriteAll(fd, to, filled, path);
            done += filled;
            filled = 0;
        }
    }
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0) Fail("close", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: splitmerge_floor FILE UNIT\n", stderr);
        return 2;
    }
    const std::string source = argv[1];
    const std::uint64_t unit = std::strtoull(argv[2], nullptr, 10);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0 || unit == 0) Fail("open", source);
    const auto length = static_cast<std::uint64_t>(st.st_size);
    const auto count = static_cast<std::uint32_t>((length + unit - 1) / unit);
    std::atomic<std::uint32_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            std::vector<std::uint8_t> memory(2 * kRun + 3 * 4096);
            auto* base = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(memory.data()) + 4095) & ~std::uintptr_t{4095});
            for (std::uint32_t k; (k = next++) < count;)
                WritePiece(in, source, k, unit, length, base, base + kRun + 4096);
        });
    }
    for (std::thread& t : threads) t.join();
    if (::syncfs(in) != 0) Fail("syncfs", source);
    // The template: the source's length, its path, the piece count and first index.
    std::vector<std::uint8_t> tpl(12 + source.size());
    Put(tpl.data(), static_cast<std::uint32_t>(length), 4);
    Put(tpl.data() + 4, static_cast<std::uint32_t>(source.size()), 2);
    std::memcpy(tpl.data() + 6, source.data(), source.size());
    Put(tpl.data() + 6 + source.size(), count, 2);
    Put(tpl.data() + 8 + source.size(), 0, 4);
    const std::string tplPath = source + ".tpl";
    const int fd = ::open(tplPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("open", tplPath);
    WriteAll(fd, tpl.data(), tpl.size(), tplPath);
    if (::fsync(fd) != 0 || ::close(fd) != 0) Fail("flush", tplPath);
    const std::string folder = source.substr(0, source.rfind('/') == std::string::npos ? 0 : source.rfind('/') + 1);
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) Fail("flush", folder);
    ::close(dir);
    ::close(in);
    return 0;
}
