#include "wine.h"

#include <windows.h>

namespace testing_support {

std::string WineVersion() {
    // Wine's ntdll exports its version; Windows' has no such entry.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return {};
    const FARPROC entry = GetProcAddress(ntdll, "wine_get_version");
    if (!entry) return {};
    const auto version = reinterpret_cast<const char* (*)()>(reinterpret_cast<void (*)()>(entry));
    const char* text = version();
    return text && *text ? text : "(unknown version)";
}

}  // namespace testing_support
