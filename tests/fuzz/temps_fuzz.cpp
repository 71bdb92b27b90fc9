// libFuzzer target: the names a replace finds beside the file it replaces,
// which it sweeps of its writers' leftovers. An input is up to 32 names,
// joined by fuzzsupport::SECTION (a name is cut at a slash or a NUL, and
// an empty one is none), each made a regular file of /etc holding its own
// name; "@" in a name stands for ".a.conf.saving-" and "%" for a mark of
// 32 letters from 'a' to 'p', and a name that begins with "=" (dropped
// from it) gets a second name outside /etc. /etc/a.conf is then replaced.
// Properties: the replace succeeds and a reader then reads the new text; a
// name of the temporaries' form, .a.conf.saving-<digits>-<mark> (at most
// 20 digits, a mark of exactly 32 letters from 'a' to 'p'), with no other
// name, is gone, since no writer holds it; every other name is left with
// what it held.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "host/host.h"
#include "runtime/files.h"
#include "runtime/lx.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t NAMES = 32;
// Longer names only make the folder slower to list.
constexpr std::size_t NAME_MAX_BYTES = 200;

testsupport::TempRoot* g_root;

std::map<std::string, std::string> files_in(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream f(e.path(), std::ios::binary);
        out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    g_root = fuzzsupport::run_root({"/etc"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzzsupport::sections(data, size, NAMES);
    const std::string etc = g_root->dir() + "/etc", keep = g_root->dir() + "/keep";
    std::error_code ec;
    fs::remove_all(etc, ec);
    fs::remove_all(keep, ec);
    fs::create_directories(etc, ec);
    fs::create_directories(keep, ec);
    g_root->put("/etc/a.conf", "old\n");
    static const std::regex temporary("\\.a\\.conf\\.saving-[0-9]{1,20}-[a-p]{32}");
    std::map<std::string, std::string> kept{{"a.conf", ""}};
    for (const auto& part : parts) {
        std::string name(part.substr(0, NAME_MAX_BYTES));
        name = name.substr(0, name.find_first_of(std::string("/\0", 2)));
        const bool two_names = !name.empty() && name[0] == '=';
        if (two_names) name.erase(0, 1);
        for (std::size_t at; (at = name.find('@')) != std::string::npos;)
            name.replace(at, 1, ".a.conf.saving-");
        for (std::size_t at; (at = name.find('%')) != std::string::npos;)
            name.replace(at, 1, "kpajgmbdcoelnfhikpajgmbdcoelnfhi");
        if (name.empty() || name == "." || name == ".." || name == "a.conf" || name.size() > NAME_MAX_BYTES ||
            kept.count(name))
            continue;
        std::ofstream(etc + "/" + name, std::ios::binary) << name;
        if (two_names) fs::create_hard_link(etc + "/" + name, keep + "/" + std::to_string(kept.size()), ec);
        if (two_names || !std::regex_match(name, temporary)) kept[name] = name;
    }
    FUZZ_CHECK(files::replace("/etc/a.conf", "new\n", 4) == 0);
    kept["a.conf"] = "new\n";
    FUZZ_CHECK(files_in(etc) == kept);
    return 0;
}
