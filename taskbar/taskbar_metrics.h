// The bar's sizes, status symbols, trace output, clock and text writers.
// Part of the bar module's public declarations, which taskbar.h gathers.
//
// Element sizes in device pixels from the UI scale and the theme, recomputed
// at every call; status symbols and their colour slots; the trace switch;
// the configuration re-read throttle; the clock; text-buffer writers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/taskbar_types.h"

namespace taskbar {

u64 gap_small(); // inner margin of the bar
u64 gap();       // space between elements
u64 min_thickness();
u64 max_thickness();
u64 default_thickness();
// The side of a square bar element on the bar as it stands now, and on a
// bar of the given thickness and direction.
u64 button_size();
u64 button_size_for(u64 thickness, bool vertical);
u64 font_ascent(); // height of one text line of the fields
u64 start_width();
u64 size16();
u64 size16_b();
u64 size4();
u64 size6(); // also the distance that turns a pin press into a drag
u64 size12();
u64 icon_box(); // a tray symbol's box, 24 x scale
u64 icon_box_inner();
u64 text_width(const char* text); // in the bar's font

// Network states of the tray.
inline constexpr u64 NET_NO_CARRIER = 0, NET_NO_ADDRESS = 1, NET_NO_ROUTE = 2, NET_ONLINE = 3;
// Status symbols (icon-font code points) and their theme colour slots.
std::uint32_t net_glyph(u64 state);
int net_colour(u64 state);
std::uint32_t volume_glyph(bool muted, u64 volume);
int volume_colour(bool muted);
std::uint32_t battery_glyph(bool present, u64 level, bool charging, bool on_power);
int battery_colour(bool present, u64 level, bool charging, bool on_power);
// The icon font has the status symbols.
bool have_glyphs();

// The catalogue's text for key, or fallback when the catalogue lacks it.
const char* tr_or(const char* key, const char* fallback);

// Trace output (written only while tracing is on; each call is one write).
// trace_init decides once, at start-up: on when /etc/uitrace exists or an
// argument after the program's path is "debug".
void trace_init(const start::StartupArgs* args);
bool trace_on();
void trace(const char* text);
// Outside text (titles, names, tips): control bytes are escaped.
void trace_outside(const char* text, std::size_t n);
void trace_num(i64 n);
void trace_end();

// True when the settings file may be read now: always while the bar is in
// use (idle_turns quiet turns, up to 400), then once per wall-clock second.
bool config_check_due(u64 idle_turns);
u64 now_ticks(); // the monotonic clock in 10-ms ticks

// Text-buffer writers; the caller makes room.
std::size_t str_len(const char* text);
void put2(char* buf, std::size_t pos, u64 v);                     // two digits of v mod 100
std::size_t put_dec(char* buf, std::size_t pos, u64 v);           // digits, NUL; new end
std::size_t append(char* buf, std::size_t pos, const char* text); // text, NUL; new end

} // namespace taskbar
