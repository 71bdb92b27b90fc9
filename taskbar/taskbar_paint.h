// Painting the bar: the band painter, element painters, legibility
// plates, network images and the hover text. Part of the bar module's
// public declarations, which taskbar.h gathers.
//
// The whole bar is painted into its pixel buffer band by band (at most
// BAND_ROWS rows each, the paint strip's rows), through the window
// library's drawing interface, after every change; nothing is painted
// incrementally. Single elements have painters of their own: buttons by
// state in the rounded or the bevelled style, symbol-font buttons, the
// built-in logo, the running pill, group dots and the count badge. Texts
// on a translucent bar get a legibility plate behind them.
//
//     taskbar::layout();
//     taskbar::paint(true);                    // traced: one line per element
//     u64 at = taskbar::draw_button(x, y, w, h, "Files", true, false, {}, sym);
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/taskbar_tasks.h"
#include "taskbar/taskbar_types.h"

namespace taskbar {

inline constexpr u64 BAND_ROWS = 80;
// Colour slots of the bar (theme::ColourSlot numbers).
inline constexpr int SLOT_TEXT = 1, SLOT_MUTED = 2, SLOT_PANEL = 3, SLOT_FACE = 4, SLOT_HOVER = 5,
                     SLOT_PRESSED = 6, SLOT_BORDER = 7, SLOT_SELECT = 8, SLOT_SELECT_TEXT = 9,
                     SLOT_TRACK = 13, SLOT_ACCENT = 15, SLOT_BAR = 23, SLOT_DANGER = 35, SLOT_ON_ACCENT = 38;
// The built-in logo's sizes, and the whole scales it may be drawn at.
inline constexpr u64 LOGO_SIZES[] = {16, 24, 32, 48, 64};
inline constexpr u64 LOGO_SCALE_MAX = 4;

void paint(bool traced);
void paint_band(u64 y0, u64 rows, bool traced);
u64 band_rows(); // the strip's rows, BAND_ROWS when 0 or above 79
u64 buttons_end();
u64 tray_start();
// The ascent of the bar's font (text role 1), measured once.
u64 bar_ascent();
// "taskbar: text <name> x= base= fg= bg= tw= t=", only with the text trace.
void trace_text(const char* name, u64 x, u64 baseline, u64 fg, u64 bg, const char* text);
void trace_raw(const char* text, std::size_t n);
// The text trace: every drawn text of the bar (start-up, with /etc/uitrace).
void set_text_trace(bool on);
bool text_trace();
// Statistics of the paints (the main loop's statistics line).
u64 paint_count();
u64 copied_pixels();
u64 expected_pixels();
u64 empty_bands();

// Button painters. draw_button answers the label's x << 32 | baseline; its
// label and symbol keep clear of the foot's rows at the button's bottom
// (running_foot: those of the running pill a running app's button gets on
// a side bar).
u64 running_foot();
// The least height of a running button on which a label stands whole:
// its ascent and the font's descent, above the foot and a clear row.
u64 label_least_height();
// An initial (the text is an app's initial, standing for its symbol) is
// drawn whole: smaller than a label when the button is too small for it.
u64 draw_button(u64 x, u64 y, u64 w, u64 h, const char* text, bool focused, bool hidden, Image mark,
                Image symbol, u64 foot = 0, bool initial = false);
void draw_symbol_button(u64 x, u64 y, u64 w, u64 h, std::uint32_t code, u64 size);
// The generic app symbol, a window's frame in the text colour, centred in
// the box: an app button that has neither symbol, label nor initial.
void draw_generic_symbol(u64 x, u64 y, u64 w, u64 h);
bool draw_mark(u64 x, u64 y, u64 w, u64 h, bool traced);
void draw_system_mark(u64 x, u64 y, u64 w, u64 h, bool traced);
// The logo size and whole scale for a box of a side: the largest drawn
// side, the larger image among equal sides.
void logo_choice(u64 side, u64* size, u64* k);
bool rounded_style();
u64 symbol_scale(Image symbol, u64 h);
u64 symbol_width(Image symbol, u64 h);
u64 symbol_height(Image symbol, u64 h);
void draw_running(u64 x, u64 y, u64 w, u64 h, bool active);
void draw_group_dots(u64 count);
void draw_badge(u64 x, u64 y, u64 w, u64 count, bool traced);
u64 group_next(std::size_t button);
u64 app_window_count(const char* app);
// What the last painters left: the label's x and width, the mark's place,
// the symbol's drawn x and width, the pill's x, y and length, the logo's inked
// pixels.
struct ButtonRecords {
    u64 label_x, label_w;
    bool label_cut;             // its text is wider than the room it was given
    u32 label_ink, label_under; // the label's colour and the colour under it
    u64 mark_x, mark_y;
    u64 symbol_x, symbol_w; // where and how wide the symbol was drawn (width 0: none)
    u64 pill_x, pill_y, pill_w;
    u64 logo_ink;
};
const ButtonRecords& button_records();

// Legibility plates and the theme's trace lines. draw_text draws the plate
// when one is due, then the text; the end x.
u64 draw_text(u64 x, u64 baseline, const char* text, u64 len, u32 colour, u64 role, u32 under);
// The same at a size in pixels, its plate ending above the row limit.
inline constexpr u64 NO_ROW_LIMIT = ~u64(0);
u64 draw_text_px(u64 x, u64 baseline, const char* text, u64 len, u32 colour, u64 px, u32 under, u64 limit);
void draw_plate(u64 x, u64 baseline, const char* text, u64 len, u64 role, u32 under);
u32 contrast_colour(u32 rgb);
u64 shift32(u64 channel, bool light);
bool glass_on();
u32 contrast_if_glass(u32 rgb);
bool near_bg(u32 rgb);
u64 plate_count();
void set_tray_text(bool on); // the tray-text flag, raised around a tray line
void trace_shape();
void trace_glass();
void trace_plate();
void trace_hex6(u64 rgb);

// Network images of /etc/netview/, read once at start-up, and the hover
// text shown between the task buttons and the tray.
inline constexpr std::size_t NET_STATES = 4, NET_MARKS = 3;
inline constexpr std::size_t STATE_IMAGE_BYTES = 1100, MARK_IMAGE_BYTES = 640;
inline constexpr std::size_t HOVER_BYTES = 224;
inline constexpr u64 NO_FIELD = 255;
struct NetviewCounts {
    u64 states, marks, faking, files, smallest;
};
// Also installs the layout's network images (set_network_images).
void netview_load_all();
std::size_t netview_load(const char* name, std::uint8_t* buffer, std::size_t capacity);
const char* nth_name(const char* list, std::size_t n);
const NetviewCounts& netview_counts();
Image net_state_image(u64 state);
Image mark_image(u64 mark);
// "sys-faking" while the fallback answers in place of the network.
Image fallback_image();
bool hover_tips();
u64 field_at(u64 x, u64 y);
void tip_clear();
void tip_set(const char* text);
std::size_t tip_append(std::size_t pos, const char* text);
void net_tip();
std::size_t put_ipv4(char* text, std::size_t pos, i64 address);
u32 hover_colour();
const char* hover_text();
bool hover_on();
u64 hover_field();

} // namespace taskbar
