// libFuzzer target: the bar's network images. An input is the eight files
// of /etc/netview/ (four states, three marks, the fallback sign), joined by
// fuzzsupport::SECTION (a missing section is a missing file). Properties:
// the counts stay within their sets, every image handed out holds all the
// pixels its header claims within its buffer, and drawing each one (as the
// bar draws them, at the UI scale) stays inside its bytes (ASan).
#include <cstdint>
#include <string>

#include "host/host.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "taskbar/taskbar.h"
#include "tests/fuzz/fuzz_support.h"
#include "wlib/icon.h"

namespace {

const char* const FILES[] = {"state-nocarrier", "state-noip", "state-noroute", "state-online",
                             "mark-filtered",   "mark-faked", "mark-none",     "sys-faking"};
constexpr std::size_t FILE_COUNT = sizeof FILES / sizeof FILES[0];

testsupport::TempRoot* g_root;

void check(taskbar::Image img, std::size_t capacity) {
    if (!img) return;
    FUZZ_CHECK(img.len <= capacity);
    FUZZ_CHECK(icon::symbol_complete(img.bytes, img.len));
    icon::symbol_draw(img.bytes, img.len, 4, 2);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    g_root = fuzzsupport::run_root({"/etc/netview"});
    host::screen::set_size(320, 64);
    if (!screen::init(false)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fuzzsupport::sections(data, size, FILE_COUNT);
    for (std::size_t i = 0; i < FILE_COUNT; ++i) {
        const std::string path = std::string("/etc/netview/") + FILES[i];
        if (i < parts.size())
            g_root->put(path, std::string(parts[i]));
        else
            g_root->remove(path);
    }
    taskbar::reset();
    taskbar::netview_load_all();
    const taskbar::NetviewCounts& c = taskbar::netview_counts();
    FUZZ_CHECK(c.states <= taskbar::NET_STATES && c.marks <= taskbar::NET_MARKS && c.faking <= 1);
    FUZZ_CHECK(c.files <= FILE_COUNT);
    screen::set_strip_origin_row(0);
    screen::set_clip(0, 0, 320, 64);
    for (taskbar::u64 s = 0; s <= taskbar::NET_STATES; ++s)
        check(taskbar::net_state_image(s), taskbar::STATE_IMAGE_BYTES);
    for (taskbar::u64 m = 0; m <= taskbar::NET_MARKS + 1; ++m)
        check(taskbar::mark_image(m), taskbar::MARK_IMAGE_BYTES);
    taskbar::tray_status().fallback_active = 1;
    check(taskbar::fallback_image(), taskbar::MARK_IMAGE_BYTES);
    return 0;
}
