// TEMP until merged: stand-ins for taskbar_temp.h (see there).
#include "taskbar/taskbar_temp.h"

#include <cstring>

namespace taskbar {
namespace {

struct TempState {
    TrayField field[TRAY_FIELDS];
    bool two_lines;
    char line2[FIELD_BYTES];
};
TempState t{};

} // namespace

TrayField* tray_field(std::size_t i) {
    return i < TRAY_FIELDS ? &t.field[i] : nullptr;
}
char* field_text(std::size_t i) {
    return i < TRAY_FIELDS ? t.field[i].text : nullptr;
}
// Null unless i is below 7 and k below 2.
char* field_line(std::size_t i, std::size_t k) {
    return i < TRAY_FIELDS && k < FIELD_LINES ? t.field[i].line[k] : nullptr;
}
bool clock_two_lines() {
    return t.two_lines;
}
const char* clock_line2() {
    return t.line2;
}
void temp_set_clock_two_lines(bool on, const char* line2) {
    t.two_lines = on;
    // Copies at most 31 bytes, zero-filling after a shorter text; the 32nd byte stays 0 from the
    // zeroed state and ends a cut one.
    std::strncpy(t.line2, line2, FIELD_BYTES - 1);
}
void temp_reset() {
    // Overwrites the state in place: pointers handed out earlier stay valid but see zeroes.
    t = TempState{};
}

} // namespace taskbar
