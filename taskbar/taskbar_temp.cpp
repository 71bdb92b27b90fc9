// TEMP until merged: stand-ins for taskbar_temp.h (see there).
#include "taskbar/taskbar_temp.h"

#include <cstring>

#include "sys/theme.h"
#include "sys/screen.h"
#include "wlib/wlib.h"

namespace taskbar {
namespace {

struct TempState {
    TrayField field[TRAY_FIELDS];
    bool two_lines;
    char line2[FIELD_BYTES];
};
TempState t{};

constexpr std::size_t NAME_MAX_BYTES = 23;

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

} // namespace

bool name_ok(const char* name, std::size_t n) {
    if (!name || n == 0 || n > NAME_MAX_BYTES || name[0] == '.') return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!name_char(name[i])) return false;
        if (name[i] == '.' && i + 1 < n && name[i + 1] == '.') return false;
    }
    return true;
}

u64 size12() {
    return 12 * u64(screen::ui_scale());
}

u64 text_width(const char* text) {
    return wlib::text_width(0, theme::font_px(theme::TEXT_BODY), text, std::strlen(text));
}

TrayField* tray_field(std::size_t i) {
    return i < TRAY_FIELDS ? &t.field[i] : nullptr;
}
char* field_text(std::size_t i) {
    return i < TRAY_FIELDS ? t.field[i].text : nullptr;
}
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
    std::strncpy(t.line2, line2, FIELD_BYTES - 1);
}
void temp_reset() {
    t = TempState{};
}

} // namespace taskbar
