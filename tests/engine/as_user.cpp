#include "as_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

bool AsOrdinaryUser(const std::function<bool()>& check, std::string& reason) {
    if (geteuid() != 0) return check();
    const pid_t child = fork();
    if (child < 0) {
        reason = "fork failed";
        return false;
    }
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        reason = "the child process did not finish";
        return false;
    }
    if (WEXITSTATUS(status) == 2) reason = "cannot become user 65534";
    return WEXITSTATUS(status) == 0;
}

}  // namespace testing_support
