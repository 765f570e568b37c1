// Runs one engine call and prints its outcome, for tests that run it as another user:
//   engine_probe split PATH UNIT      -> prints the description on failure
//   engine_probe assemble TEMPLATE OUT -> prints the reason on failure
// Exit status 0 when the call succeeded, 1 when it failed, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <splitmerge/engine.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string verb = argv[1];
    if (verb == "split") {
        std::string message;
        const bool ok = engine::SplitFile(argv[2], message, static_cast<std::int32_t>(std::atol(argv[3])));
        std::fputs(message.c_str(), stdout);
        return ok ? 0 : 1;
    }
    if (verb == "assemble") {
        engine::Status why;
        if (engine::AssembleFile(argv[2], argv[3], why)) return 0;
        std::fputs(why.Describe().c_str(), stdout);
        return 1;
    }
    return 2;
}
