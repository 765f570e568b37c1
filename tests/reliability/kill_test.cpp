// The process killed at every call through the file-access seam, in turn:
// what is left on disk must be the old state or the new, and nothing else.
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "snapshot.h"
#include "temp_dir.h"

namespace {

using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Mode;
using reliability::Op;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::TempDir;

constexpr std::int32_t kUnit = 100 << 10;  // pieces opened again for the copy
const Bytes kOld = Pattern(3 * kUnit + 500, 1);
const Bytes kNew = Pattern(3 * kUnit + 500, 2);

#ifdef _WIN32
// Windows has no fork: the child is this program again, running this same
// test, told by its environment where to work and at which call to die.
constexpr const wchar_t* kKillAt = L"SPLITMERGE_KILL_AT";
constexpr const wchar_t* kKillIn = L"SPLITMERGE_KILL_IN";

std::wstring Wide(const std::string& utf8) { return testing_support::NativePath(utf8).wstring(); }

// The child's side: op in the parent's folder, dying at the call it chose.
void RunIfChild(const std::function<bool(TempDir&)>& op) {
    wchar_t at[16] = {}, in[32768] = {};
    if (!GetEnvironmentVariableW(kKillAt, at, 16) || !GetEnvironmentVariableW(kKillIn, in, 32768)) return;
    TempDir dir(reinterpret_cast<const char*>(std::filesystem::path(in).u8string().c_str()));
    FaultyAccess fa(Op::Count, _wtoi(at), engine::Fault::None, Mode::Kill);
    Installed installed(fa);
    ExitProcess(op(dir) ? 0 : 1);
}

// Runs op in a child that dies at call n; false when the child got past its last call.
bool KilledAt(int n, const std::function<bool(TempDir&)>&, TempDir& dir) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=" +
                        Wide(std::string(test->test_suite_name()) + "." + test->name());
    SetEnvironmentVariableW(kKillAt, std::to_wstring(n).c_str());
    SetEnvironmentVariableW(kKillIn, Wide(dir.path()).c_str());
    // The child's own test report would only repeat this one's.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = nul;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
    SetEnvironmentVariableW(kKillAt, nullptr);
    SetEnvironmentVariableW(kKillIn, nullptr);
    CloseHandle(nul);
    if (!started) {
        ADD_FAILURE() << "cannot start the child: error " << GetLastError();
        return false;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    if (status == reliability::kKilledStatus) return true;
    EXPECT_EQ(status, 0u) << "the operation failed without being killed";
    return false;
}
#else
void RunIfChild(const std::function<bool(TempDir&)>&) {}

// Runs op in a child that dies at call n; false when the child got past its last call.
bool KilledAt(int n, const std::function<bool(TempDir&)>& op, TempDir& dir) {
    const pid_t child = fork();
    if (child == 0) {
        FaultyAccess fa(Op::Count, n, engine::Fault::None, Mode::Kill);
        Installed installed(fa);
        _exit(op(dir) ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) ADD_FAILURE() << "lost the child";
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the operation failed without being killed";
        return false;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return true;
}
#endif

std::set<std::string> Names(const TempDir& dir) {
    const auto list = dir.List();
    return {list.begin(), list.end()};
}

// The calls op makes, in order, from a run that is not killed.
std::vector<Op> Calls(const std::function<void(TempDir&)>& setup, const std::function<bool(TempDir&)>& op) {
    TempDir dir;
    setup(dir);
    FaultyAccess fa(Op::Count, 0, engine::Fault::None);
    Installed installed(fa);
    EXPECT_TRUE(op(dir));
    return fa.sequence();
}

// Walks every kill point; setup makes a fresh folder, check judges it
// afterwards, told which call the process died at.
void KillEverywhere(const char* title, const std::function<void(TempDir&)>& setup,
                    const std::function<bool(TempDir&)>& op, const std::function<void(TempDir&, Op)>& check) {
    RunIfChild(op);
    const std::vector<Op> calls = Calls(setup, op);
    int points = 0;
    for (int n = 1; n < 100000; ++n) {
        TempDir dir;
        setup(dir);
        if (!KilledAt(n, op, dir)) break;
        ++points;
        SCOPED_TRACE(std::string(title) + ": killed at call " + std::to_string(n) + ", " +
                     reliability::Name(calls.at(static_cast<std::size_t>(n - 1))));
        check(dir, calls.at(static_cast<std::size_t>(n - 1)));
        if (::testing::Test::HasFailure()) return;
    }
    std::printf("[ kill     ] %s: killed at %d points\n", title, points);
    EXPECT_GT(points, 10);
}

void MakeOlderSet(TempDir& dir) {
    dir.Write("src", kOld);
    std::string error;
    if (!engine::SplitFile(dir / "src", error, kUnit)) throw std::runtime_error(error);
}

TEST(Killed, AnAssemblyLeavesTheOldOutputOrTheNewOneAndNothingElse) {
    const auto setup = [](TempDir& dir) {
        MakeOlderSet(dir);
        dir.Write("out", Pattern(5000, 3));
    };
    const auto op = [](TempDir& dir) { return engine::AssembleFile(dir / "src.tpl", dir / "out"); };
    const auto check = [](TempDir& dir, Op at) {
        std::set<std::string> names = Names(dir);
        // Between naming the finished file and renaming it over the output
        // (two calls in a row) it has a hidden name of its own.
        if (at == Op::Publish) {
            for (const std::string& name : Names(dir)) {
                if (name.rfind(".splitmerge-", 0) == 0) {
                    EXPECT_EQ(dir.Read(name), kOld) << "an incomplete file was named";
                    names.erase(name);
                }
            }
        }
        EXPECT_EQ(names, (std::set<std::string>{"out", "src", "src.000", "src.001", "src.002", "src.003",
                                                "src.tpl"}));
        const Bytes out = dir.Read("out");
        EXPECT_TRUE(out == Pattern(5000, 3) || out == kOld) << "a mixed output of " << out.size() << " bytes";
    };
    KillEverywhere("assembly over an existing output", setup, op, check);
}

TEST(Killed, AResplitNeverLeavesATemplateOverAMixtureOfPieces) {
    const auto setup = [](TempDir& dir) {
        MakeOlderSet(dir);
        dir.Write("src", kNew);
    };
    const auto op = [](TempDir& dir) {
        std::string error;
        return engine::SplitFile(dir / "src", error, kUnit);
    };
    const auto check = [](TempDir& dir, Op) {
        // A piece may be gone: an older one is removed before its successor is made.
        const std::set<std::string> all = {"src", "src.000", "src.001", "src.002", "src.003", "src.tpl"};
        for (const std::string& name : Names(dir)) EXPECT_TRUE(all.count(name)) << "left behind: " << name;
        EXPECT_TRUE(dir.Exists("src"));
        if (!dir.Exists("src.tpl")) return;  // no template: the assembly fails, nothing wrong is built
        TempDir probe;
        if (!engine::AssembleFile(dir / "src.tpl", probe / "out")) return;  // a template cut short
        const Bytes out = probe.Read("out");
        EXPECT_TRUE(out == kOld || out == kNew) << "the template assembles a mixture";
    };
    KillEverywhere("re-split over an older set", setup, op, check);
}

}  // namespace
