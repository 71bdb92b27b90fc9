// The calls through which the library's painters reach the toolkit's
// canvas bridge. The library never includes the toolkit: the toolkit hands
// its calls in at set-up, and until it does the software painter draws.
#include "wlib/wlib.h"

namespace wlib {
namespace {

// ---- software defaults -----------------------------------------------------

bool soft_panel(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 fill, u32 border_colour, u64 border_width) {
    // A border needs both a width and a colour other than 0, so a border colour of 0x000000 reads
    // as no border and the panel is filled plain.
    if (border_colour != 0 && border_width != 0)
        soft_round_rect_bordered(x, y, w, h, radius, border_width, border_colour, fill);
    else
        soft_round_rect(x, y, w, h, radius, fill);
    // The software painter never refuses a panel, so a caller's other way of drawing is not taken
    // while this default is in place.
    return true;
}

bool soft_panel_square(u64 x, u64 y, u64 w, u64 h, u32 colour) {
    return soft_panel(x, y, w, h, 0, colour, 0, 0);
}

bool soft_stroke(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 colour) {
    soft_round_ring(x, y, w, h, radius, thickness, colour);
    return true;
}

void soft_pixel(u64 x, u64 y, u32 colour) {
    soft_fill_rect(x, y, 1, 1, colour);
}

void soft_bevel(u64 x, u64 y, u64 w, u64 h, u32 light, u32 dark, bool swap) {
    // Below two pixels opposite edges would coincide, and at 0 the subtraction of 1 below would
    // step back before the box.
    if (w < 2 || h < 2) return;
    u32 first = swap ? dark : light, second = swap ? light : dark;
    soft_hline(x, y, w, first);
    soft_vline(x, y, h, first);
    // Drawn after the first pair, these edges take the two shared corners: for a 4 x 3 box at 0,0
    // the pixels (0,2) and (3,0) end in the second colour.
    soft_hline(x, y + h - 1, w, second);
    soft_vline(x + w - 1, y, h, second);
}

void soft_framed(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 frame, u32 fill) {
    soft_round_rect_bordered(x, y, w, h, radius, thickness, frame, fill);
}

bool refuse_image(const void*, u64, u64, u64, u64, u64, u64, u64) {
    return false;
}
bool refuse_icon(u64, u64, u64, u64, u64, u64, i64) {
    return false;
}
void no_switch(bool) {}
// Leaves out untouched, without even a NUL, so a caller must go by the returned count.
u64 mask_nothing(const char*, u64, char*, u64) {
    return 0;
}
// Leaves the width unset; text_width then measures by its own walk over the glyph cache.
bool decline_width(u64, u64, const char*, u64, u64*) {
    return false;
}
bool decline_draw(u64, u64, u64, u64, const char*, u64, u32, u64*) {
    return false;
}
bool decline_rtl(u64, u64, const char*, u64) {
    return false;
}

// Every member is set here, which is what lets painters call through bridge() without a null test.
// The entries must keep the order of Bridge's declaration.
constexpr Bridge SOFTWARE = {
    .fill_panel = soft_panel,
    .fill_panel_square = soft_panel_square,
    .stroke_round_rect = soft_stroke,
    .fill_rect = soft_fill_rect,
    .hline = soft_hline,
    .vline = soft_vline,
    .pixel = soft_pixel,
    .rect_outline = soft_rect_outline,
    .bevel = soft_bevel,
    .fill_round_rect = soft_round_rect,
    .round_outline = soft_round_ring,
    .framed_round_rect = soft_framed,
    .soft_shadow = soft_shadow,
    .draw_image = refuse_image,
    .draw_icon = refuse_icon,
    .set_icon_highlight = no_switch,
    .set_radius_log = no_switch,
    .mask_password = mask_nothing,
    .shaped_width = decline_width,
    .shaped_draw = decline_draw,
    .shaped_rtl = decline_rtl,
};

struct State {
    Bridge calls;
};
// Initialised from a constant, so the table is usable even by code that runs during static
// initialisation.
State g{SOFTWARE};

// Fn is deduced from all three arguments, so a mismatched signature does not compile; two members
// of the same type could still be mixed up unnoticed.
template <typename Fn> void take(Fn& slot, Fn given, Fn fallback) {
    slot = given ? given : fallback;
}

} // namespace

// Copies the pointers, so the caller's table need not outlive the call. A member null in a second
// table returns to the software default, not to the call installed before.
void set_bridge(const Bridge* calls) {
    if (!calls) {
        g.calls = SOFTWARE;
        return;
    }
    // A member added to Bridge needs its own line below, or the toolkit's call for it is never
    // installed.
    Bridge& b = g.calls;
    take(b.fill_panel, calls->fill_panel, SOFTWARE.fill_panel);
    take(b.fill_panel_square, calls->fill_panel_square, SOFTWARE.fill_panel_square);
    take(b.stroke_round_rect, calls->stroke_round_rect, SOFTWARE.stroke_round_rect);
    take(b.fill_rect, calls->fill_rect, SOFTWARE.fill_rect);
    take(b.hline, calls->hline, SOFTWARE.hline);
    take(b.vline, calls->vline, SOFTWARE.vline);
    take(b.pixel, calls->pixel, SOFTWARE.pixel);
    take(b.rect_outline, calls->rect_outline, SOFTWARE.rect_outline);
    take(b.bevel, calls->bevel, SOFTWARE.bevel);
    take(b.fill_round_rect, calls->fill_round_rect, SOFTWARE.fill_round_rect);
    take(b.round_outline, calls->round_outline, SOFTWARE.round_outline);
    take(b.framed_round_rect, calls->framed_round_rect, SOFTWARE.framed_round_rect);
    take(b.soft_shadow, calls->soft_shadow, SOFTWARE.soft_shadow);
    take(b.draw_image, calls->draw_image, SOFTWARE.draw_image);
    take(b.draw_icon, calls->draw_icon, SOFTWARE.draw_icon);
    take(b.set_icon_highlight, calls->set_icon_highlight, SOFTWARE.set_icon_highlight);
    take(b.set_radius_log, calls->set_radius_log, SOFTWARE.set_radius_log);
    take(b.mask_password, calls->mask_password, SOFTWARE.mask_password);
    take(b.shaped_width, calls->shaped_width, SOFTWARE.shaped_width);
    take(b.shaped_draw, calls->shaped_draw, SOFTWARE.shaped_draw);
    take(b.shaped_rtl, calls->shaped_rtl, SOFTWARE.shaped_rtl);
}

// The reference is to the live table, so one that is kept sees later set_bridge calls.
const Bridge& bridge() {
    return g.calls;
}

} // namespace wlib
