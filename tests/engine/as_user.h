// Runs a program as an ordinary user, where file permissions apply.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct Outcome {
    int status = -1;     // exit status; 127 when the program could not start, -1 when it did not exit
    std::string output;  // what it wrote to standard output
};

// As root, which ignores permission bits, runs argv as user and group 65534
// ("nobody") through setpriv, also a member of alsoInGroup when that is not
// -1; as anyone else, runs it as that user.
Outcome RunAsOrdinaryUser(const std::vector<std::string>& argv, long alsoInGroup = -1);

// Why RunAsOrdinaryUser cannot run as an ordinary user here; empty when it can.
std::string WhyNoOrdinaryUser();

}  // namespace testing_support
