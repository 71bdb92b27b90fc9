// TEMP until merged: the settings record and the metrics' text writers
// that the settings and metrics files (being written beside this one)
// declare in taskbar.h, with their signatures. Delete this file and its
// includes when those land.
#pragma once
#include "taskbar/taskbar.h"

namespace taskbar {

// TEMP until merged
struct TaskbarConfig {
    u64 clock_seconds = 0, clock_date = 0, clock_weekday = 0, clock_year4 = 0, clock_12h = 0;
    u64 clock_lines = 1;
    u64 hide_missing = 1;
    u64 tray_language = 0;
    u64 tray_demo = 0;
    u64 tray_demochg = 0;
};
// TEMP until merged
TaskbarConfig& config();
const char* tr_or(const char* key, const char* fallback);
bool have_glyphs();
std::size_t str_len(const char* text);
void put2(char* buf, std::size_t pos, u64 v);
std::size_t put_dec(char* buf, std::size_t pos, u64 v);
std::size_t append(char* buf, std::size_t pos, const char* text);

} // namespace taskbar
