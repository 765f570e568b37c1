#include "system/posix/path_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <vector>

#include "system/foreign_names.h"
#include "system/posix/calls.h"
#include "system/posix/errno_fault.h"
#include "system/posix/stat_facts.h"

namespace engine::posix {
namespace {

constexpr int kMostHops = 40;

// A folder opened to work in; one that may be written but not listed still
// takes names through O_PATH.
int OpenDir(int dir, const char* name, bool noFollow) {
    const int follow = noFollow ? O_NOFOLLOW : 0;
    int fd = OpenAt(dir, name, O_RDONLY | O_DIRECTORY | follow, 0);
    if (fd < 0 && errno == EACCES) fd = OpenAt(dir, name, O_PATH | O_DIRECTORY | follow, 0);
    return fd;
}

// The components of path, in order, at the front of todo.
void Queue(const std::string& path, std::deque<std::string>& todo) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at && path.compare(at, slash - at, ".") != 0) parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    todo.insert(todo.begin(), parts.begin(), parts.end());
}

// Takes one step from dir to name: next is the folder opened there, or -1
// when a link stood at name and its target is now at the front of todo.
Status Step(int& dir, const std::string& name, std::deque<std::string>& todo, int& hops, int& next) {
    next = -1;
    if (name == "..") {
        next = OpenDir(dir, "..", false);
        return next < 0 ? Failure(errno, false) : Status();
    }
    struct stat here {}, st {};
    if (Os().Fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Failure(errno, false);
    if (S_ISLNK(st.st_mode)) {
        if (++hops > kMostHops) return Failure(ELOOP, false);
        if (Os().Fstat(dir, &here) != 0) return Failure(errno, false);
        if (ForeignInShared(FactsOf(here), FactsOf(st), static_cast<std::uint32_t>(geteuid())))
            return Failure(EACCES, false);
        std::string link(PATH_MAX, '\0');
        const ssize_t n = Os().Readlinkat(dir, name.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return Failure(n < 0 ? errno : ENAMETOOLONG, false);
        link.resize(static_cast<std::size_t>(n));
        if (link.front() == '/') {
            const int root = OpenDir(AT_FDCWD, "/", false);
            if (root < 0) return Failure(errno, false);
            Os().Close(dir);
            dir = root;
        }
        Queue(link, todo);
        return Status();
    }
    if (!S_ISDIR(st.st_mode)) return Failure(ENOTDIR, false);
    // Never through a link made since the look: whatever folder stands at
    // the name now is one the walk may enter.
    next = OpenDir(dir, name.c_str(), true);
    return next < 0 ? Failure(errno, false) : Status();
}

}  // namespace

Status WalkToFolder(int from, const std::string& path, int& folder) {
    const std::string start = path.empty() ? "." : path;
    int dir = OpenDir(from, start.front() == '/' ? "/" : ".", false);
    if (dir < 0) return Failure(errno, false);
    std::deque<std::string> todo;
    Queue(start, todo);
    int hops = 0;
    while (!todo.empty()) {
        const std::string name = std::move(todo.front());
        todo.pop_front();
        int next = -1;
        Status s = Step(dir, name, todo, hops, next);
        if (!s.ok()) {
            Os().Close(dir);
            // The folder itself is what is missing.
            if (s.fault() == Fault::FileNotFound) return Status(Fault::FolderNotFound, {}, s.error());
            return s;
        }
        if (next >= 0) {
            Os().Close(dir);
            dir = next;
        }
    }
    folder = dir;
    return Status();
}

}  // namespace engine::posix
