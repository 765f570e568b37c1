// The assembly's copy in the kernel, below the seam: where the system cannot
// splice (or make the pipe) the bytes go through the buffer and the result is
// the same; any other failure of a splice fails the assembly, told about the
// file it was reading or writing.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include <splitmerge/engine.h>
#include "system/posix/calls.h"
#include "temp_dir.h"

namespace {

using engine::Fault;
using engine::posix::Calls;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::TempDir;

enum class Call { Pipe, SpliceIn, SpliceOut };

struct Refusal {
    const char* name;
    Call call;
    int nth;    // the nth call of its kind fails, counting from 1
    int error;
    Fault fault;  // None: the operation must still succeed
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refusing : public Calls {
public:
    explicit Refusing(const Refusal& r) : r_(r) {}
    int Pipe(int fds[2]) override {
        if (Refused(Call::Pipe)) return -1;
        const int rc = Calls::Pipe(fds);
        if (rc == 0) pipeIn_ = fds[1];
        return rc;
    }
    ssize_t Splice(int from, int to, off_t at, size_t count) override {
        if (Refused(to == pipeIn_ ? Call::SpliceIn : Call::SpliceOut)) return -1;
        return Calls::Splice(from, to, at, count);
    }
    int refused = 0;

private:
    bool Refused(Call call) {
        if (call != r_.call || ++seen_ != r_.nth) return false;
        ++refused;
        errno = r_.error;
        return true;
    }
    const Refusal& r_;
    int seen_ = 0;
    int pipeIn_ = -1;
};

constexpr std::int32_t kUnit = 3 << 20;  // pieces copied a MiB at a time
const Bytes kSource = Pattern(2 * std::size_t{kUnit} + 5000, 4);

class Spliced : public ::testing::TestWithParam<Refusal> {};

TEST_P(Spliced, TheAssemblyFallsBackOrFailsWithTheFile) {
    const Refusal& r = GetParam();
    TempDir dir;
    dir.Write("src", kSource);
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, kUnit)) << error;
    Refusing calls(r);
    engine::posix::SetCalls(&calls);
    engine::Status why;
    bool ok = false;
    // On a thread of its own, which has no pipe yet.
    std::thread([&] { ok = engine::AssembleFile(dir / "src.tpl", dir / "out", why); }).join();
    engine::posix::SetCalls(nullptr);
    EXPECT_EQ(calls.refused, 1);
    if (r.fault == Fault::None) {
        EXPECT_TRUE(ok) << why.Describe();
        EXPECT_EQ(dir.Read("out"), kSource);
        return;
    }
    EXPECT_FALSE(ok);
    // A read names the piece read.
    EXPECT_EQ(why.Describe(), engine::Describe(r.fault, dir / (r.call == Call::SpliceIn ? "src.000" : "out")));
    EXPECT_FALSE(dir.Exists("out"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Spliced,
    ::testing::Values(Refusal{"NoPipe", Call::Pipe, 1, EMFILE, Fault::None},
                      Refusal{"CannotSpliceIn", Call::SpliceIn, 2, EINVAL, Fault::None},
                      // The pipe holds a MiB for the output then: it goes through the buffer.
                      Refusal{"CannotSpliceOut", Call::SpliceOut, 2, EINVAL, Fault::None},
                      Refusal{"InterruptedIn", Call::SpliceIn, 2, EINTR, Fault::None},
                      Refusal{"InterruptedOut", Call::SpliceOut, 2, EINTR, Fault::None},
                      Refusal{"ReadFails", Call::SpliceIn, 2, EIO, Fault::ReadError},
                      Refusal{"DiskFull", Call::SpliceOut, 2, ENOSPC, Fault::DiskFull},
                      // The same fault from either side: the side that failed is named.
                      Refusal{"ReadRefused", Call::SpliceIn, 2, EPERM, Fault::AccessDenied},
                      Refusal{"WriteRefused", Call::SpliceOut, 2, EPERM, Fault::AccessDenied}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
