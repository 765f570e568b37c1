// Access denied, for real: root ignores file permissions, so as root each
// case runs the engine in a child process as user and group 65534 through
// setpriv. As any other user the cases run under that user directly.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine.h"
#include "snapshot.h"
#include "temp_dir.h"

namespace {

using engine::Describe;
using engine::Fault;
using reliability::Differences;
using reliability::Take;
using testing_support::Pattern;
using testing_support::TempDir;

struct Outcome {
    int status = -1;  // exit status of the probe; 127 when it could not be started
    std::string output;
};

// Runs the probe with args, through setpriv when we are root.
Outcome RunProbe(const std::string& probe, const std::vector<std::string>& args) {
    std::vector<std::string> argv;
    if (geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    argv.push_back(probe);
    argv.insert(argv.end(), args.begin(), args.end());
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execvp(raw[0], raw.data());
        _exit(127);
    }
    close(pipeFds[1]);
    Outcome out;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) out.output.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) out.status = WEXITSTATUS(status);
    return out;
}

struct DeniedCase {
    const char* name;
    std::function<void(TempDir&)> prepare;  // as root: files the user may not touch
    std::function<std::vector<std::string>(TempDir&)> args;
    std::function<std::string(TempDir&)> message;  // the split's description; empty for the assembly
    const char* changes;                           // what may differ afterwards, as Differences prints it
};

void SplitAsRoot(TempDir& dir, const std::string& name) {
    dir.Write(name, Pattern(30, 4));
    std::string error;
    if (!engine::SplitFile(dir / name, error, 10)) throw std::runtime_error(error);
}

void PrintTo(const DeniedCase& c, std::ostream* os) { *os << c.name; }

class AccessDenied : public ::testing::TestWithParam<DeniedCase> {
protected:
    void SetUp() override {
        if (geteuid() == 0 && !getpwuid(65534)) GTEST_SKIP() << "no user 65534 to run the case as";
        // The probe is copied where any user may run it.
        probe_ = bin_ / "engine_probe";
        std::filesystem::copy_file(ENGINE_PROBE, probe_);
        chmod(probe_.c_str(), 0755);
        if (geteuid() != 0) return;
        const Outcome who = RunProbe(probe_, {"whoami"});
        if (who.status == 127) GTEST_SKIP() << "setpriv is not available";
        if (who.output != "65534") GTEST_SKIP() << "setpriv cannot make this process user 65534";
    }
    TempDir bin_;
    std::string probe_;
};

TEST_P(AccessDenied, FailsWithTheReasonAndChangesNothingItMayNot) {
    const DeniedCase& c = GetParam();
    TempDir dir;
    c.prepare(dir);
    const auto before = Take(dir.path());
    const Outcome out = RunProbe(probe_, c.args(dir));
    EXPECT_EQ(out.status, 1) << "the operation did not fail: " << out.output;
    if (c.message) {
        EXPECT_EQ(out.output, c.message(dir));
    }
    EXPECT_EQ(Differences(before, Take(dir.path())), c.changes);
}

INSTANTIATE_TEST_SUITE_P(
    AsUser65534, AccessDenied,
    ::testing::Values(
        DeniedCase{"UnreadableSource",
                   [](TempDir& dir) {
                       dir.Write("src", Pattern(30, 1));
                       chmod((dir / "src").c_str(), 0);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"split", dir / "src", "10"}; },
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "src"); }, ""},
        DeniedCase{"FolderForPiecesNotWritable",
                   [](TempDir& dir) {
                       mkdir((dir / "locked").c_str(), 0755);
                       dir.Write("locked/src", Pattern(30, 2));
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"split", dir / "locked/src", "10"}; },
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "locked/src.000"); }, ""},
        DeniedCase{"TemplateNotWritable",
                   [](TempDir& dir) {
                       dir.Write("src", Pattern(30, 3));
                       dir.Write("src.tpl", Pattern(5, 3));
                       chmod((dir / "src.tpl").c_str(), 0444);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"split", dir / "src", "10"}; },
                   [](TempDir& dir) { return Describe(Fault::AccessDenied, dir / "src.tpl"); }, ""},
        DeniedCase{"PieceNotReadable",
                   [](TempDir& dir) {
                       SplitAsRoot(dir, "src");
                       chmod((dir / "src.001").c_str(), 0600);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "out"}; },
                   nullptr, ""},
        DeniedCase{"OutputFolderNotWritable",
                   [](TempDir& dir) {
                       SplitAsRoot(dir, "src");
                       mkdir((dir / "locked").c_str(), 0755);
                   },
                   [](TempDir& dir) {
                       return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "locked/out"};
                   },
                   nullptr, ""},
        // The folder would let the user replace the file by renaming; the file itself says no.
        DeniedCase{"OtherUsersOutputFile",
                   [](TempDir& dir) {
                       SplitAsRoot(dir, "src");
                       dir.Write("out", Pattern(7, 5));
                       chmod((dir / "out").c_str(), 0644);
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "out"}; },
                   nullptr, ""},
        DeniedCase{"OwnReadOnlyOutputFile",
                   [](TempDir& dir) {
                       SplitAsRoot(dir, "src");
                       dir.Write("out", Pattern(7, 5));
                       chmod((dir / "out").c_str(), 0444);
                       if (geteuid() == 0 && chown((dir / "out").c_str(), 65534, 65534) != 0)
                           throw std::runtime_error("chown failed");
                   },
                   [](TempDir& dir) { return std::vector<std::string>{"assemble", dir / "src.tpl", dir / "out"}; },
                   nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
