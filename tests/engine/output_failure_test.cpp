// Failures while the output is written, forced through the file-access seam:
// the old output survives whole and no temporary file is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine.h"
#include "file_access.h"
#include "temp_dir.h"

using namespace testing_support;

namespace {

// The points at which writing the output can be made to fail, one per test case.
enum class Step { Create, Write, Fsync, Close, Rename, Chmod };

// Fails one step of writing the temporary file; reading stays untouched.
class FailingAccess : public engine::FileAccess {
public:
    FailingAccess(Step step, int error) : step_(step), error_(error) {}

    // O_EXCL marks the open that creates the temporary file. Its descriptor is kept in temp_, so
    // that the later overrides can tell it from the files being read.
    int Open(const char* path, int flags, mode_t mode) override {
        if ((flags & O_EXCL) && step_ == Step::Create) return Refuse();
        const int fd = FileAccess::Open(path, flags, mode);
        if (fd >= 0 && (flags & O_EXCL)) temp_ = fd;
        return fd;
    }
    ssize_t Writev(int fd, const iovec* iov, int count) override {
        if (fd == temp_ && step_ == Step::Write) {
            // A real full disk first takes part of a write, then refuses the rest.
            if (!shortened_) {
                shortened_ = true;
                // Passing one buffer on and reporting its length makes a short write when the
                // caller gave several. The caller has to come back for the rest, and that call
                // gets the error.
                return FileAccess::Writev(fd, iov, 1) > 0 ? static_cast<ssize_t>(iov[0].iov_len) : -1;
            }
            errno = error_;
            return -1;
        }
        return FileAccess::Writev(fd, iov, count);
    }
    int Fsync(int fd) override { return fd == temp_ && step_ == Step::Fsync ? Refuse() : FileAccess::Fsync(fd); }
    int Fchmod(int fd, mode_t mode) override {
        return fd == temp_ && step_ == Step::Chmod ? Refuse() : FileAccess::Fchmod(fd, mode);
    }
    int Close(int fd) override {
        // The descriptor is really closed before the failure is reported, so nothing leaks. temp_
        // is then cleared because the system may hand out the same number again.
        const int rc = FileAccess::Close(fd);
        if (fd == temp_ && step_ == Step::Close) {
            temp_ = -1;
            return Refuse();
        }
        return rc;
    }
    int Rename(const char* from, const char* to) override {
        // A rename has no descriptor to compare, so this step fails for every path.
        return step_ == Step::Rename ? Refuse() : FileAccess::Rename(from, to);
    }

private:
    // Fails the way a system call does: the reason in errno and -1 as the result.
    int Refuse() {
        errno = error_;
        return -1;
    }
    Step step_;
    int error_;
    int temp_ = -1;
    bool shortened_ = false;
};

// Installs the access for one scope and removes it on the way out. The object passed in must
// outlive this one.
struct Installed {
    explicit Installed(engine::FileAccess* access) { engine::SetFileAccess(access); }
    ~Installed() { engine::SetFileAccess(nullptr); }
};

// One step to break and the errno it reports.
struct FailureCase {
    const char* name;
    Step step;
    int error;
    bool alsoForANewFile = true;  // permission bits are copied only from an old output
};

class OutputFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OutputFailure, KeepsTheOldOutputAndLeavesNoTemporaryFile) {
    TempDir dir;
    dir.Write("src", Pattern(3000));
    std::string error;
    ASSERT_TRUE(engine::SplitFile(dir / "src", error, 1000)) << error;
    const Bytes old = Pattern(5000, 4);
    dir.Write("out", old);
    const auto before = dir.List();

    FailingAccess access(GetParam().step, GetParam().error);
    bool ok = true, fresh = true;
    {
        // The scope ends before the checks, so they run with the failing access removed.
        Installed installed(&access);
        ok = engine::AssembleFile(dir / "src.tpl", dir / "out");
        // The same access serves both runs. After a failed write shortened_ stays true, so here
        // the first write is already refused.
        fresh = engine::AssembleFile(dir / "src.tpl", dir / "new");
    }
    EXPECT_FALSE(ok);
    // The second run must fail exactly when alsoForANewFile is true. With Step::Chmod it succeeds,
    // and the new file is removed so that the listing can match the earlier one.
    EXPECT_NE(fresh, GetParam().alsoForANewFile);
    if (fresh) unlink((dir / "new").c_str());
    EXPECT_EQ(dir.Read("out"), old);
    EXPECT_EQ(dir.List(), before);
}

// Both write cases share the path through Writev and differ in errno alone.
INSTANTIATE_TEST_SUITE_P(Steps, OutputFailure,
                         ::testing::Values(FailureCase{"CreateDenied", Step::Create, EACCES},
                                           FailureCase{"DiskFullHalfWay", Step::Write, ENOSPC},
                                           FailureCase{"WriteIoError", Step::Write, EIO},
                                           FailureCase{"FlushFails", Step::Fsync, EIO},
                                           FailureCase{"CloseLosesData", Step::Close, EIO},
                                           FailureCase{"RenameFails", Step::Rename, EXDEV},
                                           FailureCase{"PermissionCopyFails", Step::Chmod, EPERM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
