// The tray popup's data: the system items, the /etc/tray.items reader, the
// audio and microphone state, the network and microphone lines, and the
// listed items with the height they need.
//
// The items file: lines of owner|kind|tip, taken in file order. The line
// "stats" switches the icon gallery on; the owner "mic" gives the
// microphone's users and muted state; any other owner of 1 to 22 bytes
// declares an item (kind a number, tip the rest of the line). Nothing else
// is special: no trimming, no comments, '\r' stays part of the text.
#include <algorithm>
#include <cstring>

#include "abi/services.h"
#include "runtime/files.h"
#include "sys/kernel.h"
#include "taskbar/popups/traypop_internal.h"
#include "zel/text/text.h"

namespace traypop {

namespace {

constexpr char FIELD_SEP = '|';
constexpr const char* GALLERY_LINE = "stats";
constexpr const char* MIC_OWNER = "mic";
constexpr const char* SYSTEM_OWNER = "system";
// Owners of this many bytes or more are refused: the model keeps 23 and a
// longer name could not be told from its cut.
constexpr std::size_t OWNER_LIMIT = 23;
// A tip from the file keeps this many bytes at most.
constexpr std::size_t FILE_TIP_MAX = 62;
constexpr u64 DECIMAL = 10;
// The microphone line: room for each translation, and the length below
// which a process name still goes on.
constexpr std::size_t MUTED_TEXT_MAX = 99, USE_TEXT_MAX = 89, NAME_ROOM_BELOW = 90;
constexpr std::size_t PROCESS_NAME_MAX = 16, NAME_HALF = 8;
constexpr u64 BYTE_BITS = 8;
// Logical heights of the popup's parts.
constexpr u64 MENU_ROW = 40, MENU_EXTRA_ROWS = 4, MENU_PAD = 20;
constexpr u64 LIST_TOP = 100, LIST_TOP_MIC = 140, NO_ITEMS = 56, ITEMS_TOP = 28, ITEM_ROW = 40,
              GALLERY_ROW = 130;

bool is_error(std::int64_t r) {
    return r < 0 && r >= -4095;
}

// Copies at most max bytes of text (cut at a character boundary) to
// out + at, within cap; the new end.
std::size_t append(char* out, std::size_t at, std::size_t cap, const char* text, std::size_t max) {
    if (at >= cap) return at;
    return at + std::size_t(text::cut_joined(text, std::strlen(text), std::min(max, cap - 1 - at), out + at));
}

std::size_t append_dec(char* out, std::size_t at, std::size_t cap, u64 v) {
    char digits[24];
    std::size_t n = 0;
    do {
        digits[n++] = char('0' + v % DECIMAL);
        v /= DECIMAL;
    } while (v != 0);
    char text[24];
    for (std::size_t i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = '\0';
    return append(out, at, cap, text, n);
}

// One line of the file, [line, line + n).
void apply_line(const char* line, std::size_t n) {
    const char* bar1 = static_cast<const char*>(std::memchr(line, FIELD_SEP, n));
    if (!bar1) {
        if (n == std::strlen(GALLERY_LINE) && std::memcmp(line, GALLERY_LINE, n) == 0) g.gallery = true;
        return;
    }
    const std::size_t owner_n = std::size_t(bar1 - line);
    const char* kind = bar1 + 1;
    const std::size_t rest = n - owner_n - 1;
    const char* bar2 = static_cast<const char*>(std::memchr(kind, FIELD_SEP, rest));
    const std::size_t kind_n = bar2 ? std::size_t(bar2 - kind) : rest;
    const char* tip = bar2 ? bar2 + 1 : kind + rest;
    const std::size_t tip_n = bar2 ? rest - kind_n - 1 : 0;

    if (owner_n == std::strlen(MIC_OWNER) && std::memcmp(line, MIC_OWNER, owner_n) == 0) {
        g.mic_users = parse_digits(kind, kind_n);
        if (bar2) g.mic_muted = parse_digits(tip, tip_n);
        g.mic_from_file = true;
        return;
    }
    if (owner_n == 0 || owner_n >= OWNER_LIMIT) return;
    std::memcpy(g.owner, line, owner_n);
    g.owner[owner_n] = '\0';
    text::cut_joined(tip, tip_n, FILE_TIP_MAX, g.tip);
    if (traymodel::find_owner(g.model, g.owner) != 0) return;
    const u64 id = traymodel::add_item(g.model, g.owner, parse_digits(kind, kind_n), g.tip, false);
    if (id != 0) traymodel::menu_default(g.model, id);
}

} // namespace

u64 parse_digits(const char* field, std::size_t length) {
    u64 v = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (field[i] >= '0' && field[i] <= '9') v = v * DECIMAL + u64(field[i] - '0');
    return v;
}

void add_system_items() {
    traymodel::add_item(g.model, SYSTEM_OWNER, traymodel::KIND_NETWORK, tr("tray.net"), true);
    traymodel::add_item(g.model, SYSTEM_OWNER, traymodel::KIND_SOUND, tr("tray.sound"), true);
    traymodel::add_item(g.model, SYSTEM_OWNER, traymodel::KIND_MIC, tr("tray.mic.use"), true);
}

void start_model() {
    g.model = traymodel::reset();
    add_system_items();
    load_items_file();
}

void apply_items(std::size_t n) {
    if (n > FILE_READ_MAX) n = FILE_READ_MAX;
    std::size_t at = 0;
    while (at < n) {
        const char* nl = static_cast<const char*>(std::memchr(g.file + at, '\n', n - at));
        const std::size_t end = nl ? std::size_t(nl - g.file) : n;
        apply_line(g.file + at, end - at);
        at = end + 1;
    }
}

void load_items_file() {
    const long got = files::read_all(ITEMS_PATH, g.file, FILE_READ_MAX);
    if (got <= 0) return;
    g.file[got] = '\0';
    apply_items(std::size_t(got));
}

void read_audio() {
    g.audio_present = sys::sys_audio_present() == 1;
    if (g.audio_present) {
        const std::int64_t v = sys::sys_audio_volume();
        g.volume = v < 0 ? 0 : u64(v) > VOLUME_MAX ? VOLUME_MAX : u64(v);
        g.muted = u64(sys::sys_audio_muted());
    }
    g.mic_present = false;
    if (g.mic_from_file) return;
    // The line follows this reading: a microphone gone takes its users,
    // mute and program with it.
    g.mic_users = 0;
    g.mic_muted = 0;
    g.mic_pid = 0;
    if (sys::sys_mic_present() == 1) {
        g.mic_present = true;
        g.mic_users = u64(sys::sys_mic_users());
        g.mic_muted = u64(sys::sys_mic_muted());
        const std::int64_t pid = sys::sys_mic_user_pid();
        g.mic_pid = is_error(pid) ? 0 : u64(pid);
    }
}

bool mic_known() {
    return g.mic_present || g.mic_users != 0 || g.mic_muted != 0;
}

const char* net_text() {
    if (!g.net_present) return tr("tray.nonet");
    switch (g.net_state) {
    case 0:
        return tr("taskbar.tip.nocarrier");
    case 1:
        return tr("taskbar.tip.noip");
    case 2:
        return tr("taskbar.tip.noroute");
    default:
        return tr("taskbar.tip.online");
    }
}

std::size_t process_name(std::size_t position, u64 pid) {
    const std::int64_t low = sys::sys_process_info(std::int64_t(pid), kabi::process::NAME_LOW);
    if (is_error(low)) return position;
    const std::int64_t high = sys::sys_process_info(std::int64_t(pid), kabi::process::NAME_HIGH);
    // A failed second half names no more bytes rather than an error's.
    const u64 high_bits = is_error(high) ? 0 : u64(high);
    char name[PROCESS_NAME_MAX + 1] = {};
    for (std::size_t i = 0; i < NAME_HALF; ++i) {
        name[i] = char(u64(low) >> (BYTE_BITS * i));
        name[NAME_HALF + i] = char(high_bits >> (BYTE_BITS * i));
    }
    if (name[0] == '\0' || position >= NAME_ROOM_BELOW) return position;
    std::size_t at = append(g.mic_line, position, MIC_LINE_BYTES, " (", 2);
    std::memcpy(g.mic_line + at, name, std::strlen(name));
    at += std::strlen(name);
    g.mic_line[at] = '\0';
    return append(g.mic_line, at, MIC_LINE_BYTES, ")", 1);
}

const char* mic_text() {
    char* out = g.mic_line;
    out[0] = '\0';
    if (g.mic_muted != 0) {
        append(out, 0, MIC_LINE_BYTES, tr("tray.mic.muted"), MUTED_TEXT_MAX);
        return out;
    }
    std::size_t at = append(out, 0, MIC_LINE_BYTES, tr("tray.mic.use"), USE_TEXT_MAX);
    at = append(out, at, MIC_LINE_BYTES, " ", 1);
    at = append_dec(out, at, MIC_LINE_BYTES, g.mic_users);
    if (g.mic_users == 1 && g.mic_pid != 0 && !g.mic_from_file) process_name(at, g.mic_pid);
    return out;
}

u64 shown_count() {
    const u64 n = traymodel::area_count(g.model, traymodel::AREA_LISTED);
    return n < LISTED_MAX ? n : LISTED_MAX;
}

void collect_items() {
    g.listed_count = shown_count();
    for (u64 i = 0; i < g.listed_count; ++i)
        g.listed[i] = traymodel::area_nth(g.model, traymodel::AREA_LISTED, i);
}

u64 content_height() {
    if (g.view == VIEW_MENU)
        return MENU_ROW * (traymodel::menu_count(g.model, g.menu_item) + MENU_EXTRA_ROWS) + MENU_PAD;
    u64 h = mic_known() ? LIST_TOP_MIC : LIST_TOP;
    h += g.listed_count == 0 ? NO_ITEMS : ITEMS_TOP + ITEM_ROW * g.listed_count;
    if (g.gallery) h += GALLERY_ROW;
    return h;
}

} // namespace traypop
