/*
 * Runs a program in a child process, gathers its standard output through a pipe, then reaps it for
 * the exit status. The check for a usable ordinary user goes through the same path, running "id
 * -u" and comparing what it prints.
 */
#include "as_user.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

Outcome RunAsOrdinaryUser(const std::vector<std::string>& args, long alsoInGroup) {
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        const std::string groups = alsoInGroup < 0 ? "--clear-groups" : "--groups=" + std::to_string(alsoInGroup);
        argv = {"setpriv", "--reuid=65534", "--regid=65534", groups, "--"};
    }
    argv.insert(argv.end(), args.begin(), args.end());
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execvp(raw[0], raw.data());
        // Reached only when execvp fails; _exit keeps the child from flushing stdio buffers and
        // running exit handlers copied from the parent.
        _exit(127);
    }
    // While the parent held this write end open, read would never report end of file and the loop
    // would hang.
    close(pipeFds[1]);
    Outcome out;
    char buf[512];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n > 0) out.output.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    close(pipeFds[0]);
    int status = 0;
    // Waiting comes after draining, since a child blocked on a full pipe would never exit. Death
    // by a signal leaves status at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) out.status = WEXITSTATUS(status);
    return out;
}

std::string WhyNoOrdinaryUser() {
    if (geteuid() != 0) return {};
    if (!getpwuid(65534)) return "no user 65534 to run the case as";
    const Outcome who = RunAsOrdinaryUser({"id", "-u"});
    if (who.status == 127) return "setpriv is not available";
    if (who.output != "65534\n") return "setpriv cannot make this process user 65534";
    return {};
}

}  // namespace testing_support
