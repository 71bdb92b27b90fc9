// libFuzzer target: the tray clock's files. An input is /etc/time.conf and
// /system/clock.stand, joined by fuzzsupport::SECTION (a missing section is
// a missing file); the first byte of the offset file also picks the clock's
// settings. Properties: the offset stays the previous one or a value of at
// most a day, the offset scan of the same text agrees, and the clock's two
// lines end inside their fields.
#include <cstdint>
#include <cstring>
#include <string>

#include "host/host.h"
#include "taskbar/taskbar.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const FILES[] = {"/etc/time.conf", "/system/clock.stand"};
constexpr std::size_t FILE_COUNT = sizeof FILES / sizeof FILES[0];
// Never an offset the scan can give: tells "kept" from "read".
constexpr taskbar::u64 PREVIOUS = 5000;
// What the offset reading takes of the file at most.
constexpr std::size_t READ_BYTES = 1023;

testsupport::TempRoot* g_root;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    g_root = fuzzsupport::run_root({"/etc", "/system"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fuzzsupport::sections(data, size, FILE_COUNT);
    for (std::size_t i = 0; i < FILE_COUNT; ++i) {
        if (i < parts.size())
            g_root->put(FILES[i], std::string(parts[i]));
        else
            g_root->remove(FILES[i]);
    }
    const taskbar::u64 scanned = taskbar::tz_scan(parts[0].data(), parts[0].size(), PREVIOUS);
    FUZZ_CHECK(scanned == PREVIOUS || scanned <= taskbar::TZ_OFFSET_MAX);

    taskbar::reset();
    const std::uint8_t pick = size > 0 ? data[0] : 0;
    taskbar::TaskbarConfig& c = taskbar::config();
    c.clock_weekday = pick & 1;
    c.clock_date = pick >> 1 & 1;
    c.clock_seconds = pick >> 2 & 1;
    c.clock_12h = pick >> 3 & 1;
    c.clock_year4 = pick >> 4 & 1;
    c.clock_lines = pick >> 5 & 1 ? 2 : 1;
    taskbar::tz_read();
    const taskbar::u64 offset = taskbar::tray_status().tz_offset;
    FUZZ_CHECK(offset <= taskbar::TZ_OFFSET_MAX);
    // A file the read takes whole reads as the scan does (from 0).
    if (parts[0].size() < READ_BYTES && scanned != PREVIOUS) FUZZ_CHECK(offset == scanned);
    taskbar::clock_text();
    FUZZ_CHECK(strnlen(taskbar::field_text(taskbar::FIELD_CLOCK), taskbar::FIELD_BYTES) < taskbar::FIELD_BYTES);
    FUZZ_CHECK(strnlen(taskbar::clock_line2(), taskbar::FIELD_BYTES) < taskbar::FIELD_BYTES);
    return 0;
}
