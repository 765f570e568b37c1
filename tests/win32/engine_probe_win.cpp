// The Windows build's engine from the command line, as engine_probe is the
// Linux build's; arguments are taken as UTF-16 (the C library's argv is in
// the ANSI code page, which would lose what it cannot hold):
//   engine_probe_win split PATH UNIT       -> prints the description on failure
//   engine_probe_win assemble TEMPLATE OUT -> prints the reason on failure
// Exit status 0 when the call succeeded, 1 when it failed, 2 for bad usage.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <splitmerge/engine.h>

namespace {

std::string Utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!wide || argc != 4) return 2;
    std::vector<std::string> argv;
    for (int i = 0; i < argc; ++i) argv.push_back(Utf8(wide[i]));
    LocalFree(wide);
    if (argv[1] == "split") {
        std::string message;
        const bool ok = engine::SplitFile(argv[2], message, static_cast<std::int32_t>(std::atol(argv[3].c_str())));
        std::fputs(message.c_str(), stdout);
        return ok ? 0 : 1;
    }
    if (argv[1] == "assemble") {
        engine::Status why;
        if (engine::AssembleFile(argv[2], argv[3], why)) return 0;
        std::fputs(why.Describe().c_str(), stdout);
        return 1;
    }
    return 2;
}
