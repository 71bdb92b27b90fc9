#include "host/files.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "host/host.h"
#include "host/scenario.h"

namespace host::files {
namespace {

constexpr std::size_t PATH_CAP = 4096;
constexpr std::string_view LINE_BREAK = "\\n";

// The real path under the root, or false.
bool real_path(const std::string& path, std::string* out) {
    if (!path_ok(path)) return false;
    char buf[PATH_CAP];
    if (!host::system_path(path.c_str(), buf, sizeof buf)) return false;
    *out = buf;
    return true;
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
    return real_path(path, &real) && std::remove(real.c_str()) == 0;
}

bool install() {
    // As set-up lines the files are in place before the program starts.
    return scenario::add_action("write-file", act_write) && scenario::add_action("delete-file", act_delete) &&
           scenario::add_staged_setup("write-file", act_write) &&
           scenario::add_staged_setup("delete-file", act_delete);
}

} // namespace host::files
