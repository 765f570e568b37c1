/*
 * Starts a program from this executable's own folder with its standard output on a pipe. A caller
 * reads until an empty string, then waits for the exit code. RunBeside does both in that order,
 * because a program blocked on a full pipe would never end if it were waited for first.
 */
#include "child_process.h"

#include <windows.h>

#include "temp_dir.h"

namespace testing_support {

std::wstring Quoted(const std::string& utf8) { return L"\"" + NativePath(utf8).wstring() + L"\""; }

Child::Child(const std::wstring& program, const std::wstring& arguments) {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, n);
    folder.erase(folder.find_last_of(L'\\') + 1);
    std::wstring line = L"\"" + folder + program + L"\" " + arguments;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return;
    // CreateProcessW below passes on every inheritable handle, so the read end is taken out to
    // stay with this process alone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = writeEnd;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // CreateProcessW may write into the command line, hence data() of a local string.
    const bool ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
    // While this copy of the write end stayed open, ReadFile would never report the end of output.
    CloseHandle(writeEnd);
    if (!ok) {
        CloseHandle(readEnd);
        return;
    }
    CloseHandle(child.hThread);
    process_ = child.hProcess;
    output_ = readEnd;
}

Child::~Child() {
    if (process_) {
        Kill();
        // TerminateProcess returns before the process is gone; waiting lets its open files be
        // released first.
        Wait();
        CloseHandle(process_);
    }
    if (output_) CloseHandle(output_);
}

std::string Child::ReadSome() {
    char buffer[512];
    DWORD got = 0;
    if (!output_ || !ReadFile(output_, buffer, sizeof buffer, &got, nullptr)) return {};
    return std::string(buffer, got);
}

void Child::Kill() {
    if (process_) TerminateProcess(process_, 9);
}

unsigned long Child::Wait() {
    if (!process_) return ~0ul;
    WaitForSingleObject(process_, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    return status;
}

Finished RunBeside(const std::wstring& program, const std::wstring& arguments) {
    Child child(program, arguments);
    Finished done;
    for (std::string part; !(part = child.ReadSome()).empty();) done.output += part;
    done.status = child.Wait();
    return done;
}

}  // namespace testing_support
