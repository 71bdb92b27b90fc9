// libFuzzer target: the tray popup's /etc/tray.items reader. An input is
// the file. Properties: the listed items are the distinct owners of 1 to 22
// bytes (other than "mic" and "system") in file order, as many as the model holds, as a
// reading of the same bytes here finds them; the gallery and the
// microphone follow their exact lines; every item has the default menu and
// a tip within its room, well-formed when the file is; and a second
// reading of the same file changes nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "taskbar/popups/traymodel.h"
#include "taskbar/popups/traypop_internal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

testsupport::TempRoot* g_root;
// The model's slots less the three system items.
constexpr std::size_t FILE_ITEMS = traymodel::SLOTS - 3;
constexpr std::size_t OWNER_LIMIT = 23, TIP_LIMIT = 62, DEFAULT_MENU = 3;

struct Expected {
    std::vector<std::string> owners;
    bool gallery = false, mic = false;
};

// The file's lines as the reader takes them; an owner is kept as the text
// before its first NUL byte, as the model stores it, and "system" is taken.
Expected expected(std::string_view file) {
    Expected e;
    file = file.substr(0, traypop::FILE_READ_MAX);
    while (!file.empty()) {
        const std::size_t nl = file.find('\n');
        const std::string_view line = file.substr(0, nl);
        file = nl == std::string_view::npos ? std::string_view() : file.substr(nl + 1);
        const std::size_t bar = line.find('|');
        if (bar == std::string_view::npos) {
            e.gallery = e.gallery || line == "stats";
            continue;
        }
        const std::string_view owner = line.substr(0, bar);
        if (owner == "mic") {
            e.mic = true;
            continue;
        }
        if (owner.empty() || owner.size() >= OWNER_LIMIT) continue;
        const std::string kept(owner.substr(0, owner.find('\0')));
        bool seen = kept == "system"; // the owner of the system items
        for (const std::string& o : e.owners)
            seen = seen || o == kept;
        if (!seen && e.owners.size() < FILE_ITEMS) e.owners.push_back(kept);
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    g_root = fuzzsupport::run_root({"/etc"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    g_root->put(traypop::ITEMS_PATH, std::string(file));
    traypop::reset();
    traypop::start_model();
    const traypop::State& g = traypop::g;
    const Expected e = expected(file);

    std::vector<std::string> owners;
    for (traymodel::u64 n = 0; traymodel::u64 id = traymodel::area_nth(g.model, traymodel::AREA_LISTED, n);
         ++n) {
        owners.emplace_back(traymodel::item_owner(g.model, id));
        FUZZ_CHECK(traymodel::menu_count(g.model, id) == DEFAULT_MENU);
        const char* tip = traymodel::item_tip(g.model, id);
        const std::size_t tip_n = std::strlen(tip);
        FUZZ_CHECK(tip_n <= TIP_LIMIT);
        if (fuzzsupport::valid_utf8(file.substr(0, traypop::FILE_READ_MAX)))
            FUZZ_CHECK(fuzzsupport::valid_utf8(std::string_view(tip, tip_n)));
    }
    FUZZ_CHECK(owners == e.owners);
    FUZZ_CHECK(g.gallery == e.gallery);
    FUZZ_CHECK(g.mic_from_file == e.mic);
    FUZZ_CHECK(traymodel::area_count(g.model, traymodel::AREA_SYSTEM) == 3);
    FUZZ_CHECK(std::strlen(traypop::mic_text()) < traypop::MIC_LINE_BYTES);

    const traymodel::TrayModel before = *g.model;
    traypop::load_items_file();
    FUZZ_CHECK(std::memcmp(&before, g.model, sizeof before) == 0);
    return 0;
}
