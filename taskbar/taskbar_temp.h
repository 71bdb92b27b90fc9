// TEMP until merged: the pieces of the bar module that the tray fields are
// adding right now, declared as they declare them. Delete this file,
// taskbar_temp.cpp and their includes when that branch is merged.
#pragma once
#include "taskbar/taskbar.h"

namespace taskbar {

// TEMP until merged (tray fields).
inline constexpr std::size_t TRAY_FIELDS = 7;
inline constexpr std::size_t FIELD_BYTES = 32;
inline constexpr std::size_t FIELD_LINES = 2;
inline constexpr std::size_t FIELD_NETWORK = 0, FIELD_VOLUME = 1, FIELD_BATTERY = 2, FIELD_CLOCK = 3,
                             FIELD_NOTIFY = 4, FIELD_LANGUAGE = 5, FIELD_REMOTE = 6;
struct TrayField {
    char text[FIELD_BYTES];
    char line[FIELD_LINES][FIELD_BYTES];
    u64 line_count;
    i64 x, y, w, h;
};
TrayField* tray_field(std::size_t i);
char* field_text(std::size_t i);
char* field_line(std::size_t i, std::size_t k);
bool clock_two_lines();
const char* clock_line2();
// Tests only, in place of the clock text's own writer.
void temp_set_clock_two_lines(bool on, const char* line2);
void temp_reset();

} // namespace taskbar
