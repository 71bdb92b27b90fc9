#include "host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/scenario.h"

namespace host::files {
namespace {

constexpr std::size_t PATH_CAP = 4096;
constexpr std::string_view LINE_BREAK = "\\n";

// The system follows at most this many links in one path; past them it
// takes the path for a loop.
constexpr int LINK_HOPS = 8;

// The names of a path, in order ("" and "." dropped).
std::deque<std::string> names_of(std::string_view path) {
    std::deque<std::string> out;
    while (!path.empty()) {
        const std::size_t cut = std::min(path.find('/'), path.size());
        const std::string_view name = path.substr(0, cut);
        if (!name.empty() && name != ".") out.emplace_back(name);
        path.remove_prefix(std::min(cut + 1, path.size()));
    }
    return out;
}

// The real path under the root of a path's names.
std::string real_of(const std::string& root, const std::vector<std::string>& names) {
    std::string r = root;
    for (const std::string& n : names)
        r += "/" + n;
    return r.empty() ? std::string("/") : r;
}

// Walks a system path name by name under the root (the real root path, ""
// for the machine's own), its links followed the way the system follows
// them: a relative target from the link's folder, an absolute one a path
// of the system, itself walked so (the root holds the file it leads to),
// unless only the machine holds it. done gets the names of the file
// reached; hops counts the links followed, across the walks of absolute
// targets. False when the path leads out of the root, runs in a loop or
// meets a missing folder. A last name that is a link is followed only with
// follow_last.
bool walk(const std::string& root, const std::string& path, bool follow_last, int& hops,
          std::vector<std::string>& done) {
    done.clear();
    std::deque<std::string> rest = names_of(path);
    while (!rest.empty()) {
        std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == "..") {
            if (done.empty()) return false; // above the root lies the machine
            done.pop_back();
            continue;
        }
        done.push_back(name);
        const std::string real = real_of(root, done);
        struct ::stat st {};
        if (::lstat(real.c_str(), &st) != 0) {
            if (errno == ENOENT && rest.empty()) break; // the file to make
            return false;
        }
        if (!S_ISLNK(st.st_mode) || (rest.empty() && !follow_last)) continue;
        if (++hops > LINK_HOPS) return false;
        std::string target(PATH_CAP, '\0');
        const ssize_t n = ::readlink(real.c_str(), target.data(), target.size() - 1);
        if (n <= 0) return false;
        target.resize(std::size_t(n));
        done.pop_back();
        if (target[0] == '/') {
            std::vector<std::string> inside;
            const bool walked = walk(root, target, true, hops, inside);
            if (hops > LINK_HOPS) return false;
            struct ::stat in {
            }, machine{};
            const bool held = walked && ::lstat(real_of(root, inside).c_str(), &in) == 0;
            if (!held && ::lstat(target.c_str(), &machine) == 0) return false; // a file of the machine
            if (!walked) return false;
            done = std::move(inside);
            continue;
        }
        std::deque<std::string> next = names_of(target);
        rest.insert(rest.begin(), next.begin(), next.end());
    }
    return true;
}

// The real path under the root of the file a system path leads to (walk).
// False when the path is not one of the system, leads out of the root
// (another program's write never lands outside it), runs in a loop, meets
// a missing folder or does not fit.
bool real_path(const std::string& path, std::string* out, bool follow_last = true) {
    if (!path_ok(path)) return false;
    char buf[PATH_CAP];
    if (!host::system_path("/", buf, sizeof buf)) return false;
    const std::string root = std::string(buf) == "/" ? "" : buf;
    std::vector<std::string> done;
    int hops = 0;
    if (!walk(root, path, follow_last, hops, done)) return false;
    *out = real_of(root, done);
    return out->size() < PATH_CAP;
}

std::string text_of(const scenario::Words& w) {
    std::string s;
    for (std::size_t i = 2; i < w.size(); ++i) {
        if (i > 2) s += ' ';
        s += w[i];
    }
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, LINE_BREAK.size(), LINE_BREAK) == 0) {
            out += '\n';
            i += LINE_BREAK.size() - 1;
        } else {
            out += s[i];
        }
    }
    return out + '\n';
}

bool check_path(const scenario::Words& w, std::string* err) {
    if (w.size() < 2 || !path_ok(w[1])) {
        *err = "expected: " + w[0] + " /PATH under the root (no empty, . or .. parts)";
        return false;
    }
    return true;
}

bool act_write(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (!check_path(w, err)) return false;
    std::string path = w[1], text = text_of(w);
    *out = [path, text] {
        if (!write(path, text)) host::message("write-file %s failed", path.c_str());
    };
    return true;
}

// Another program holding a lock: a child process of the stand-in, so that
// it holds on in real time while the program under test waits in a call.
struct Holder {
    pid_t pid;
    int control; // the child lets go when a delay comes through it, or it closes
};
// The longest delay of an unlock, in ms.
constexpr long UNLOCK_AFTER_MAX_MS = 60000;
std::map<std::string, Holder> holders;

// Takes the lock on the real path in a child that holds it until told.
bool hold(const std::string& real) {
    int ready[2], control[2];
    if (::pipe(ready) != 0) return false;
    if (::pipe(control) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(control[1]);
        const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        long ms = 0;
        if (::read(control[0], &ms, sizeof ms) == sizeof ms && ms > 0) {
            const timespec pause{ms / 1000, (ms % 1000) * 1000000};
            ::nanosleep(&pause, nullptr);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(control[0]);
    char ok = 0;
    const bool held = pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    if (!held) {
        ::close(control[1]);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        return false;
    }
    holders[real] = Holder{pid, control[1]};
    return true;
}

// The holder lets go ms later; it is reaped at the reset.
void let_go(const std::string& real, long ms) {
    auto it = holders.find(real);
    if (it == holders.end()) return;
    (void)!::write(it->second.control, &ms, sizeof ms);
    ::close(it->second.control);
    it->second.control = -1;
}

bool act_lock(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (!scenario::expect_words(w, 2, err) || !check_path(w, err)) return false;
    std::string path = w[1];
    *out = [path] {
        std::string real;
        if (!real_path(path, &real) || holders.count(real) || !hold(real))
            host::message("lock %s failed", path.c_str());
    };
    return true;
}

bool act_unlock(const scenario::Words& w, scenario::Action* out, std::string* err) {
    long ms = 0;
    const std::string AFTER = "after=";
    bool ok = (w.size() == 2 || w.size() == 3) && check_path(w, err);
    if (ok && w.size() == 3) {
        std::int64_t ns = 0;
        ok = w[2].rfind(AFTER, 0) == 0 && scenario::parse_time_ns(w[2].substr(AFTER.size()), &ns) &&
             ns >= 0 && ns / 1000000 <= UNLOCK_AFTER_MAX_MS;
        ms = long(ns / 1000000);
    }
    if (!ok) {
        *err = "expected: unlock /PATH [after=TIME] (at most 60s)";
        return false;
    }
    std::string path = w[1];
    *out = [path, ms] {
        std::string real;
        if (real_path(path, &real)) let_go(real, ms);
    };
    return true;
}

bool act_delete(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (!scenario::expect_words(w, 2, err) || !check_path(w, err)) return false;
    std::string path = w[1];
    *out = [path] { remove(path); };
    return true;
}

} // namespace

bool path_ok(const std::string& path) {
    if (path.size() < 2 || path[0] != '/' || path.size() >= PATH_CAP) return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string_view part(path.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return path.find('\0') == std::string::npos;
}

bool write(const std::string& path, const std::string& bytes) {
    std::string real;
    if (!real_path(path, &real)) return false;
    std::string tmp = real + "." + std::to_string(getpid()) + ".new";
    FILE* f = std::fopen(tmp.c_str(), "wbx"); // never an existing file
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), real.c_str()) == 0) return true;
    std::remove(tmp.c_str());
    return false;
}

bool remove(const std::string& path) {
    std::string real;
    return real_path(path, &real, false) && std::remove(real.c_str()) == 0;
}

void reset() {
    for (auto& [real, h] : holders) {
        if (h.control >= 0) ::close(h.control); // a holder not told lets go now
        ::waitpid(h.pid, nullptr, 0);
    }
    holders.clear();
}

bool install() {
    // As set-up lines the files are in place before the program starts.
    return scenario::add_action("write-file", act_write) && scenario::add_action("delete-file", act_delete) &&
           scenario::add_action("lock", act_lock) && scenario::add_action("unlock", act_unlock) &&
           scenario::add_staged_setup("write-file", act_write) &&
           scenario::add_staged_setup("delete-file", act_delete);
}

} // namespace host::files
