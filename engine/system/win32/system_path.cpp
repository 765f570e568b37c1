/*
 * Turns a user's path into the prefixed form that Win32 passes on without further parsing.
 * SystemPath refuses devices, lets GetFullPathNameW fold the rest, adds the prefix and then checks
 * the result for stream colons and overlong parts. What Win32 would normally catch or fold has to
 * be settled before the prefix goes on. The output is written only when every check has passed.
 */
#include "system/win32/system_path.h"

#include <windows.h>

#include <array>

#include "system/win32/wide_text.h"

namespace engine::win32 {
namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUnc = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Folds ASCII letters only, which is enough for the device names it is compared with.
bool SameLetters(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// full must already start with one of the two long prefixes. "\\?\C:\a.txt:s" is cut to
// "\a.txt:s", where the remaining colon is found.
bool HasStreamColon(std::wstring_view full) {
    // After the prefix: "C:\" keeps its colon; any other names a stream.
    std::wstring_view rest = full.substr(full.starts_with(kLongUnc) ? kLongUnc.size() : kLongPrefix.size());
    if (rest.size() >= 2 && rest[1] == L':') rest.remove_prefix(2);
    return rest.find(L':') != std::wstring_view::npos;
}

}  // namespace

bool IsDeviceName(std::wstring_view leaf) {
    // Win32 cuts the name at its first dot and drops trailing spaces before
    // it looks: "nul.txt" and "CON .log" are devices too.
    std::wstring_view base = leaf.substr(0, leaf.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    static constexpr std::array<std::wstring_view, 6> kPlain = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (std::wstring_view name : kPlain)
        if (SameLetters(base, name)) return true;
    if (base.size() != 4) return false;
    const std::wstring_view stem = base.substr(0, 3);
    if (!SameLetters(stem, L"COM") && !SameLetters(stem, L"LPT")) return false;
    const wchar_t digit = base[3];
    // "COM1" and "lpt9" match, "COM0" and "COM10" do not; the last three are the superscripts 1, 2
    // and 3.
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

Status SystemPath(const std::string& path, std::wstring& out) {
    std::wstring wide;
    // An embedded NUL would end the path early at c_str() below, and a shorter path than the one
    // given would be opened.
    if (path.empty() || !ToWide(path, wide) || wide.find(L'\0') != std::wstring::npos)
        return Status(Fault::InvalidName, path);
    if (wide.starts_with(kDevicePrefix)) return Status(Fault::DeviceName, path);
    // The last part is checked before folding, because GetFullPathNameW may itself turn a device
    // name into a device path.
    std::size_t cut = wide.size();
    while (cut > 0 && !IsSeparator(wide[cut - 1])) --cut;
    if (IsDeviceName(std::wstring_view(wide).substr(cut))) return Status(Fault::DeviceName, path);

    std::wstring full;
    if (wide.starts_with(kLongPrefix)) {
        full = std::move(wide);  // already the system's own form, taken as it is
    } else {
        // Makes it absolute and folds "/", "." and ".." as every Win32 call
        // would; the prefix then turns that folding off.
        std::wstring folded(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(folded.size()), folded.data(), nullptr);
            if (n == 0) return Status(Fault::InvalidName, path);
            // On success n leaves out the terminator; when the buffer is too small it is the size
            // needed with it. A path of 300 units first returns 301, then 300 in a buffer of 301.
            // It loops because the current folder may change between calls.
            if (n < folded.size()) {
                folded.resize(n);
                break;
            }
            folded.resize(n);
        }
        // Catches device paths typed with other separators, such as "//./COM1", which the first
        // test lets through.
        if (folded.starts_with(kDevicePrefix)) return Status(Fault::DeviceName, path);
        // "\\server\share" loses its two separators and becomes "\\?\UNC\server\share".
        if (folded.size() >= 2 && IsSeparator(folded[0]) && IsSeparator(folded[1]))
            full = std::wstring(kLongUnc) + folded.substr(2);
        else
            full = std::wstring(kLongPrefix) + folded;
    }
    if (HasStreamColon(full)) return Status(Fault::InvalidName, path);
    // Measures each part between backslashes; the empty parts and the "?" of the prefix pass as
    // short ones.
    for (std::size_t at = 0, next; at < full.size(); at = next + 1) {
        next = full.find(L'\\', at);
        if (next == std::wstring::npos) next = full.size();
        if (next - at > kLongestName) return Status(Fault::NameTooLong, path);
    }
    out = std::move(full);
    return Status();
}

}  // namespace engine::win32
