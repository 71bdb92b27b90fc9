// libFuzzer target: the bar's settings file /etc/taskbar.conf. An input is
// the file; its length picks the UI scale (1 to 4). The bar's start-up
// defaults are set, the file is read, saved back as a bar drag and a pin
// drag save (their own keys' lines changed, every other line kept; an
// empty file gains those lines) and read again over the defaults.
// Properties: every setting stays within its range and every pin is a
// checked name; the saved text reads back as the same record (but for
// the two demo settings, which the record compared leaves out).
#include <cstdint>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/screen.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "taskbar/taskbar.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using taskbar::TaskbarConfig;
using taskbar::u64;

constexpr u64 SCALES = 4;

testsupport::TempRoot* g_root;
u64 g_scale = 1;

void check_ranges(const TaskbarConfig& c) {
    FUZZ_CHECK(c.edge <= taskbar::EDGE_RIGHT);
    FUZZ_CHECK(c.height >= taskbar::min_thickness() && c.height <= taskbar::max_thickness());
    FUZZ_CHECK(c.height % g_scale == 0);
    FUZZ_CHECK(c.width >= taskbar::WIDTH_MIN && c.width <= taskbar::WIDTH_MAX);
    const u64 flags[] = {c.autohide,     c.ontop,      c.clock_seconds, c.clock_date,    c.clock_weekday,
                         c.clock_year4,  c.clock_12h,  c.hide_missing,  c.tray_language, c.taskview,
                         c.tray_chevron, c.tray_group, c.tray_demochg,  c.align};
    for (u64 f : flags)
        FUZZ_CHECK(f <= 1);
    FUZZ_CHECK(c.labels <= taskbar::LABELS_ROOM);
    FUZZ_CHECK(c.clock_lines == 1 || c.clock_lines == 2);
    FUZZ_CHECK(c.tray_demo <= taskbar::TRAY_DEMO_MAX);
    FUZZ_CHECK(c.badges <= taskbar::BADGES_MAX);
    FUZZ_CHECK(c.pin_count <= taskbar::MAX_PINS);
    for (u64 i = 0; i < c.pin_count; ++i) {
        std::size_t n = strnlen(c.pins[i], taskbar::PIN_BYTES);
        FUZZ_CHECK(n < taskbar::PIN_BYTES);
        FUZZ_CHECK(taskbar::name_ok(c.pins[i], n));
    }
}

bool same_written(const TaskbarConfig& a, const TaskbarConfig& b) {
    bool same = a.edge == b.edge && a.height == b.height && a.width == b.width && a.autohide == b.autohide &&
                a.ontop == b.ontop && a.align == b.align && a.labels == b.labels &&
                a.clock_seconds == b.clock_seconds && a.clock_date == b.clock_date &&
                a.clock_weekday == b.clock_weekday && a.clock_year4 == b.clock_year4 &&
                a.clock_12h == b.clock_12h && a.clock_lines == b.clock_lines &&
                a.hide_missing == b.hide_missing && a.tray_language == b.tray_language &&
                a.taskview == b.taskview && a.tray_chevron == b.tray_chevron &&
                a.tray_group == b.tray_group && a.badges == b.badges && a.pin_count == b.pin_count;
    for (u64 i = 0; same && i < a.pin_count && i < taskbar::MAX_PINS; ++i)
        same = std::strcmp(a.pins[i], b.pins[i]) == 0;
    return same;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    g_root = fuzzsupport::run_root({"/etc"});
    theme::set_ui_scale_source([] { return g_scale; });
    theme::load(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_scale = 1 + size % SCALES;
    host::screen::set_ui_scale(int(g_scale));
    screen::reset();
    taskbar::reset();
    g_root->put("/etc/taskbar.conf", std::string(reinterpret_cast<const char*>(data), size));

    taskbar::config_defaults();
    bool read = taskbar::config_read();
    FUZZ_CHECK(read == (size > 0));
    const TaskbarConfig first = taskbar::config();
    check_ranges(first);

    if (!taskbar::config_write(nullptr, taskbar::SAVE_EDGE | taskbar::SAVE_PINS))
        return 0; // the machine's own trouble, not the text's
    taskbar::config_defaults();
    FUZZ_CHECK(taskbar::config_read());
    check_ranges(taskbar::config());
    FUZZ_CHECK(same_written(first, taskbar::config()));
    return 0;
}
