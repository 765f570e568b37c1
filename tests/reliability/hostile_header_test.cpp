// A header that claims more bytes than its file holds must be refused before
// any memory is taken for them. The reader runs in a child whose address
// space is too small for the claim: had it tried to allocate, it would report
// running out of memory instead of a damaged file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <splitmerge/engine.h>
#include "temp_dir.h"

#if !defined(__SANITIZE_ADDRESS__)  // a limit on the address space stops a sanitized program
namespace {

using engine::Describe;
using engine::Fault;
using testing_support::Bytes;
using testing_support::Concat;
using testing_support::Le16;
using testing_support::Le32;
using testing_support::Pattern;
using testing_support::TempDir;

// The address space in use now, in bytes.
std::size_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        std::size_t kib = 0;
        if (key == "VmSize:" && status >> kib) return kib * 1024;
    }
    return 0;
}

TEST(HostileHeader, ACountBeyondTheFileIsRefusedWithoutAllocatingIt) {
    TempDir dir;
    const Bytes data = Pattern(20);
    const std::uint32_t claims[] = {21, 0x40000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFF};
    for (const std::uint32_t claim : claims) {
        SCOPED_TRACE("claim " + std::to_string(claim));
        dir.Write("piece", Concat({Le16(1), Le32(claim), Le32(1), data, Le32(20)}));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlim_t room = AddressSpace() + (rlim_t{256} << 20);
            const rlimit limit{room, room};
            setrlimit(RLIMIT_AS, &limit);
            engine::FilePiece piece;
            std::string error;
            const bool ok = engine::ReadPieceFile(dir / "piece", piece, error);
            _exit(ok ? 1 : error == Describe(Fault::BadRecord, dir / "piece") ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the reader crashed";
        EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 1 ? "read as a piece" : "not reported as damaged");
    }
}

}  // namespace
#endif
