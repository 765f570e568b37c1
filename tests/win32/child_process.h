// Another program run by a test: a second copy of the engine, or one to kill.
#pragma once

#include <string>

namespace testing_support {

// A program started with its standard output on a pipe to this one; it
// inherits this process's environment. Killed at destruction if still running.
class Child {
public:
    // program relative to this test program's folder (with "\"); arguments
    // as a command line has them.
    Child(const std::wstring& program, const std::wstring& arguments);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return process_ != nullptr; }
    // Up to what one read brings; "" at the end of its output.
    std::string ReadSome();
    void Kill();
    // Its exit code once it ended; ~0 when it never started.
    unsigned long Wait();

private:
    void* process_ = nullptr;
    void* output_ = nullptr;
};

struct Finished {
    unsigned long status = 0;  // exit code; ~0 when it could not start
    std::string output;        // what it wrote to standard output
};

// Runs the program to its end, keeping its output.
Finished RunBeside(const std::wstring& program, const std::wstring& arguments);

// The argument as a command line quotes it.
std::wstring Quoted(const std::string& utf8);

}  // namespace testing_support
