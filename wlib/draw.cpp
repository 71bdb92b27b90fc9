// The bar's drawing interface and the corner radius by role.
#include "wlib/draw.h"

#include "runtime/files.h"
#include "sys/theme.h"
#include "wlib/wlib.h"

namespace wlib {
namespace {

// Sends the bar's shapes and text to the drawing table and the glyph cache, with radii, shadows
// and font sizes taken from the theme. Filled rectangles, panels and pills are first offered to
// the table's panel calls, and the plain calls draw them when those answer false. Panels and pills
// get their radius from role_radius, which also traces it. radius_trace_reset clears the traced
// roles and line count in g before a painting pass, while the gate keeps its answer until
// draw_reset.
enum Gate : u64 { GATE_UNTESTED = 0, GATE_FOUND = 1, GATE_ABSENT = 2 };

struct State {
    u64 traced[RADIUS_ROLES]; // radius type + 1 last traced; 0 = none
    u64 lines;                // radius lines since the last reset
    u64 gate;                 // a Gate
};

State g{};

const char* const ROLE_NAMES[RADIUS_ROLES] = {"knopf",  "feld",    "liste",   "karte", "menue",
                                              "reiter", "kachel",  "bahn",    "griff", "tafel",
                                              "haken",  "auswahl", "tabelle", "leiste"};

u64 min2(u64 a, u64 b) {
    return a < b ? a : b;
}

// Size roles of the theme's text sizes; what the theme does not know reads
// as the body size.
int text_role(u64 size_class) {
    return size_class <= u64(theme::TEXT_LARGER) ? int(size_class) : int(theme::TEXT_BODY);
}

u64 font_px(u64 size_class) {
    return theme::font_px(text_role(size_class));
}

} // namespace

// ---- radius by role ----------------------------------------------------------

u64 radius_of_type(u64 type) {
    switch (type) {
    case RADIUS_PANEL:
        return theme::metric(theme::M_RADIUS_PANEL);
    case RADIUS_BUTTON:
        return theme::metric(theme::M_RADIUS_BUTTON);
    case RADIUS_INPUT:
        return theme::metric(theme::M_RADIUS_INPUT);
    case RADIUS_PILL:
        return PILL_RADIUS;
    default:
        return 0;
    }
}

// Returns the theme's radius unheld, so a caller must limit it to its shape where that matters;
// only the traced number is cut to fit.
u64 role_radius(u64 role, u64 type, u64 w, u64 h) {
    u64 r = radius_of_type(type);
    radius_trace(role, type, r, w, h);
    return r;
}

void radius_trace(u64 role, u64 type, u64 radius, u64 w, u64 h) {
    // The role test also protects the index into traced below.
    if (!radius_trace_on() || role >= RADIUS_ROLES || g.lines >= RADIUS_TRACE_LINES) return;
    // The + 1 keeps a type of 0 apart from an untraced role. Only the last type per role is kept,
    // so a role that alternates between two types writes at each change until the line limit.
    if (g.traced[role] == type + 1) return;
    g.traced[role] = type + 1;
    ++g.lines;
    // A pill of radius 0xFFFF in a 40 by 12 box is written as r=6.
    TraceLong()
        .text("radius rolle=")
        .num(type)
        .text(" r=")
        .num(min2(radius, min2(w, h) / 2))
        .text(" typ=")
        .text(role_type_name(role))
        .emit();
}

bool radius_trace_on() {
    // While the library traces, the gate is left untested; the file is looked for at the first
    // call without tracing.
    if (tracing()) return true;
    // The answer is kept because this runs for every radius asked for, and a file lookup each time
    // would slow down painting.
    if (g.gate == GATE_UNTESTED) {
        g.gate = files::exists(UITRACE_FILE) ? GATE_FOUND : GATE_ABSENT;
        if (g.gate == GATE_FOUND) bridge().set_radius_log(true);
    }
    return g.gate == GATE_FOUND;
}

void radius_trace_reset() {
    for (u64& t : g.traced)
        t = 0;
    g.lines = 0;
    bridge().set_radius_log(radius_trace_on());
}

const char* role_type_name(u64 role) {
    // Roles past the end fall back to ROLE_BAR, which keeps the index inside the table.
    return ROLE_NAMES[role < RADIUS_ROLES ? role : ROLE_BAR];
}

// ---- drawing -------------------------------------------------------------------

void fill_rect(u64 x, u64 y, u64 w, u64 h, u32 colour) {
    if (!bridge().fill_panel_square(x, y, w, h, colour)) bridge().fill_rect(x, y, w, h, colour);
}

void draw_panel(u64 x, u64 y, u64 w, u64 h, u64 radius_type, u64 shadow_level, u32 fill, u32 border_colour) {
    const Bridge& b = bridge();
    u64 r = role_radius(ROLE_PANEL, radius_type, w, h);
    if (shadow_level != 0) {
        // Levels above 3 use the strongest shadow, level 3.
        int level = shadow_level < 3 ? int(shadow_level) : 3;
        u64 s = theme::shadow_strength(level), n = theme::shadow_radius(level);
        // The shadow goes first so that the panel then covers its inner part.
        if (s != 0 && n != 0) b.soft_shadow(x, y, w, h, r, s, n, u32(theme::colour(theme::SHADOW)));
    }
    u64 border = theme::metric(theme::M_BORDER);
    if (b.fill_panel(x, y, w, h, r, fill, border_colour, border)) return;
    // The plain calls need the border decided here, since colour 0 stands for none and must not be
    // drawn as a black frame.
    if (border_colour != 0)
        b.framed_round_rect(x, y, w, h, r, border, border_colour, fill);
    else
        b.fill_round_rect(x, y, w, h, r, fill);
}

void fill_bevel(u64 x, u64 y, u64 w, u64 h, u32 fill, u32 light, u32 dark, bool sunken) {
    // The fill comes before the bevel, or it would paint over the edges.
    bridge().fill_rect(x, y, w, h, fill);
    bridge().bevel(x, y, w, h, light, dark, sunken);
}

void hline(u64 x, u64 y, u64 length, u32 colour) {
    bridge().hline(x, y, length, colour);
}

void draw_pill(u64 x, u64 y, u64 w, u64 h, u32 colour) {
    u64 r = role_radius(ROLE_TRACK, RADIUS_INPUT, w, h);
    // Holds the radius to half the height: radius 8 in a height of 13 becomes 6. It comes after
    // role_radius, which is given the full box for its trace.
    if (2 * r > h) r = h / 2;
    if (!bridge().fill_panel(x, y, w, h, r, colour, 0, 0)) bridge().fill_round_rect(x, y, w, h, r, colour);
}

void draw_pixel(u64 x, u64 y, u32 colour) {
    bridge().pixel(x, y, colour);
}

u64 draw_text_sized(u64 x, u64 baseline, const char* text, u64 length, u32 colour, u64 size_class) {
    // Drawing, width and ascent all resolve the size class through font_px, so measured text
    // matches drawn text even for an unknown class.
    return text_draw(FONT_UI, font_px(size_class), x, baseline, text, length, colour);
}

u64 text_width_sized(const char* text, u64 length, u64 size_class) {
    return text_width(FONT_UI, font_px(size_class), text, length);
}

u64 text_ascent_sized(u64 size_class) {
    return text_ascent(FONT_UI, font_px(size_class));
}

void draw_reset() {
    // The gate goes back to untested too, so the trace file is looked for again.
    g = State{};
}

} // namespace wlib
