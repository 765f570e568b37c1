// Rebuilds a disk image write by write from write_log.cpp's log:
//   replay_writes LOG                    prints how many writes it holds
//   replay_writes LOG IMAGE FROM TO      applies writes FROM to TO - 1 to IMAGE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 5) return 2;
    std::ifstream log(argv[1], std::ios::binary);
    if (!log) return 2;
    std::fstream image;
    long from = 0, to = 0;
    if (argc == 5) {
        image.open(argv[2], std::ios::binary | std::ios::in | std::ios::out);
        if (!image) return 2;
        from = std::atol(argv[3]);
        to = std::atol(argv[4]);
    }
    long count = 0;
    std::uint64_t head[2];
    std::vector<char> bytes;
    while (log.read(reinterpret_cast<char*>(head), sizeof head)) {
        bytes.resize(head[1]);
        if (!log.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return 1;
        if (argc == 5 && count >= from && count < to) {
            image.seekp(static_cast<std::streamoff>(head[0]));
            image.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!image) return 1;
        }
        ++count;
    }
    if (argc == 2) std::cout << count << "\n";
    return 0;
}
