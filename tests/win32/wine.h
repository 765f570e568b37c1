// The Windows tests run under wine here, which differs from Windows in a few
// known ways; a test that meets one skips and says which.
#pragma once

#include <string>

namespace testing_support {

// wine's version ("8.0"), or "" on Windows itself.
std::string WineVersion();

}  // namespace testing_support

// Skips the test under wine, giving what wine does differently.
#define SKIP_UNDER_WINE(what)                                                                   \
    do {                                                                                        \
        if (const std::string wine = ::testing_support::WineVersion(); !wine.empty())           \
            GTEST_SKIP() << "wine " << wine << " " << what << "; only Windows itself shows this"; \
    } while (false)
