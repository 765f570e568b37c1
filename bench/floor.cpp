// The fastest durable writer of a split's or an assembly's bytes that this
// machine allows, as a reference for the benchmark. The split: the same
// piece files and template, written by four threads with buffered writes,
// each file's write-back started as it is finished, one flush of the file
// system, then the template, its flush and its folder's. The assembly: four
// threads copy the pieces' data in the kernel to their offsets in a new
// file, starting its write-back as they go; it is flushed, renamed over the
// output and its folder flushed. Linux only; no checks, no locks, no care
// for what was there: only the bytes and the promise that they are on the
// disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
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

std::uint8_t* AlignedIn(std::vector<std::uint8_t>& memory) {
    return reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(memory.data()) + 4095) & ~std::uintptr_t{4095});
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

std::uint32_t Get(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t{p[i]} << (8 * i);
    return v;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

void FlushFolder(const std::string& path) {
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) Fail("flush", FolderOf(path));
    ::close(dir);
}

// Piece k's data, to its offset in out: every piece but the last holds
// unit bytes. Read into a buffer aligned as the output, where the kernel's
// copies on both sides are fastest.
void CopyPiece(int out, const std::string& base, std::uint32_t k, std::uint64_t unit, std::uint8_t* buffer) {
    const std::string path = Name(base, k);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("open", path);
    std::uint8_t header[10];
    if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) Fail("read", path);
    const std::uint32_t count = Get(header + 2, 4);
    const std::uint64_t start = k * unit;
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kRun));
        const ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(sizeof header + done));
        if (got <= 0) Fail("read", path);
        if (::pwrite(out, buffer, static_cast<std::size_t>(got), static_cast<off_t>(start + done)) != got)
            Fail("write", path);
        done += static_cast<std::uint64_t>(got);
    }
    ::sync_file_range(out, static_cast<off_t>(start), count, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

int Assemble(const std::string& tplPath, const std::string& outPath) {
    const int tf = ::open(tplPath.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::uint8_t> tpl(4096 + 12);
    const ssize_t got = tf < 0 ? -1 : ::read(tf, tpl.data(), tpl.size());
    if (got < 12) Fail("read", tplPath);
    ::close(tf);
    const std::uint32_t pathLength = Get(tpl.data() + 4, 2);
    if (static_cast<std::size_t>(got) < 12 + pathLength) Fail("read", tplPath);
    const std::string base(reinterpret_cast<const char*>(tpl.data()) + 6, pathLength);
    const std::uint32_t count = Get(tpl.data() + 6 + pathLength, 2);
    std::uint8_t header[10];
    const int first = ::open(Name(base, 0).c_str(), O_RDONLY | O_CLOEXEC);
    if (first < 0 || ::pread(first, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        Fail("read", Name(base, 0));
    ::close(first);
    const std::uint64_t unit = Get(header + 2, 4);
    const std::string temp = outPath + ".floor-tmp";
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) Fail("open", temp);
    std::atomic<std::uint32_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            std::vector<std::uint8_t> memory(kRun + 4096);
            auto* buffer = AlignedIn(memory);
            for (std::uint32_t k; (k = next++) < count;) CopyPiece(out, base, k, unit, buffer);
        });
    }
    for (std::thread& t : threads) t.join();
    if (::fsync(out) != 0 || ::close(out) != 0) Fail("flush", temp);
    if (::rename(temp.c_str(), outPath.c_str()) != 0) Fail("rename", outPath);
    FlushFolder(outPath);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "assemble") return Assemble(argv[2], argv[3]);
    if (argc != 3) {
        std::fputs("usage: splitmerge_floor FILE UNIT | splitmerge_floor assemble TEMPLATE OUT\n", stderr);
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
            auto* base = AlignedIn(memory);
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
    FlushFolder(source);
    ::close(in);
    return 0;
}
