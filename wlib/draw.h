// The small drawing interface the bar paints itself with, band by band into
// the paint strip: rectangles, panels with an optional shadow and border,
// bevelled fields, lines, pills, single pixels and text in the theme's text
// sizes. Every call takes window coordinates and 0xRRGGBB colours and goes
// through the library's drawing table (the toolkit's canvas bridge once
// installed, else the software painter); text comes from the glyph cache.
//
// Beside it stands the corner radius by role, which every rounded shape of
// the library asks for, with a trace of the radii in use:
//
//     u64 r = wlib::role_radius(wlib::ROLE_BUTTON, wlib::RADIUS_BUTTON, w, h);
//     wlib::draw_panel(x, y, w, h, wlib::RADIUS_PANEL, 1, fill, border);
//     u64 end = wlib::draw_text_sized(x, base, "12:45", 5, ink, theme::TEXT_BODY);
//
// A border colour of 0 means no border (pure black cannot be a border).
#pragma once
#include <cstdint>

#include "wlib/lib.h"

namespace wlib {

using u32 = std::uint32_t;

// Radius types: the theme's panel, button and input radii (already times
// the UI scale) and a pill, whose radius the shape limits to half its
// shorter side. Any other type gives radius 0.
enum RadiusType : u64 { RADIUS_PANEL = 1, RADIUS_BUTTON = 2, RADIUS_INPUT = 3, RADIUS_PILL = 4 };
inline constexpr u64 PILL_RADIUS = 0xFFFF;

// The painting role that asks for a radius; its trace name in the comment.
enum RadiusRole : u64 {
    ROLE_BUTTON = 0,  // knopf
    ROLE_FIELD = 1,   // feld
    ROLE_LIST = 2,    // liste
    ROLE_CARD = 3,    // karte
    ROLE_MENU = 4,    // menue
    ROLE_TAB = 5,     // reiter
    ROLE_TILE = 6,    // kachel
    ROLE_TRACK = 7,   // bahn: track or pill
    ROLE_THUMB = 8,   // griff
    ROLE_PANEL = 9,   // tafel
    ROLE_CHECK = 10,  // haken
    ROLE_CHOICE = 11, // auswahl
    ROLE_TABLE = 12,  // tabelle
    ROLE_BAR = 13,    // leiste, also for any other value
    RADIUS_ROLES = 14
};
// Radius lines traced between two resets at most.
inline constexpr u64 RADIUS_TRACE_LINES = 64;

// ---- radius by role ----------------------------------------------------------

u64 radius_of_type(u64 type);
// radius_of_type, traced; not limited to the box.
u64 role_radius(u64 role, u64 type, u64 w, u64 h);
// Writes "radius rolle=<type> r=<radius held to half the shorter side>
// typ=<role name>" once per role and type between resets, at most 64 lines.
void radius_trace(u64 role, u64 type, u64 radius, u64 w, u64 h);
// True while the library traces, or when /etc/uitrace was found (tested
// once; finding it also switches the drawing table's radius log on).
bool radius_trace_on();
// At the start of every painting pass: the traced roles forgotten, the
// drawing table's radius log switched and emptied.
void radius_trace_reset();
const char* role_type_name(u64 role);

// ---- drawing -------------------------------------------------------------------

void fill_rect(u64 x, u64 y, u64 w, u64 h, u32 colour);
// A panel of a radius type, with the theme's shadow of a level (0 none)
// and a border of the theme's border width when border_colour is not 0.
void draw_panel(u64 x, u64 y, u64 w, u64 h, u64 radius_type, u64 shadow_level, u32 fill, u32 border_colour);
// Top and left light, bottom and right dark; exchanged when sunken.
void fill_bevel(u64 x, u64 y, u64 w, u64 h, u32 fill, u32 light, u32 dark, bool sunken);
void hline(u64 x, u64 y, u64 length, u32 colour);
// The input radius, at most half the height.
void draw_pill(u64 x, u64 y, u64 w, u64 h, u32 colour);
void draw_pixel(u64 x, u64 y, u32 colour);
// Text in font 0 at the theme's size of a text role; the x after the text.
u64 draw_text_sized(u64 x, u64 baseline, const char* text, u64 length, u32 colour, u64 size_class);
u64 text_width_sized(const char* text, u64 length, u64 size_class);
u64 text_ascent_sized(u64 size_class);

// Forgets the trace gate and the traced roles (reset()).
void draw_reset();

} // namespace wlib
