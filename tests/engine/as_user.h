// Runs a check as an ordinary user, where file permissions apply.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// As root, runs check in a child process as user and group 65534 ("nobody");
// otherwise runs it here. Returns the check's result; reason says why it could
// not run (then the result is false).
bool AsOrdinaryUser(const std::function<bool()>& check, std::string& reason);

}  // namespace testing_support
