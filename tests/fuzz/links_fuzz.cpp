// libFuzzer target: the links of the system's files, as every reader and
// writer of a path follows them. An input is the targets of six links,
// joined by fuzzsupport::SECTION (an empty section is no link): /etc/a,
// /etc/b, /etc/c/d, /home/e, /f and /etc/g; "@OUT" in a target stands for
// a real folder out of the root, "@NAME" for its name beside the root.
// /etc/a is followed, read and replaced. Properties: a path reached under
// the root is plain (absolute, no empty, "." or ".." part); a file out of
// the root is never written, nor anything in its folder; a replacement
// that succeeds is what a reader of /etc/a then reads; a failed one
// changes no file anywhere.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/host.h"
#include "runtime/files.h"
#include "runtime/lx.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

const char* const LINKS[] = {"/etc/a", "/etc/b", "/etc/c/d", "/home/e", "/f", "/etc/g"};
constexpr std::size_t LINK_COUNT = sizeof LINKS / sizeof LINKS[0];
// A link text longer than this is cut: the walk's work stays small.
constexpr std::size_t TARGET_MAX = 256;

testsupport::TempRoot* g_root;
std::string g_out; // the folder out of the root

std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string p = it->path().string();
        if (it->is_symlink(ec))
            out[p] = "-> " + fs::read_symlink(it->path(), ec).string();
        else if (it->is_regular_file(ec)) {
            std::ifstream f(p, std::ios::binary);
            out[p] = std::string(std::istreambuf_iterator<char>(f), {});
        } else
            out[p] = "<folder>";
    }
    return out;
}

bool plain(const char* path) {
    if (path[0] != '/') return false;
    if (path[1] == 0) return true;
    for (const char* p = path + 1;;) {
        const char* e = p;
        while (*e && *e != '/')
            ++e;
        const std::size_t n = std::size_t(e - p);
        if (n == 0 || (n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.')) return false;
        if (!*e) return true;
        p = e + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    g_root = fuzzsupport::run_root({"/etc/c", "/home"});
    g_out = g_root->dir() + "-out";
    fs::create_directories(g_out);
    std::ofstream(g_out + "/x") << "outside\n";
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_out, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fuzzsupport::sections(data, size, LINK_COUNT);
    std::error_code ec;
    for (const char* dir : {"/etc", "/home"}) // a fresh tree: a plain file at /home/e's side
        fs::remove_all(g_root->dir() + dir, ec);
    fs::remove(g_root->dir() + "/f", ec);
    fs::create_directories(g_root->dir() + "/etc/c", ec);
    fs::create_directories(g_root->dir() + "/home", ec);
    g_root->put("/home/file", "inside\n");
    for (std::size_t i = 0; i < LINK_COUNT && i < parts.size(); ++i) {
        std::string t(parts[i].substr(0, TARGET_MAX));
        t = t.substr(0, t.find('\0'));
        for (const auto& [mark, with] : {std::pair<std::string, std::string>{"@OUT", g_out},
                                         {"@NAME", fs::path(g_out).filename().string()}})
            for (std::size_t at; (at = t.find(mark)) != std::string::npos;)
                t.replace(at, mark.size(), with);
        if (!t.empty()) fs::create_symlink(t, g_root->dir() + LINKS[i], ec);
    }
    const auto out_before = tree(g_out);
    const auto in_before = tree(g_root->dir());

    char path[1024];
    bool outside = false;
    const long r = lx::follow("/etc/a", path, sizeof path, true, &outside);
    FUZZ_CHECK(r == 0 || lx::is_error(r));
    if (r == 0 && !outside) FUZZ_CHECK(plain(path));

    const long w = files::replace("/etc/a", "new\n", 4);
    FUZZ_CHECK(tree(g_out) == out_before);
    if (outside) FUZZ_CHECK(w == lx::E_XDEV);
    if (w == 0) {
        char back[8] = {};
        FUZZ_CHECK(files::read_all("/etc/a", back, sizeof back) == 4);
        FUZZ_CHECK(std::string(back, 4) == "new\n");
    } else {
        FUZZ_CHECK(tree(g_root->dir()) == in_before);
    }
    return 0;
}
