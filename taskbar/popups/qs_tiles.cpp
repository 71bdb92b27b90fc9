// Quick settings: what every tile and control shows and what it does.
// Every state is read back from its service when the scene is rebuilt, so
// a tile always shows what the system really did, never what was asked.
#include <charconv>
#include <cstring>

#include "abi/calls.h"
#include "abi/services.h"
#include "runtime/kcall.h"
#include "runtime/trace.h"
#include "sys/i18n.h"
#include "sys/kernel.h"
#include "sys/net.h"
#include "sys/theme.h"
#include "taskbar/popups/qs_internal.h"
#include "zel/app/zel.h"
#include "zel/text/text.h"

namespace qs {
namespace {

// Icon-font code points.
constexpr u32 ICON_NET_ON = 0xE000, ICON_NET_OFF = 0xE001, ICON_DARK = 0xE0A0, ICON_POWER = 0xE024,
              ICON_SWITCH = 0xE0A2, ICON_DND = 0xE004;
constexpr u32 ICON_VOL_HIGH = 0xE010, ICON_VOL_LOW = 0xE011, ICON_VOL_ZERO = 0xE012, ICON_VOL_MUTED = 0xE013;
constexpr u32 ICON_BRIGHT_HIGH = 0xE026, ICON_BRIGHT_LOW = 0xE027;
constexpr u32 ICON_BATT_FULL = 0xE020, ICON_BATT_GOOD = 0xE021, ICON_BATT_LOW = 0xE022,
              ICON_BATT_EMPTY = 0xE023, ICON_BATT_CHARGING = 0xE024, ICON_BATT_NONE = 0xE025;

// BRIGHT_HIGH_FROM is the middle of the 20..200 brightness range.
constexpr i64 VOLUME_HALF = 50, BRIGHT_HIGH_FROM = 110;
constexpr i64 BATT_FULL_FROM = 80, BATT_GOOD_FROM = 40, BATT_LOW_FROM = 15;
// Slider units for one volume step; with a volume maximum of 100 it is 10.
constexpr u64 SLIDER_MAX = 1000, VOLUME_STEP = SLIDER_MAX / u64(kabi::audio::VOLUME_MAX);
constexpr i64 BRIGHT_MIN = kabi::brightness::MIN, BRIGHT_SPAN = kabi::brightness::MAX - kabi::brightness::MIN;
// Returned by a tile's action when there was nothing it could ask a service for; it is traced as
// rc.
constexpr i64 CANNOT_ACT = -1;

// The index is the tile's place in the panel. The types are not consecutive, so a place must be
// turned into a type here and not by adding to it.
constexpr u64 PLACE_TYPES[TILE_PLACES] = {TILE_NET, TILE_DARK, TILE_POWER, TILE_SWITCH, TILE_DND};

// Makes a failed reading look like a plain 0, which the tiles show as off or absent.
i64 zero_on_error(i64 r) {
    return kcall::is_error(r) ? 0 : r;
}

const char* label_key(u64 type) {
    switch (type) {
    case TILE_NET:
        return "qs.net";
    case TILE_DARK:
        return "qs.dark";
    case TILE_POWER:
        return "qs.power";
    case TILE_SWITCH:
        return "qs.tile";
    case TILE_DND:
        return "qs.dnd";
    default:
        return "";
    }
}

// Appends text to a line buffer of cap bytes, cut as every text is.
std::size_t append(char* buf, std::size_t pos, std::size_t cap, const char* text) {
    // pos must be at most cap - 1: the room left is an unsigned subtraction and would wrap round
    // to a huge number otherwise.
    return pos + text::cut_joined(text, std::strlen(text), cap - 1 - pos, buf + pos);
}

void trace_pair(const char* key, i64 v) {
    trace(key);
    trace_num(v);
}

// The panel's scene is read again after an action that changes a tile.
void rebuild_and_show() {
    // The relayout request is for the selected window, so the panel is selected around it. The
    // dump comes after the frames have run, so that it reads the new positions.
    select_window();
    zel::request_relayout();
    select_bar();
    run_frames();
    dump_layout();
}

// Turning the network off first keeps address, netmask and gateway in g, and turning it on
// configures them again. With no address kept, there is nothing to restore and the tile cannot
// act.
i64 network_action() {
    if (tile_state(TILE_NET)) {
        g.net_address = u64(net::ipv4_address());
        g.net_netmask = u64(net::ipv4_netmask());
        g.net_gateway = u64(net::ipv4_gateway());
        return net::ipv4_clear();
    }
    if (g.net_address == 0) return CANNOT_ACT;
    return net::ipv4_configure(g.net_address, g.net_netmask, g.net_gateway);
}

i64 dark_action() {
    const u64 mode = theme::dark_active() ? theme::MODE_LIGHT : theme::MODE_DARK;
    // On screen first; the bar saves it after the paint that shows it.
    theme::set_scheme(mode);
    theme::keep_mode(mode);
    return 0;
}

// Steps to the next profile and from the highest back to PROFILE_SAVE. A profile that cannot be
// read counts as 0, so the step then goes to 1.
i64 power_action() {
    if (!power_available()) return CANNOT_ACT;
    i64 next = power_query(kabi::power::PROFILE) + 1;
    if (next > kabi::power::PROFILE_MAXIMUM || next < 0) next = kabi::power::PROFILE_SAVE;
    return sys::sys_power_set_profile(u64(next));
}

// The key must be in the tile range, as on_click() checks. The state traced is read after the
// action, and the panel is rebuilt whether or not the action succeeded.
void tile_clicked(u64 key) {
    const u64 type = tile_type_at(key - KEY_TILE0);
    const i64 rc = tile_action(type);
    if (tracing())
        ::trace::Line("qs: tile n=")
            .num(i64(type))
            .put(" to=")
            .num(tile_state(type) ? 1 : 0)
            .put(" rc=")
            .num(rc)
            .emit();
    rebuild_and_show();
}

// Values belong to the selected window's controls, so the panel is selected just for the read. The
// cap keeps the levels worked out from it in range.
u64 slider_value(u32 key) {
    select_window();
    const u64 v = zel::value_of(key);
    select_bar();
    return v > SLIDER_MAX ? SLIDER_MAX : v;
}

// A refused change leaves its slider where the service really is.
void slider_back(u32 key, u64 value) {
    select_window();
    zel::set_value(key, value);
    select_bar();
}

void brightness_changed() {
    // Maps 0..1000 onto the brightness range, rounding down: 500 gives 500 * 180 / 1000 + 20 =
    // 110.
    const i64 level = i64(slider_value(KEY_BRIGHT) * u64(BRIGHT_SPAN) / SLIDER_MAX) + BRIGHT_MIN;
    const i64 rc = sys::sys_display_set_brightness(u64(level));
    if (kcall::is_error(rc)) slider_back(KEY_BRIGHT, brightness_slider_value());
    trace_pair("qs: hell auf =", level);
    trace_pair(" rc=", rc);
    trace_end();
    dump_layout();
}

void volume_changed() {
    if (!audio_present()) return;
    const i64 v = i64(slider_value(KEY_VOLUME) / VOLUME_STEP);
    const i64 rc = sys::sys_audio_set_volume(u64(v));
    // Moving the slider to anything above 0 also ends the mute; moving it to 0 leaves the mute as
    // it is.
    if (v > 0 && muted()) sys::sys_audio_set_mute(0);
    if (kcall::is_error(rc)) slider_back(KEY_VOLUME, volume_slider_value());
    trace_pair("qs: vol=", v);
    trace_pair(" rc=", rc);
    trace_end();
    dump_layout();
}

void mute_clicked() {
    if (!audio_present()) return;
    // The opposite of what the service reports now, not of a flag kept here, so a mute changed
    // elsewhere is followed.
    const u64 next = muted() ? 0 : 1;
    const i64 rc = sys::sys_audio_set_mute(next);
    trace_pair("qs: mute=", i64(next));
    trace_pair(" rc=", rc);
    trace_end();
    select_window();
    // A repaint is enough, as the symbol is asked for while painting and no size or text changes.
    zel::request_repaint();
    select_bar();
    run_frames();
    dump_layout();
}

} // namespace

// ---- readings ----

i64 power_query(u64 op) {
    return zero_on_error(sys::sys_power_query(op));
}

i64 display_query(u64 op) {
    return zero_on_error(kcall::call(kabi::SYS_DISPLAY_BRIGHTNESS, op));
}

i64 tiling_query(u64 op) {
    return zero_on_error(kcall::call(kabi::SYS_TILE_SWITCH_QUERY, op));
}

bool power_available() {
    return power_query(kabi::power::PROFILES) != 0;
}

// A failed reading is 0 and so comes out as the minimum. The result is never below BRIGHT_MIN,
// which the unsigned conversion in brightness_slider_value() relies on.
i64 brightness() {
    const i64 b = display_query(kabi::brightness::GET);
    return b < BRIGHT_MIN ? BRIGHT_MIN : b > kabi::brightness::MAX ? kabi::brightness::MAX : b;
}

bool audio_present() {
    return sys::sys_audio_present() == 1;
}

i64 volume() {
    if (!audio_present()) return 0;
    const i64 v = zero_on_error(sys::sys_audio_volume());
    return v > kabi::audio::VOLUME_MAX ? kabi::audio::VOLUME_MAX : v < 0 ? 0 : v;
}

// Only an answer of exactly 1 counts as muted; an error reads as not muted.
bool muted() {
    return sys::sys_audio_muted() == 1;
}

u64 brightness_slider_value() {
    // The way back from brightness_changed(): 110 gives 90 * 1000 / 180 = 500.
    return u64(brightness() - BRIGHT_MIN) * SLIDER_MAX / u64(BRIGHT_SPAN);
}

u64 volume_slider_value() {
    return u64(volume()) * VOLUME_STEP;
}

// ---- tiles ----

bool dnd_active() {
    return g.dnd;
}

// A place out of range gives 0, which is no tile type, so the switches on the type take their
// default branch.
u64 tile_type_at(u64 place) {
    return place < TILE_PLACES ? PLACE_TYPES[place] : 0;
}

bool tile_state(u64 type) {
    switch (type) {
    case TILE_NET:
        return zero_on_error(net::ipv4_address()) != 0;
    case TILE_DARK:
        return theme::dark_active();
    case TILE_POWER:
        // Any profile other than 0 shows the tile as on; without power profiles it is off.
        return power_available() && power_query(kabi::power::PROFILE) != 0;
    case TILE_SWITCH:
        return tiling_query(kabi::tile::QUERY) != 0;
    case TILE_DND:
        return g.dnd;
    default:
        return false;
    }
}

const char* tile_label(u64 type) {
    return i18n::tr(label_key(type));
}

u32 tile_icon(u64 type) {
    switch (type) {
    case TILE_NET:
        return tile_state(TILE_NET) ? ICON_NET_ON : ICON_NET_OFF;
    case TILE_DARK:
        return ICON_DARK;
    case TILE_POWER:
        return ICON_POWER;
    case TILE_SWITCH:
        return ICON_SWITCH;
    case TILE_DND:
        return ICON_DND;
    default:
        return 0;
    }
}

// The type is ignored: the text is the power profile's, and tile_text() asks for it for that tile
// alone. A profile that is neither save nor balanced is shown as the maximum.
const char* tile_state_text(u64) {
    if (!power_available()) return i18n::tr("qs.na");
    const i64 p = power_query(kabi::power::PROFILE);
    return i18n::tr(p == kabi::power::PROFILE_SAVE       ? "qs.prof.save"
                    : p == kabi::power::PROFILE_BALANCED ? "qs.prof.mid"
                                                         : "qs.prof.max");
}

// The power tile's text is its label, ": " and the profile, built in g.power_text; the pointer's
// content changes with the next call for that tile. The pieces are appended in order, each cut to
// what room is left.
const char* tile_text(u64 type) {
    if (type != TILE_POWER) return tile_label(type);
    std::size_t n = append(g.power_text, 0, TEXT_BYTES, tile_label(type));
    n = append(g.power_text, n, TEXT_BYTES, ": ");
    append(g.power_text, n, TEXT_BYTES, tile_state_text(type));
    return g.power_text;
}

i64 tile_action(u64 type) {
    switch (type) {
    case TILE_NET:
        return network_action();
    case TILE_DARK:
        return dark_action();
    case TILE_POWER:
        return power_action();
    case TILE_SWITCH:
        return sys::sys_tile_switch_toggle();
    case TILE_DND:
        // This state lives in the module alone and not in a service, so it cannot fail.
        g.dnd = !g.dnd;
        trace_pair("qs: dnd = ", g.dnd ? 1 : 0);
        trace_end();
        return 0;
    default:
        return CANNOT_ACT;
    }
}

// ---- status icons ----

u32 volume_icon() {
    // Without an audio device the muted symbol is shown, whatever the volume.
    if (!audio_present() || muted()) return ICON_VOL_MUTED;
    const i64 v = volume();
    return v == 0 ? ICON_VOL_ZERO : v < VOLUME_HALF ? ICON_VOL_LOW : ICON_VOL_HIGH;
}

u32 brightness_icon() {
    return brightness() < BRIGHT_HIGH_FROM ? ICON_BRIGHT_LOW : ICON_BRIGHT_HIGH;
}

u32 battery_icon() {
    // The order matters: no battery comes before charging, and charging before the level. A level
    // of 79 is good, 15 is low and 14 is empty.
    if (power_query(kabi::power::BATTERY_PRESENT) == 0) return ICON_BATT_NONE;
    if ((power_query(kabi::power::BATTERY_FLAGS) & kabi::power::BATTERY_CHARGING) != 0)
        return ICON_BATT_CHARGING;
    const i64 level = power_query(kabi::power::BATTERY_LEVEL);
    return level >= BATT_FULL_FROM   ? ICON_BATT_FULL
           : level >= BATT_GOOD_FROM ? ICON_BATT_GOOD
           : level >= BATT_LOW_FROM  ? ICON_BATT_LOW
                                     : ICON_BATT_EMPTY;
}

const char* battery_text() {
    if (power_query(kabi::power::BATTERY_PRESENT) == 0)
        append(g.battery_text, 0, TEXT_BYTES, i18n::tr("qs.nobattery"));
    else {
        // to_chars writes no terminator, so the text is not a string until the append after it.
        // The number always fits, as 64 bits need at most 20 characters.
        char* end = std::to_chars(g.battery_text, g.battery_text + TEXT_BYTES - 1,
                                  power_query(kabi::power::BATTERY_LEVEL))
                        .ptr;
        append(g.battery_text, std::size_t(end - g.battery_text), TEXT_BYTES, " %");
    }
    return g.battery_text;
}

// ---- activation ----

void spawn_app(const char* path) {
    // The pid is traced but not tested, so the panel closes even when the program did not start.
    // Both programs share this trace text.
    const i64 pid = sys::sys_spawn(path, nullptr, 0);
    trace("qs: settings pid");
    trace_pair("=", pid);
    trace_end();
    close("outside");
}

void on_click(u64 key) {
    // Tile keys are 10 to 14, tested as a range before the switch. Keys without a case, such as
    // the media row's, do nothing when clicked.
    if (key >= KEY_TILE0 && key < KEY_TILE0 + TILE_PLACES) return tile_clicked(key);
    switch (key) {
    case KEY_BRIGHT:
        return brightness_changed();
    case KEY_MUTE:
        return mute_clicked();
    case KEY_VOLUME:
        return volume_changed();
    case KEY_TASKMGR:
        return spawn_app("/bin/taskmgr");
    case KEY_SETTINGS:
        return spawn_app("/bin/settings");
    default:
        return;
    }
}

} // namespace qs
