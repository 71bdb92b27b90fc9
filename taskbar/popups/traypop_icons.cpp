// The tray popup's icons (see traypop.h): vector shapes on the toolkit
// canvas, every length a fixed share of the icon's side s, so that they
// look alike at every UI scale. Lines are rows of square stamps, two per
// pixel of length; bars and bodies are rounded rectangles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sys/screen.h"
#include "sys/theme.h"
#include "taskbar/popups/traypop_internal.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"
#include "zel/draw/painter.h"
#include "zel/scene/uictx.h"
#include "zel/text/text.h"

namespace traypop {

namespace {

// Colour slots of the theme.
constexpr int SLOT_WINDOW_TEXT = 1, SLOT_ACCENT = 15, SLOT_MENU_BG = 17;
// Low enough to tell an unlit bar from a lit one in the same colour, while its place still shows.
constexpr u32 FAINT = 70; // alpha of unlit signal bars and the badge's fill
constexpr double STROKE_SHARE = 11.0, STROKE_MIN = 1.5;
constexpr double STAMPS_PER_PIXEL = 2.0, STAMP_MIN = 1.0;
constexpr double SLASH_WIDTH = 1.1, NET_GAP_WIDTH = 2.6;
constexpr double BADGE_OUTLINE = 1.0, BADGE_RADIUS = 0.22;
constexpr u32 BYTE = 0xFF, ALPHA_SHIFT = 24, BLUE_SHIFT = 16, GREEN_SHIFT = 8;
// Volumes from this on show two waves.
constexpr u64 LOUD = 40;
// Gallery: the icon side and the gap between icons at scale 1, columns.
constexpr u64 GALLERY_ICON = 32, GALLERY_GAP = 8, GALLERY_COLUMNS = 6, GALLERY_ROWS = 3;
// The network states and signal strengths the gallery shows (0 up).
constexpr u64 GALLERY_NET_STATES = 4, GALLERY_STRENGTHS = 5;
constexpr u64 SIGNAL_BARS = 4;
constexpr i64 BADGE_FONT = 0; // the UI face

// Null when there is no UI context. The helpers below ask anew at each call and then draw nothing,
// so callers need no check of their own.
painter::Painter* canvas_painter() {
    uictx::UiContext* ctx = app::ui_context();
    return ctx ? uictx::painter(ctx) : nullptr;
}

// Theme colour as 0xRRGGBB without alpha; it has to pass through rgba before it reaches the
// canvas.
u32 slot(int s) {
    return u32(theme::colour(s));
}

void fill_round_rect(u32 colour, double x, double y, double w, double h, double radius) {
    if (painter::Painter* p = canvas_painter()) painter::fill_round_rect(p, colour, x, y, w, h, radius);
}

void stroke_round_rect(u32 colour, double x, double y, double w, double h, double radius, double width) {
    if (painter::Painter* p = canvas_painter())
        painter::stroke_round_rect(p, colour, x, y, w, h, radius, width);
}

// An icon's frame: a point (a, b) is (x + a s, y + b s).
struct Frame {
    // Origin and side in pixels. Points given to the methods are shares of s, so (0.5, 0.5) in a
    // frame at (10, 10) with side 30 is the pixel (25, 25).
    double x, y, s;
    double px(double a) const { return x + a * s; }
    double py(double b) const { return y + b * s; }
    // End points are shares of the side, but the width is in pixels, as stroke_width returns it.
    void line(u32 rgb, double a0, double b0, double a1, double b1, double width) const {
        dotted_line(rgb, px(a0), py(b0), px(a1), py(b1), width);
    }
    // A path through n points.
    void path(u32 rgb, const double (*pts)[2], std::size_t n, double width) const {
        // n points give n - 1 lines, and fewer than two points draw nothing. Neighbouring lines
        // both stamp their common point, which closes the corner.
        for (std::size_t i = 1; i < n; ++i)
            line(rgb, pts[i - 1][0], pts[i - 1][1], pts[i][0], pts[i][1], width);
    }
    // Position and size are shares, the radius is in pixels; callers that want it to grow with the
    // icon multiply it by s themselves.
    void fill(u32 rgb, double a, double b, double w, double h, double radius) const {
        fill_round_rect(rgba(rgb, OPAQUE), px(a), py(b), w * s, h * s, radius);
    }
};

} // namespace

// Swaps red and blue and puts alpha on top, so that the bytes from high to low are alpha, blue,
// green, red. 0xE5484D with alpha 255 becomes 0xFF4D48E5. Bits of either argument beyond their
// range are masked off.
u32 rgba(u32 rgb, u32 alpha) {
    return (alpha & BYTE) << ALPHA_SHIFT | (rgb & BYTE) << BLUE_SHIFT | (rgb & (BYTE << GREEN_SHIFT)) |
           (rgb >> BLUE_SHIFT & BYTE);
}

double stroke_width(double s) {
    // A side of 44 gives 4 pixels. Below a side of 16.5 the minimum takes over, so small icons
    // keep visible lines.
    return std::max(s / STROKE_SHARE, STROKE_MIN);
}

// Steps along the longer axis, so that steep and flat lines are equally dense. From (0, 0) to (10,
// 4) n is 20, which makes 21 stamps, 0.5 apart in x and 0.2 in y. The returned count is the same
// when there is no painter.
u64 dotted_line(u32 rgb, double x0, double y0, double x1, double y1, double width) {
    const double dx = x1 - x0, dy = y1 - y0;
    // At least one step, so that a line of no length still leaves a mark and the division by n
    // below is defined.
    const u64 n = std::max<u64>(u64(STAMPS_PER_PIXEL * std::max(std::fabs(dx), std::fabs(dy))), 1);
    const double w = std::max(width, STAMP_MIN);
    painter::Painter* p = canvas_painter();
    for (u64 i = 0; i <= n; ++i) {
        const double t = double(i) / double(n);
        // Stamps are centred on the line and stick out by half the width at both ends. They
        // overlap heavily, which does not show because they are opaque; with a lower alpha the
        // overlaps would build up.
        if (p) painter::fill_rect(p, rgba(rgb, OPAQUE), x0 + dx * t - w / 2, y0 + dy * t - w / 2, w, w);
    }
    return n + 1;
}

void draw_slash(u32 rgb, double x, double y, double s) {
    const Frame f{x, y, s};
    f.line(rgb, 0.14, 0.14, 0.86, 0.86, SLASH_WIDTH * stroke_width(s));
}

// A round badge in the lower right corner with an exclamation mark. With s = 100 the circle is 46
// wide and starts at (54, 54). The mark's bar and dot are both centred on half of d, so changing a
// width means shifting its left edge by half as much.
void draw_badge_dot(u32 circle, u32 mark, double x, double y, double s) {
    const double d = 0.46 * s, bx = x + s - d, by = y + s - d;
    fill_round_rect(rgba(circle, OPAQUE), bx, by, d, d, d / 2);
    fill_round_rect(rgba(mark, OPAQUE), bx + 0.43 * d, by + 0.2 * d, 0.14 * d, 0.38 * d, 0.07 * d);
    fill_round_rect(rgba(mark, OPAQUE), bx + 0.42 * d, by + 0.68 * d, 0.16 * d, 0.16 * d, 0.08 * d);
}

// A screen with three bars inside, a stand and a foot, then the state's sign on top. States 1 and
// 2 look alike, and from 3 on the plain icon remains.
void draw_net_icon(double x, double y, double s, u64 state, u32 fg, u32 mark, u32 background) {
    const Frame f{x, y, s};
    const double t = stroke_width(s);
    const u32 c = rgba(fg, OPAQUE);
    stroke_round_rect(c, f.px(0.12), f.py(0.2), 0.76 * s, 0.5 * s, 0.1 * s, t);
    // This radius is half a pixel at every size, unlike the outline's, which grows with s.
    const double bar_h = 0.2 * s, bar_top = f.py(0.34), bar_r = 0.5;
    fill_round_rect(c, f.px(0.26), bar_top, t, bar_h, bar_r);
    // The middle bar is centred on 0.5 by half its width, and the right one ends at 0.74 as the
    // left one starts at 0.26, so the group stays symmetric at any stroke width.
    fill_round_rect(c, f.px(0.5) - t / 2, bar_top, t, bar_h, bar_r);
    fill_round_rect(c, f.px(0.74) - t, bar_top, t, bar_h, bar_r);
    fill_round_rect(c, f.px(0.5) - t / 2, f.py(0.7), t, 0.18 * s, bar_r);
    fill_round_rect(c, f.px(0.32), f.py(0.86), 0.36 * s, t, bar_r);
    if (state == 0) {
        // A gap in the background colour sets the slash off the screen's lines.
        dotted_line(background, f.px(0.14), f.py(0.14) + t, f.px(0.86), f.py(0.86) + t, NET_GAP_WIDTH * t);
        draw_slash(mark, x, y, s);
    } else if (state == 1 || state == 2) {
        // The mark colour fills the circle and the background colour draws the sign in it, so the
        // sign looks cut out.
        draw_badge_dot(mark, background, x, y, s);
    }
}

// Four bars on a common base line at 0.9 of the side, with heights of 0.22, 0.41, 0.60 and 0.79.
// Bar i is lit when strength is above i: strength 2 lights the first two, and 4 or more lights the
// full set. Strength 0 leaves them faint and adds the slash.
void draw_signal_icon(double x, double y, double s, u64 strength, u32 fg, u32 mark) {
    const Frame f{x, y, s};
    for (u64 i = 0; i < SIGNAL_BARS; ++i) {
        const double h = (0.22 + 0.19 * double(i)) * s;
        fill_round_rect(rgba(fg, strength > i ? OPAQUE : FAINT), f.px(0.1 + 0.2 * double(i)), f.py(0.9) - h,
                        0.15 * s, h, 0.05 * s);
    }
    if (strength == 0) draw_slash(mark, x, y, s);
}

// A small box, a cone that widens to the right, then either the mute cross or up to two waves. The
// cross takes the waves' place, so level has no effect while muted.
void draw_speaker_icon(double x, double y, double s, u64 level, bool muted, u32 fg) {
    const Frame f{x, y, s};
    const double t = stroke_width(s);
    f.fill(fg, 0.1, 0.38, 0.16, 0.24, 0.03 * s);
    constexpr int SLICES = 7;
    // The cone is made of upright slices, growing from 0.24, the box's height, to 0.64. They are
    // 0.06 wide but only 0.05 apart; the overlap keeps gaps from showing between them.
    for (int i = 0; i < SLICES; ++i) {
        const double h = 0.24 + 0.4 * double(i) / (SLICES - 1);
        f.fill(fg, 0.24 + 0.05 * i, 0.5 - h / 2, 0.06, h, 0);
    }
    if (muted) {
        f.line(fg, 0.68, 0.38, 0.9, 0.62, t);
        f.line(fg, 0.9, 0.38, 0.68, 0.62, t);
        return;
    }
    if (level >= 1) {
        const double near[][2] = {{0.7, 0.4}, {0.75, 0.5}, {0.7, 0.6}};
        f.path(fg, near, 3, t);
    }
    if (level >= 2) {
        const double far[][2] = {{0.78, 0.3}, {0.86, 0.5}, {0.78, 0.7}};
        f.path(fg, far, 3, t);
    }
}

// A capsule in an open holder on a stand. The capsule's radius of 0.12 is half its width of 0.24,
// which makes its ends round. The holder's lowest point (0.5, 0.7) is where the stem begins, so
// the two must move together.
void draw_mic_icon(double x, double y, double s, bool muted, u32 fg, u32 mark) {
    const Frame f{x, y, s};
    const double t = stroke_width(s);
    f.fill(fg, 0.38, 0.08, 0.24, 0.44, 0.12 * s);
    const double holder[][2] = {{0.26, 0.42}, {0.26, 0.52}, {0.34, 0.64}, {0.5, 0.7},
                                {0.66, 0.64}, {0.74, 0.52}, {0.74, 0.42}};
    f.path(fg, holder, sizeof holder / sizeof holder[0], t);
    f.line(fg, 0.5, 0.7, 0.5, 0.88, t);
    f.line(fg, 0.36, 0.88, 0.64, 0.88, t);
    if (muted) draw_slash(mark, x, y, s);
}

void draw_chevron(double x, double y, double s, bool down, u32 fg) {
    const Frame f{x, y, s};
    // Since y grows downwards, a middle point at 0.34 between ends at 0.6 points up. The other set
    // is its mirror image about 0.5.
    const double up_pts[][2] = {{0.22, 0.6}, {0.5, 0.34}, {0.78, 0.6}};
    const double down_pts[][2] = {{0.22, 0.4}, {0.5, 0.66}, {0.78, 0.4}};
    f.path(fg, down ? down_pts : up_pts, 3, stroke_width(s));
}

// The square is drawn before the letter is looked for, so a null text or one without a usable
// character still gives an empty badge.
void draw_letter_badge(i64 x, i64 y, i64 s, const char* text) {
    const u32 accent = slot(SLOT_ACCENT);
    const double r = BADGE_RADIUS * double(s);
    fill_round_rect(rgba(accent, FAINT), double(x), double(y), double(s), double(s), r);
    stroke_round_rect(rgba(accent, OPAQUE), double(x), double(y), double(s), double(s), r, BADGE_OUTLINE);
    // The letter is the name's first character that shows ink (a whole
    // character, not its first byte), drawn in the width it takes: a
    // right-to-left letter stands at the right of the width it is given.
    char letter[text::INITIAL_BYTES];
    if (!text || text::initial(text, std::strlen(text), letter, sizeof letter) == 0) return;
    // The letter has the UI font's size and not a share of s, so its width has to be checked
    // against the badge below.
    const i64 size = screen::ui_font_px();
    const i64 ascent = i64(wlib::text_ascent(BADGE_FONT, u64(size)));
    const i64 lw = zel::text_width(letter, size, true), left = s / 3;
    // The letter starts a third in when it fits there, is centred when it only fits the whole
    // badge, and otherwise starts at the edge. With s = 30, a width of 12 starts at x + 10 and a
    // width of 24 at x + 3; from 30 on it starts at x and is given just 30.
    const i64 lx = lw <= s - left ? x + left : lw < s ? x + (s - lw) / 2 : x;
    zel::draw_text_rgb(lx, y + (s + ascent) / 2, lw < s ? lw : s, letter, size, true, slot(SLOT_WINDOW_TEXT));
}

// Five steps of icon plus gap and a last icon without a gap: 5 * 40 + 32 = 232 at scale 1, and 464
// at scale 2.
u64 gallery_width(u64 scale) {
    return (GALLERY_COLUMNS - 1) * (GALLERY_ICON + GALLERY_GAP) * scale + GALLERY_ICON * scale;
}

// Three rows counted the same way: 2 * 40 + 32 = 112 at scale 1.
u64 gallery_height(u64 scale) {
    return (GALLERY_ROWS - 1) * (GALLERY_ICON + GALLERY_GAP) * scale + GALLERY_ICON * scale;
}

// Here p is the step from one icon to the next, 40 at scale 1. In the first two rows the column
// number itself is the state or strength drawn. The last column holds the chevrons and the muted
// microphone, so its number has to stay one below GALLERY_COLUMNS for gallery_width to cover it.
void draw_gallery_scaled(double x, double y, u64 scale) {
    const double e = double(GALLERY_ICON * scale), p = double((GALLERY_ICON + GALLERY_GAP) * scale);
    const u32 fg = slot(SLOT_WINDOW_TEXT), bg = slot(SLOT_MENU_BG);
    const double r1 = y, r2 = y + p, r3 = y + 2 * p;
    for (u64 c = 0; c < GALLERY_NET_STATES; ++c)
        draw_net_icon(x + double(c) * p, r1, e, c, fg, MARK_RED, bg);
    for (u64 c = 0; c < GALLERY_STRENGTHS; ++c)
        draw_signal_icon(x + double(c) * p, r2, e, c, fg, MARK_RED);
    // Speaker levels 0, 1 and 2, then level 2 muted.
    const u64 levels[] = {0, 1, 2, 2};
    constexpr u64 MUTED_COLUMN = 3;
    for (u64 c = 0; c <= MUTED_COLUMN; ++c)
        draw_speaker_icon(x + double(c) * p, r3, e, levels[c], c == MUTED_COLUMN, fg);
    constexpr double MIC_COLUMN = 4, LAST_COLUMN = 5;
    draw_mic_icon(x + MIC_COLUMN * p, r3, e, false, fg, MARK_RED);
    draw_chevron(x + LAST_COLUMN * p, r1, e, false, fg);
    draw_chevron(x + LAST_COLUMN * p, r2, e, true, fg);
    draw_mic_icon(x + LAST_COLUMN * p, r3, e, true, fg, MARK_RED);
}

void draw_gallery(double x, double y) {
    draw_gallery_scaled(x, y, scale());
}

// Mute plays no part here; paint_icon hands it to the speaker icon separately.
u64 volume_level() {
    return g.volume == 0 ? 0 : g.volume < LOUD ? 1 : 2;
}

// Turns a node's key into a kind and draws that kind from the live state in g, so an item of the
// sound kind looks the same as the popup's own sound line. A key that matches nothing, or an item
// index past the current count, leaves kind at 0 and draws nothing.
void paint_icon(u64 key, i64 x, i64 y, i64 w, i64 h) {
    // Handled first because the gallery starts at the node's corner and takes its size from the UI
    // scale, not from the node's width and height.
    if (key == ICON_GALLERY) {
        draw_gallery(double(x), double(y));
        return;
    }
    const i64 s = std::min(w, h);
    // Centres the largest square that fits: a node of 40 by 30 gives a side of 30, moved 5 to the
    // right.
    const i64 ix = x + (w - s) / 2, iy = y + (h - s) / 2;
    const double dx = double(ix), dy = double(iy), ds = double(s);
    const u32 fg = slot(SLOT_WINDOW_TEXT);
    u64 kind = 0;
    if (key == ICON_NET)
        kind = traymodel::KIND_NETWORK;
    else if (key == ICON_SPEAKER)
        kind = traymodel::KIND_SOUND;
    else if (key == ICON_MIC)
        kind = traymodel::KIND_MIC;
    else if (key >= ICON_ITEM && key < ICON_ITEM + LISTED_MAX && key - ICON_ITEM < g.listed_count) {
        const u64 id = g.listed[key - ICON_ITEM];
        kind = traymodel::item_kind(g.model, id);
        // Items of another kind have no shape of their own, so the badge shows the initial of
        // their owner.
        if (kind != traymodel::KIND_NETWORK && kind != traymodel::KIND_SOUND && kind != traymodel::KIND_MIC) {
            draw_letter_badge(ix, iy, s, traymodel::item_owner(g.model, id));
            return;
        }
    }
    if (kind == traymodel::KIND_NETWORK)
        draw_net_icon(dx, dy, ds, g.net_state, fg, MARK_RED, slot(SLOT_MENU_BG));
    else if (kind == traymodel::KIND_SOUND)
        draw_speaker_icon(dx, dy, ds, volume_level(), g.muted != 0, fg);
    else if (kind == traymodel::KIND_MIC)
        draw_mic_icon(dx, dy, ds, g.mic_muted != 0, fg, MARK_RED);
}

} // namespace traypop
