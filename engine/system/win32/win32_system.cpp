// The seam on Windows: handles, and every name relative to a folder's handle.
// A file being made lives under a hidden name, shared with no one and marked
// for deletion until it is published, so a killed run leaves nothing behind.
// clang-format off
#include <windows.h>
#include <winternl.h>
#include <ntstatus.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <vector>

#include "system/hidden_names.h"
#include "system/system.h"
#include "system/win32/error_fault.h"
#include "system/win32/file_facts.h"
#include "system/win32/link_target.h"
#include "system/win32/relative_open.h"
#include "system/win32/scoped_handle.h"
#include "system/win32/sdk_gaps.h"
#include "system/win32/system_path.h"
#include "system/win32/wide_text.h"
#include "text/paths.h"

namespace engine {
namespace win32 {
namespace {

// Differs between processes and runs, for HiddenNames.
std::uint64_t NameSeed() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
}

constexpr int kNameAttempts = 100;
constexpr DWORD kMaxPerCall = DWORD{1} << 24;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Locks sit far past any data: Windows' byte-range locks are mandatory, and
// there they keep other lockers out without stopping anyone's reads and writes.
constexpr DWORD kLockOffsetHigh = 0x40000000;

HANDLE H(Handle h) { return reinterpret_cast<HANDLE>(h); }
Handle Of(HANDLE h) { return reinterpret_cast<Handle>(h); }

Status Last(bool writing) { return Failure(GetLastError(), writing); }

// The native calls take a name relative to RootDirectory as it is; the Win32
// ones (wine's at least) turn it into a path of the current folder first.
bool SetNative(HANDLE file, ULONG kind, void* info, ULONG size) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        NtSetInformationFile(file, &io, info, size, static_cast<FILE_INFORMATION_CLASS>(kind));
    if (NT_SUCCESS(status)) return true;
    SetLastError(RtlNtStatusToDosError(status));
    return false;
}

bool NotAvailable(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// Marks the file to go when its last handle closes, or takes the mark back.
// With POSIX semantics, where the system has them, the name goes at once.
bool MarkForDeletion(HANDLE file, bool remove) {
    if (remove) {
        ULONG flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                      FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE;
        if (SetNative(file, kFileDispositionInformationEx, &flags, sizeof flags)) return true;
    }
    BOOLEAN plain = remove;
    return SetNative(file, kFileDispositionInformation, &plain, sizeof plain);
}

// Renames the open file to name in folder, replacing what is there unless
// replace is false.
bool RenameByHandle(HANDLE file, HANDLE folder, const std::wstring& name, bool replace = true) {
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    const auto size = static_cast<ULONG>(buffer.size());
    if (!replace) {
        info->ReplaceIfExists = FALSE;
        return SetNative(file, kFileRenameInformation, info, size);
    }
    // POSIX semantics: the old file goes even while others hold it open.
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    if (SetNative(file, kFileRenameInformationEx, info, size)) return true;
    if (!NotAvailable(GetLastError())) return false;
    // Older systems and other file systems: the plain replacing rename, which
    // MoveFileExW makes too, but by handle, not by a name that could change.
    info->Flags = 0;
    info->ReplaceIfExists = TRUE;
    return SetNative(file, kFileRenameInformation, info, size);
}

// Where the open folder is now, as a path that Win32 folds again: without
// the long prefix, so that ".." after it still goes up.
Status FinalPath(HANDLE folder, std::string& path) {
    std::wstring wide(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(folder, wide.data(), static_cast<DWORD>(wide.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return Last(false);
        if (n < wide.size()) {
            wide.resize(n);
            break;
        }
        wide.resize(n);
    }
    constexpr std::wstring_view kLongUnc = L"\\\\?\\UNC\\", kLong = L"\\\\?\\";
    if (wide.starts_with(kLongUnc)) wide = L"\\\\" + wide.substr(kLongUnc.size());
    else if (wide.starts_with(kLong)) wide.erase(0, kLong.size());
    if (!ToUtf8(wide, path)) return Status(Fault::InvalidName);
    return Status();
}

class Win32System final : public System {
public:
    std::uint32_t User() override { return 0; }

    Status OpenFolder(const std::string& path, Handle& folder) override {
        std::wstring wide;
        if (Status s = SystemPath(path.empty() ? "." : path, wide); !s.ok()) return Status(s.fault());
        // Write access lets the folder be flushed; a folder one may only
        // read or pass through still takes names.
        ScopedHandle h;
        for (DWORD access : {GENERIC_READ | GENERIC_WRITE, DWORD{GENERIC_READ}, DWORD{FILE_TRAVERSE | SYNCHRONIZE}}) {
            h = ScopedHandle(
                CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (h.get() != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) break;
        }
        if (h.get() == INVALID_HANDLE_VALUE) {
            Status s = PathFailure(GetLastError(), path, false);
            if (s.fault() == Fault::FileNotFound) return Status(Fault::FolderNotFound, {}, s.error());
            return s;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(h.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return Status(Fault::NotAFolder, {}, ERROR_DIRECTORY);
        folder = Of(h.Release());
        return Status();
    }

    // Where from is now: each component opened relative to the folder before
    // it, by handle. The native calls know no "..", and a link on the way is
    // opened as itself: those go by the path from is at now (which wine
    // gives as it was opened).
    Status OpenFolderIn(Handle from, const std::string& path, Handle& folder) override {
        if (IsAbsolutePath(path)) return OpenFolder(path, folder);
        HANDLE at = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), H(from), GetCurrentProcess(), &at, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return Last(false);
        for (std::size_t begin = 0; begin <= path.size();) {
            const std::size_t end = std::min(path.find_first_of("\\/", begin), path.size());
            const std::string part = path.substr(begin, end - begin);
            begin = end + 1;
            if (part.empty() || part == ".") continue;
            std::wstring wide;
            HANDLE next = nullptr;
            Facts facts;
            const bool walked = part != ".." && ComponentName(part, wide).ok() && OpenSubfolder(at, wide, next).ok() &&
                                FactsOf(next, facts).ok() && facts.kind == Kind::Folder;
            if (!walked) {
                if (next) CloseHandle(next);
                CloseHandle(at);
                std::string base;
                if (Status s = FinalPath(H(from), base); !s.ok()) return s;
                return OpenFolder(base + "\\" + path, folder);
            }
            CloseHandle(at);
            at = next;
        }
        folder = Of(at);
        return Status();
    }

    Status Look(Handle folder, const std::string& name, Facts& facts, bool& exists) override {
        std::wstring wide;
        if (Status s = ComponentName(name, wide); !s.ok()) return s;
        ScopedHandle h;
        // Attributes only: no program's sharing mode stands in the way.
        Status s = OpenRelative(H(folder), wide, {FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0}, false, h.Receive());
        if (!s.ok()) {
            if (!IsMissing(s)) return s;
            exists = false;
            return Status();
        }
        s = FactsOf(h.get(), facts);
        exists = s.ok();
        return s;
    }

    Status ReadLink(Handle folder, const std::string& name, std::string& target) override {
        std::wstring wide;
        if (Status s = ComponentName(name, wide); !s.ok()) return s;
        ScopedHandle h;
        if (Status s = OpenRelative(H(folder), wide, {FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0}, false, h.Receive());
            !s.ok())
            return s;
        return LinkTarget(h.get(), target);
    }

    Status Open(Handle folder, const std::string& name, Access access, Handle& file) override {
        std::wstring wide;
        if (Status s = ComponentName(name, wide); !s.ok()) return s;
        RelativeOpen how;
        how.options = FILE_NON_DIRECTORY_FILE;
        switch (access) {
            case Access::Read:
                // Nobody may write the file while it is read.
                how.access = GENERIC_READ;
                how.share = FILE_SHARE_READ;
                how.disposition = FILE_OPEN;
                how.options |= FILE_SEQUENTIAL_ONLY;
                break;
            case Access::Hold:
                // The split writes, replaces and removes the very files it holds.
                how.access = GENERIC_READ;
                how.share = kShareAll;
                how.disposition = FILE_OPEN;
                break;
            case Access::Write:
            case Access::CreateNew:
                how.access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
                how.share = FILE_SHARE_READ;
                how.disposition = access == Access::CreateNew ? FILE_CREATE : FILE_OPEN;
                break;
            case Access::IntoDevice:
                // No device lives in a folder here; device names are refused above.
                return Status(Fault::NotARegularFile);
        }
        ScopedHandle h;
        if (Status s = OpenRelative(H(folder), wide, how, access != Access::Read, h.Receive()); !s.ok()) return s;
        // Opened on a link itself: its data is not what the caller asked for.
        // A file just created is none.
        Facts facts;
        if (access != Access::CreateNew) {
            if (Status s = FactsOf(h.get(), facts); !s.ok() || facts.kind == Kind::Link)
                return s.ok() ? Status(Fault::InvalidName, {}, kErrorStoppedOnSymlink) : s;
        }
        file = Of(h.Release());
        return Status();
    }

    Status MayWrite(Handle folder, const std::string& name) override {
        std::wstring wide;
        if (Status s = ComponentName(name, wide); !s.ok()) return s;
        Facts facts;
        {
            ScopedHandle h;
            // The read-only attribute refuses writes even to those the list allows.
            if (Status s = OpenRelative(H(folder), wide, {FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0}, false,
                                        h.Receive());
                !s.ok())
                return s;
            if (Status s = FactsOf(h.get(), facts); !s.ok()) return s;
        }
        if (facts.attributes & FILE_ATTRIBUTE_READONLY) return Failure(ERROR_ACCESS_DENIED, true);
        // Write access asked for and given back unused: the list and any
        // program that holds the file without letting others write answer.
        ScopedHandle h;
        return OpenRelative(H(folder), wide, {FILE_WRITE_DATA, kShareAll, FILE_OPEN, 0}, true, h.Receive());
    }

    Status NameFits(Handle folder, const std::string& name, bool& fits) override {
        std::wstring wide;
        if (!ToWide(name, wide)) return Status(Fault::InvalidName);
        DWORD longest = kLongestName;
        // Where the volume does not say, the limit of NTFS, FAT and exFAT alike.
        if (!GetVolumeInformationByHandleW(H(folder), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0))
            longest = kLongestName;
        fits = wide.size() <= longest;
        return Status();
    }

    Status FreeSpace(Handle folder, Space& space) override {
        space = Space();
        FILE_FS_FULL_SIZE_INFORMATION info{};
        IO_STATUS_BLOCK io{};
        // Where the volume does not say, the disk decides when it is written.
        if (!NT_SUCCESS(NtQueryVolumeInformationFile(H(folder), &io, &info, sizeof info, FileFsFullSizeInformation)))
            return Status();
        space.known = true;
        space.unit = std::uint64_t{info.SectorsPerAllocationUnit} * info.BytesPerSector;
        // What this user's quota leaves.
        space.bytes = static_cast<std::uint64_t>(info.CallerAvailableAllocationUnits.QuadPart) * space.unit;
        return Status();
    }

    Status Remove(Handle folder, const std::string& name) override {
        std::wstring wide;
        if (Status s = ComponentName(name, wide); !s.ok()) return s;
        ScopedHandle h;
        if (Status s = OpenRelative(H(folder), wide, {DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                                                      FILE_OPEN, 0},
                                    true, h.Receive());
            !s.ok())
            return s;
        Facts facts;
        Status s = FactsOf(h.get(), facts);
        if (s.ok() && facts.kind == Kind::Folder) s = Status(Fault::IsFolder, {}, kErrorDirectoryNotSupported);
        if (s.ok() && !MarkForDeletion(h.get(), true)) {
            // As on Linux, the folder decides, not the file's read-only mark.
            const DWORD error = GetLastError();
            FILE_BASIC_INFO basic{};
            const DWORD rest = facts.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
            basic.FileAttributes = rest ? rest : FILE_ATTRIBUTE_NORMAL;
            if (!(facts.attributes & FILE_ATTRIBUTE_READONLY) ||
                !SetFileInformationByHandle(h.get(), FileBasicInfo, &basic, sizeof basic) || !MarkForDeletion(h.get(), true))
                s = Failure(error, true);
        }
        return s;
    }

    Status CreateTemporary(Handle folder, Temporary& temp) override {
        temp.hidden.clear();
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const std::string name = names_.Next();
            std::wstring wide(name.begin(), name.end());
            ScopedHandle h;
            // Shared with no one: no other program sees it half made.
            const RelativeOpen how{GENERIC_READ | GENERIC_WRITE | DELETE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE};
            Status s = OpenRelative(H(folder), wide, how, true, h.Receive());
            if (!s.ok()) {
                if (s.error() == ERROR_ALREADY_EXISTS || s.error() == ERROR_FILE_EXISTS) continue;
                return s;
            }
            // Gone at the last close unless published first, even if the
            // process is killed.
            if (!MarkForDeletion(h.get(), true)) return Last(true);
            temp.file = Of(h.Release());
            temp.hidden = name;
            return Status();
        }
        return Failure(ERROR_FILE_EXISTS, true);
    }

    Status Publish(Handle folder, Temporary& temp, const std::string& name) override {
        std::wstring wide;
        if (Status s = ComponentName(name, wide); !s.ok()) {
            Discard(folder, temp);
            return s;
        }
        if (!MarkForDeletion(H(temp.file), false) || !RenameByHandle(H(temp.file), H(folder), wide)) {
            const DWORD error = GetLastError();
            Discard(folder, temp);
            // A folder at the name refuses the rename as access denied, and
            // so does a file another program holds without sharing its
            // removal: told apart, so that the caller never takes the second
            // for a folder's refusal and writes into the file instead.
            Facts facts;
            bool exists = false;
            if (error == ERROR_ACCESS_DENIED && Look(folder, name, facts, exists).ok() && exists) {
                if (facts.kind == Kind::Folder) return Status(Fault::IsFolder, {}, static_cast<int>(error));
                if (HeldByAnother(folder, wide)) return Status(Fault::InUse, {}, ERROR_SHARING_VIOLATION);
            }
            return Failure(error, true);
        }
        temp.hidden.clear();
        return Status();
    }

    // The file systems' own drivers rename over a name in one step.
    bool RenamesInSteps(Handle) override { return false; }

    Status MoveAside(Handle folder, const std::string& name, std::string& hidden) override {
        hidden.clear();
        const auto use = [&](const std::string& candidate, bool& taken) {
            Status s = Rename(folder, name, candidate);
            taken = s.error() == ERROR_ALREADY_EXISTS || s.error() == ERROR_FILE_EXISTS;
            if (s.ok()) hidden = candidate;
            return IsMissing(s) ? Status() : s;
        };
        return names_.FirstFree(kNameAttempts, use, Failure(ERROR_FILE_EXISTS, true),
                                HiddenNames::Kind::MovedAside);
    }

    Status Rename(Handle folder, const std::string& from, const std::string& to) override {
        std::wstring wideFrom, wideTo;
        if (Status s = ComponentName(from, wideFrom); !s.ok()) return s;
        if (Status s = ComponentName(to, wideTo); !s.ok()) return s;
        ScopedHandle h;
        if (Status s = OpenRelative(H(folder), wideFrom, {DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0}, true,
                                    h.Receive());
            !s.ok())
            return s;
        return RenameByHandle(h.get(), H(folder), wideTo, false) ? Status() : Last(true);
    }

    void Discard(Handle, Temporary& temp) override {
        if (!temp.hidden.empty() && temp.file != kNoHandle) (void)MarkForDeletion(H(temp.file), true);
        temp.hidden.clear();
    }

    // A temporary here is shared with no one instead of made private.
    Status SetNewFileMode(Handle) override { return Status(); }

    Status List(Handle folder, std::vector<std::string>& names) override {
        std::vector<LONGLONG> buffer(8192);  // aligned as the entries need
        const auto size = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
        for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;; kind = FileFullDirectoryInfo) {
            if (!GetFileInformationByHandleEx(H(folder), kind, buffer.data(), size))
                return GetLastError() == ERROR_NO_MORE_FILES ? Status() : Last(false);
            const auto* at = reinterpret_cast<const BYTE*>(buffer.data());
            for (;;) {
                const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(at);
                std::string name;
                if (ToUtf8(std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t)), name) &&
                    name != "." && name != "..")
                    names.push_back(name);
                if (entry->NextEntryOffset == 0) break;
                at += entry->NextEntryOffset;
            }
        }
    }

    Status FlushFolder(Handle folder, Handle inIt) override {
        if (FlushFileBuffers(H(folder))) return Status();
        const DWORD error = GetLastError();
        // A folder opened without write access cannot be flushed itself; the
        // journal of NTFS holds its names, and a file's flush commits it.
        if ((error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION) &&
            inIt != kNoHandle)
            return Flush(inIt);
        if (error == ERROR_INVALID_FUNCTION) return Status();  // nothing to flush there
        return Failure(error, true);
    }

    Status Measure(Handle file, Facts& facts) override { return FactsOf(H(file), facts); }

    // A file made by name in a folder is on the folder's volume: a mount
    // point is a folder itself, and the seam never makes one.
    Status MeasureNew(Handle file, std::uint64_t volume, Facts& facts) override {
        return FactsOf(H(file), volume, facts);
    }

    Status Read(Handle file, std::span<std::uint8_t> into, std::size_t& got) override {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), kMaxPerCall));
        if (!ReadFile(H(file), into.data(), want, &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE) return Failure(error, false);
            n = 0;
        }
        got = n;
        return Status();
    }

    Status Write(Handle file, std::span<const ByteSpan> parts) override {
        for (const ByteSpan& part : parts) {
            const std::uint8_t* at = part.data;
            std::size_t left = part.size;
            while (left > 0) {
                DWORD n = 0;
                if (!WriteFile(H(file), at, static_cast<DWORD>(std::min<std::size_t>(left, kMaxPerCall)), &n, nullptr))
                    return Last(true);
                if (n == 0) return Failure(ERROR_WRITE_FAULT, true);
                at += n;
                left -= n;
            }
        }
        return Status();
    }

    Status CopyRange(Handle from, Handle to, std::uint64_t count, std::span<std::uint8_t> buffer,
                     std::uint64_t& copied, bool& writing) override {
        copied = 0;
        return CopyThroughBuffer(*this, from, to, count, buffer, copied, writing);
    }

    // On a handle opened for synchronous access the offset rides in an
    // OVERLAPPED; the call still returns once the bytes are written.
    Status WriteAt(Handle file, std::uint64_t offset, std::span<const ByteSpan> parts) override {
        for (const ByteSpan& part : parts) {
            for (std::size_t done = 0; done < part.size;) {
                OVERLAPPED at{};
                at.Offset = static_cast<DWORD>(offset);
                at.OffsetHigh = static_cast<DWORD>(offset >> 32);
                DWORD n = 0;
                const auto want = static_cast<DWORD>(std::min<std::size_t>(part.size - done, kMaxPerCall));
                if (!WriteFile(H(file), part.data + done, want, &n, &at)) return Last(true);
                if (n == 0) return Failure(ERROR_WRITE_FAULT, true);
                done += n;
                offset += n;
            }
        }
        return Status();
    }

    Status CopyRangeAt(Handle from, Handle to, std::uint64_t toAt, std::uint64_t count, std::span<std::uint8_t> buffer,
                       std::uint64_t& copied, bool& writing) override {
        copied = 0;
        return CopyThroughBuffer(*this, from, to, count, buffer, copied, writing, &toAt);
    }

    Status Truncate(Handle file, std::uint64_t length) override {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
        if (!SetFileInformationByHandle(H(file), FileEndOfFileInfo, &end, sizeof end)) return Last(true);
        return Status();
    }

    Status KeepAttributes(Handle file, const Facts& old) override {
        // The access list comes from the folder, as for any new file there.
        FILE_BASIC_INFO basic{};  // zero times: left as they are
        const DWORD kept = old.attributes & kKeptAttributes;
        basic.FileAttributes = kept ? kept : FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(H(file), FileBasicInfo, &basic, sizeof basic)) return Last(true);
        return Status();
    }

    Status Lock(Handle file, bool exclusive, bool wait) override {
        OVERLAPPED at{};
        at.OffsetHigh = kLockOffsetHigh;
        const DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
        if (!LockFileEx(H(file), flags, 0, 1, 0, &at)) return Last(false);
        return Status();
    }

    // Windows writes back on its own; there is no call that only starts it.
    Status StartWriteBack(Handle, std::uint64_t, std::uint64_t) override { return Status(); }

    Status Flush(Handle file) override {
        if (!FlushFileBuffers(H(file))) return Last(true);
        return Status();
    }

    // Flushing a whole volume takes an administrator.
    Status CanFlushVolume(Handle, bool& can) override {
        can = false;
        return Status();
    }

    Status FlushVolume(Handle) override { return Failure(ERROR_NOT_SUPPORTED, true); }

    Status Close(Handle file) override {
        if (!CloseHandle(H(file))) return Last(true);
        return Status();
    }

private:
    // A folder in folder, with as much access as this user has: write access
    // lets it be flushed.
    static Status OpenSubfolder(HANDLE folder, const std::wstring& name, HANDLE& opened) {
        Status s;
        for (ACCESS_MASK access : {ACCESS_MASK{GENERIC_READ | GENERIC_WRITE}, ACCESS_MASK{GENERIC_READ},
                                   ACCESS_MASK{FILE_TRAVERSE}}) {
            s = OpenRelative(folder, name, {access, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE}, false, opened);
            if (s.fault() != Fault::AccessDenied) break;
        }
        return s;
    }

    // Whether another program has name open without letting it be removed.
    static bool HeldByAnother(Handle folder, const std::wstring& name) {
        HANDLE h = nullptr;
        const Status s = OpenRelative(H(folder), name, {DELETE, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE}, true, h);
        if (s.ok()) CloseHandle(h);
        return s.fault() == Fault::InUse;
    }

    HiddenNames names_{NameSeed()};
};

}  // namespace
}  // namespace win32

System& NativeSystem() {
    static win32::Win32System system;
    return system;
}

}  // namespace engine
