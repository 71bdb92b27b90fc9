// The bridge: the window library's drawing calls on the toolkit's canvas.
#include "zel/app/bridge.h"

#include <cmath>
#include <cstring>

#include "runtime/rt.h"
#include "runtime/trace.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"
#include "zel/draw/canvas.h"
#include "zel/draw/geom.h"
#include "zel/draw/image.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/draw/xform.h"
#include "zel/scene/element.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"
#include "zel/text/glyph.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"

namespace bridge {

// The records live in the bridge's fixed storage; each must fit its room.
static_assert(sizeof(canvas::Canvas) <= CANVAS_ROOM, "Canvas outgrew its room");
static_assert(sizeof(painter::Painter) <= PAINTER_ROOM, "Painter outgrew its room");
static_assert(sizeof(palette::Palette) <= PALETTE_ROOM, "Palette outgrew its room");
static_assert(sizeof(uictx::UiContext) <= UI_CONTEXT_ROOM, "UiContext outgrew its room");

namespace {

// Sizes both g.reasons and REASON_PLACE. fell_back indexes with a Reason and checks no bound, so a
// new reason needs a larger count here and its own place in REASON_PLACE.
constexpr u64 REASONS = 4;
constexpr u64 PATH_VECTOR = 0, PATH_RASTER = 1;
// Places of the reason counts in fallback_reasons.
constexpr u64 REASON_PLACE[REASONS] = {1000000, 10000, 100, 1};
constexpr u64 FULL_PERCENT = 100;
constexpr u64 ALPHA_MAX = 255;
// Palette roles 0..16 and the theme slot each is taken from.
constexpr int ROLE_SLOT[17] = {
    theme::WINDOW_BG,      theme::PANEL_BG,    theme::MENU_BG,    theme::BUTTON_FACE,   theme::BUTTON_HOVER,
    theme::BUTTON_PRESSED, theme::INPUT_BG,    theme::INPUT_BG,   theme::BORDER,        theme::BORDER,
    theme::WINDOW_TEXT,    theme::TEXT_MUTED,  theme::TEXT_MUTED, theme::TITLEBAR_TEXT, theme::ACCENT,
    theme::SELECT_BG,      theme::SELECT_TEXT,
};
// Element kinds of the widget faces 0..12.
constexpr u32 FACE_KIND[] = {
    element::button,   element::label,        element::check_box,    element::text_field, element::slider,
    element::toggle,   element::titled_panel, element::separator,    element::tab,        element::card,
    element::dropdown, element::scroll_bar,   element::progress_bar,
};
// Widget face states.
enum FaceState : u64 { FACE_HOVER = 1, FACE_PRESSED = 2, FACE_DISABLED = 3, FACE_FOCUSED = 4 };
// Index of element::button in FACE_KIND. draw_icon compares the library's face number with it, so
// the button has to stay the table's first entry.
constexpr u64 FACE_BUTTON = 0;

// All state of the bridge, zeroed at start, so ready and app_made begin false. The window context
// and the app context share the one palette: a load_palette or a borrowed role shows in both.
struct State {
    bool ready;
    bool size_warned;
    bool radius_log;
    // One row per path, PATH_VECTOR and PATH_RASTER. The first radius_count[path] entries of a row
    // are distinct radii already traced; what lies behind them is stale and is not read.
    u64 radii[2][RADIUS_LOG_SIZE];
    u64 radius_count[2];
    // Both are raised by fill_panel, stroke_round_rect and draw_icon; fill_rect, fill_round_rect,
    // round_outline and soft_shadow leave them alone. A box that ends above the band counts as a
    // vector draw in the first two, though nothing is painted.
    u64 vector_draws, fallback_draws;
    u64 reasons[REASONS];
    bool app_made;
    // Largest width and largest height the app painter has been made or grown for, each tracked by
    // itself and without the extra columns and rows passed to the painter.
    u64 app_w, app_h;
    bool icon_highlight;
    canvas::Canvas window_canvas;
    painter::Painter window_painter;
    palette::Palette palette;
    uictx::UiContext window_ui;
    canvas::Canvas app_canvas;
    painter::Painter app_painter;
    uictx::UiContext app_ui;
};
State g{};

// The one place that raises these counters, so fallback_draws stays the sum of the four reasons.
void fell_back(Reason why) {
    ++g.fallback_draws;
    ++g.reasons[why];
}

// Started, and the window canvas and painter cover the strip.
bool usable() {
    // The order matters: follow_window_pixels fails until g.ready is set, which ensure_ready does
    // on its first success.
    return ensure_ready() && follow_window_pixels();
}

// Screen row that the strip's row 0 shows; subtracting it turns a screen row into a strip row.
i64 origin() {
    return screen::strip_origin_row();
}

// The box ends at or above the band's first row.
bool above_band(u64 y, u64 h) {
    // y <= o is tested before the unsigned subtraction, which would wrap otherwise. With the
    // origin at 100, a box at y 80 with height 20 is above the band (20 >= 20), while height 21
    // reaches into it.
    i64 o = origin();
    return o >= 0 && y <= u64(o) && u64(o) - y >= h;
}

// The box starts above the band's first row.
bool starts_above(u64 y) {
    // Also true for a box that lies wholly above the band, so callers that treat that case apart
    // must ask above_band first.
    i64 o = origin();
    return o > 0 && y < u64(o);
}

} // namespace

// ---- start and records ---------------------------------------------------------

void install() {
    // Static storage keeps the table at a valid address after install returns. Designated
    // initialisers tie each call to its slot by name.
    static constexpr wlib::Bridge CALLS = {
        .fill_panel = fill_panel,
        .fill_panel_square = fill_panel_square,
        .stroke_round_rect = stroke_round_rect,
        .fill_rect = fill_rect,
        .hline = hline,
        .vline = vline,
        .pixel = pixel,
        .rect_outline = rect_outline,
        .bevel = bevel,
        .fill_round_rect = fill_round_rect,
        .round_outline = round_outline,
        .framed_round_rect = framed_round_rect,
        .soft_shadow = soft_shadow,
        .draw_image = draw_image,
        .draw_icon = draw_icon,
        .set_icon_highlight = set_icon_highlight,
        .set_radius_log = set_radius_log,
        .mask_password = mask_password,
        .shaped_width = shaped_width,
        .shaped_draw = shaped_draw,
        .shaped_rtl = shaped_rtl,
    };
    wlib::set_bridge(&CALLS);
}

bool records_fit(u64 canvas_size, u64 painter_size, u64 palette_size, u64 ui_context_size) {
    if (canvas_size <= CANVAS_ROOM && painter_size <= PAINTER_ROOM && palette_size <= PALETTE_ROOM &&
        ui_context_size <= UI_CONTEXT_ROOM)
        return true;
    // Drawing calls retry ensure_ready until it succeeds, so without this flag a mismatch would
    // write the line again on each attempt.
    if (!g.size_warned) {
        g.size_warned = true;
        trace::put_text("zelb: wlibc fallback, zEl struct grew: cv/pz=");
        trace::put_unum(canvas_size);
        trace::put_text(" ");
        trace::put_unum(painter_size);
        trace::put_text(" ");
        trace::put_unum(palette_size);
        trace::put_text(" ");
        trace::put_unum(ui_context_size);
        trace::put_text("\n");
    }
    return false;
}

// Starts the window side on first use. A failure leaves g.ready false, and the next call begins
// again from cleared records, so a strip that appears later is still picked up.
bool ensure_ready() {
    if (g.ready) return true;
    u32* strip = screen::strip_pixels();
    i64 stride = screen::strip_stride(), rows = screen::strip_rows();
    if (!strip || stride <= 0 || rows <= 0) return false;
    if (!records_fit(sizeof(canvas::Canvas), sizeof(painter::Painter), sizeof(palette::Palette),
                     sizeof(uictx::UiContext)))
        return false;
    canvas::clear_record(&g.window_canvas);
    bind_canvas(&g.window_canvas, strip, u64(stride), u64(rows));
    painter::clear_record(&g.window_painter);
    // follow_window_pixels compares max_h with the same sum of rows and slack. Both places have to
    // use the same allowance, or the painter would be grown without need or too late.
    if (!painter::init(&g.window_painter, &g.window_canvas, u64(stride), u64(rows) + PAINTER_SLACK_ROWS))
        return false;
    text::set_gamma(0, 0);
    painter::set_font(&g.window_painter, nullptr);
    // This sets the mode's defaults; load_palette then lays the theme's colours and metrics over
    // them, so it has to come second.
    palette::init(&g.palette, theme::dark_active() ? 1 : 0);
    load_palette();
    uictx::init(&g.window_ui, &g.palette, &g.window_painter);
    // Set last, after each step that can fail, because usable and follow_window_pixels take it as
    // proof that canvas, painter, palette and context all exist.
    g.ready = true;
    return true;
}

bool started() {
    return g.ready;
}

void bind_canvas(canvas::Canvas* c, void* pixels, u64 w, u64 h) {
    canvas::bind(c, static_cast<std::uint8_t*>(pixels), i64(w), i64(h));
}

// Brings canvas and painter in line with the strip as it is now, since its address, stride or row
// count may differ from the last draw. False means the caller must not draw on the canvas.
bool follow_window_pixels() {
    u32* strip = screen::strip_pixels();
    i64 stride = screen::strip_stride(), rows = screen::strip_rows();
    if (!g.ready || !strip || stride <= 0 || rows <= 0) return false;
    canvas::Canvas* c = &g.window_canvas;
    // The canvas width is the strip's stride in pixels, not the visible width, so that a step of
    // one canvas row is one strip row.
    if (reinterpret_cast<u32*>(c->pixels) != strip || c->width != stride || c->height != rows)
        bind_canvas(c, strip, u64(stride), u64(rows));
    // The painter keeps the shape box it was made with: a strip that grew
    // past it (a larger screen) needs a larger one, or big shapes vanish.
    painter::Painter* p = &g.window_painter;
    if (u64(stride) > p->max_w || u64(rows) + PAINTER_SLACK_ROWS > p->max_h)
        return painter::grow(p, u64(stride), u64(rows) + PAINTER_SLACK_ROWS);
    return true;
}

void load_palette() {
    bool dark = theme::dark_active();
    // The defaults for the mode, roles 17..19 among them, come in canvas
    // order already.
    palette::set_dark(&g.palette, dark ? 1 : 0);
    // The bound has to match the length of ROLE_SLOT. Roles from 17 up keep the defaults that
    // set_dark has just loaded, so this loop must run after it.
    for (int role = 0; role < 17; ++role)
        g.palette.colours[role] = swap_rb(u32(theme::colour(ROLE_SLOT[role])));
    g.palette.dark = dark ? 1 : 0;
    // The same index is used on both sides, so theme and palette must number their metrics alike
    // up to and including M_BORDER.
    for (int m = 0; m <= theme::M_BORDER; ++m)
        g.palette.metrics[m] = i64(theme::metric(m));
    // The scale is a divisor below, so zero is taken as 1.
    u64 s = u64(screen::ui_scale());
    if (s == 0) s = 1;
    const int padding[3][2] = {{palette::pad_x, theme::M_PAD_X},
                               {palette::pad_y, theme::M_PAD_Y},
                               {palette::theme_gap, theme::M_GAP}};
    for (const auto& pm : padding) {
        // These three are stored divided by the scale: a metric of 24 at scale 2 becomes 12. A
        // metric of 1 at scale 2 divides to 0 and is skipped, which leaves the slot's earlier
        // value in place.
        u64 v = theme::metric(pm[1]) / s;
        if (v != 0) g.palette.metrics[pm[0]] = i64(v);
    }
}

bool bind_app_canvas(void* pixels, u64 w, u64 h) {
    // ensure_ready is needed even for a canvas of the app's own, because the app context uses the
    // palette that is filled there. The caller keeps ownership of the pixels, which must outlive
    // their use through this canvas.
    if (!pixels || w == 0 || h == 0 || !ensure_ready()) return false;
    std::size_t bytes = 0;
    // Checks w * h * 4, the bytes at four per pixel, step by step for overflow, then against the
    // signed range, since bind_canvas casts both sizes to i64.
    if (!rt::mul_size(std::size_t(w), std::size_t(h), &bytes) || !rt::mul_size(bytes, 4, &bytes) ||
        bytes > std::size_t(INT64_MAX))
        return false;
    bind_canvas(&g.app_canvas, pixels, w, h);
    // The painter was given the address of g.app_canvas, so rebinding that record is enough while
    // the size fits. After 800 by 600, a canvas of 640 by 480 returns here.
    if (g.app_made && w <= g.app_w && h <= g.app_h) return true;
    if (!g.app_made) {
        painter::clear_record(&g.app_painter);
        if (!painter::init(&g.app_painter, &g.app_canvas, w + 2, h + PAINTER_SLACK_ROWS)) return false;
        g.app_made = true;
    } else if (!painter::grow(&g.app_painter, w + 2, h + PAINTER_SLACK_ROWS)) {
        return false;
    }
    painter::set_font(&g.app_painter, glyph::font_for_style(0));
    uictx::init(&g.app_ui, &g.palette, &g.app_painter);
    // The painter never shrinks: what it was made for is the largest so far.
    if (w > g.app_w) g.app_w = w;
    if (h > g.app_h) g.app_h = h;
    return true;
}

// This and the accessors below return addresses in static storage, so they are not null even
// before the start. The records behind them are usable once ensure_ready has succeeded, the app
// ones once bind_app_canvas has.
canvas::Canvas* window_canvas() {
    return &g.window_canvas;
}
painter::Painter* window_painter() {
    return &g.window_painter;
}
uictx::UiContext* window_ui_context() {
    return &g.window_ui;
}
// Gives the same object as palette() below.
palette::Palette* palette_slot() {
    return &g.palette;
}
canvas::Canvas* app_canvas() {
    return &g.app_canvas;
}
painter::Painter* app_painter() {
    return &g.app_painter;
}
uictx::UiContext* app_ui_context() {
    return &g.app_ui;
}
palette::Palette* palette() {
    return &g.palette;
}

// ---- band and colours -------------------------------------------------------------

void clip_to_band() {
    // Comes first because the limits below are cut to the canvas's width and height, which must be
    // those of the present strip.
    follow_window_pixels();
    canvas::Canvas* c = &g.window_canvas;
    i64 o = origin();
    double x0 = double(screen::clip_x0()), x1 = double(screen::clip_x1());
    i64 cy0 = screen::clip_y0(), cy1 = screen::clip_y1();
    // Screen rows become strip rows, with anything above the band set to 0. With the origin at
    // 200, clip rows 180 to 260 become 0 to 60, and 100 to 200 become 0 to 0, which is empty.
    double y0 = cy0 <= o ? 0.0 : double(cy0 - o);
    double y1 = cy1 <= o ? 0.0 : double(cy1 - o);
    if (x0 < 0.0) x0 = 0.0;
    if (x1 > double(c->width)) x1 = double(c->width);
    if (y1 > double(c->height)) y1 = double(c->height);
    if (x1 < 0.0) x1 = 0.0;
    // A reversed range collapses to an empty one here and in the next line, so a clip wholly
    // outside the strip lets nothing through.
    if (x0 > x1) x0 = x1;
    if (y0 > y1) y0 = y1;
    // The clip stack is reset to its bottom entry, which is then overwritten. Nested clips and
    // their masks from earlier drawing on this canvas are dropped.
    canvas::free_masks(c);
    c->clip_top = 0;
    c->clip_x0[0] = x0;
    c->clip_y0[0] = y0;
    c->clip_x1[0] = x1;
    c->clip_y1[0] = y1;
}

// Converts before subtracting, so a row above the band comes out negative instead of wrapping: y
// 190 with the origin at 200 gives -10.
double band_y(u64 y) {
    return double(y) - double(origin());
}

u32 swap_rb(u32 colour) {
    // Exchanges the lowest and third bytes and clears the top one: 0x112233 becomes 0x332211.
    // Applying it twice gives the low 24 bits back.
    return (colour & 0x00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
}

u32 colour_alpha(u32 colour, u64 alpha) {
    // The alpha goes into the top byte that swap_rb left zero: colour 0x112233 with alpha 0x80
    // gives 0x80332211. Just the low eight bits of alpha count, so 256 would turn into 0.
    return u32(alpha & 0xFF) << 24 | swap_rb(colour);
}

// ---- primitives ---------------------------------------------------------------------

bool fill_panel(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 fill, u32 border_colour, u64 border_width) {
    // Without a canvas the library's software routine paints the panel and the result is still
    // true. This test precedes the size test, so an empty panel is refused with false only when
    // the canvas is usable.
    if (!usable()) {
        fell_back(REASON_NO_CANVAS);
        log_radius(radius_half_clamp(radius, w, h), false);
        if (border_colour != 0 && border_width != 0)
            wlib::soft_round_rect_bordered(x, y, w, h, radius, border_width, border_colour, fill);
        else
            wlib::soft_round_rect(x, y, w, h, radius, fill);
        return true;
    }
    if (w == 0 || h == 0) {
        fell_back(REASON_EMPTY_SIZE);
        return false;
    }
    clip_to_band();
    // Nothing of the panel could show, so it counts as done. A panel that straddles the band's
    // first row goes on with a negative top, and the clip cuts it.
    if (above_band(y, h)) {
        ++g.vector_draws;
        return true;
    }
    u64 rc = radius_half_clamp(radius, w, h);
    log_radius(rc, true);
    painter::Painter* p = &g.window_painter;
    double by = band_y(y);
    painter::fill_round_rect(p, swap_rb(fill), double(x), by, double(w), double(h), double(rc));
    // Colour 0 stands for no border, as width 0 does, so a border passed as 0x000000 is not drawn.
    if (border_colour != 0 && border_width != 0)
        painter::stroke_round_rect(p, swap_rb(border_colour), double(x), by, double(w), double(h), double(rc),
                                   double(border_width));
    ++g.vector_draws;
    return true;
}

bool fill_panel_square(u64 x, u64 y, u64 w, u64 h, u32 colour) {
    return fill_panel(x, y, w, h, 0, colour, 0, 0);
}

bool stroke_round_rect(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 colour) {
    if (!usable()) {
        fell_back(REASON_NO_CANVAS);
        wlib::soft_round_ring(x, y, w, h, radius, thickness, colour);
        return true;
    }
    if (w == 0 || h == 0 || thickness == 0) {
        fell_back(REASON_EMPTY_SIZE);
        return false;
    }
    clip_to_band();
    if (above_band(y, h)) {
        ++g.vector_draws;
        return true;
    }
    // Boxes wholly above have returned already, so this catches the ones that straddle the band's
    // first row. Unlike fill_panel, the ring is refused with false. With the origin at 100 and y
    // 80, height 20 returns true and height 40 false.
    if (starts_above(y)) {
        fell_back(REASON_ABOVE_BAND);
        return false;
    }
    painter::stroke_round_rect(&g.window_painter, swap_rb(colour), double(x), band_y(y), double(w), double(h),
                               double(radius), double(thickness));
    ++g.vector_draws;
    return true;
}

// The base of the line, pixel, outline and bevel calls, which inherit its software path and its
// clipping. It has no result and leaves the draw counters alone.
void fill_rect(u64 x, u64 y, u64 w, u64 h, u32 colour) {
    if (w == 0 || h == 0) return;
    if (!usable()) {
        wlib::soft_fill_rect(x, y, w, h, colour);
        return;
    }
    clip_to_band();
    painter::fill_rect(&g.window_painter, swap_rb(colour), double(x), band_y(y), double(w), double(h));
}

void hline(u64 x, u64 y, u64 length, u32 colour) {
    fill_rect(x, y, length, 1, colour);
}
void vline(u64 x, u64 y, u64 length, u32 colour) {
    fill_rect(x, y, 1, length, colour);
}
void pixel(u64 x, u64 y, u32 colour) {
    fill_rect(x, y, 1, 1, colour);
}

void rect_outline(u64 x, u64 y, u64 w, u64 h, u32 colour) {
    // Below two pixels the opposite edges would be the same row or column, and an extent of 0
    // would make the h - 1 or w - 1 below wrap.
    if (w < 2 || h < 2) return;
    fill_rect(x, y, w, 1, colour);
    fill_rect(x, y + h - 1, w, 1, colour);
    fill_rect(x, y, 1, h, colour);
    fill_rect(x + w - 1, y, 1, h, colour);
}

void bevel(u64 x, u64 y, u64 w, u64 h, u32 light, u32 dark, bool swap) {
    if (w < 2 || h < 2) return;
    u32 first = swap ? dark : light, second = swap ? light : dark;
    fill_rect(x, y, w, 1, first);
    fill_rect(x, y, 1, h, first);
    // Painted after the first colour, so the shared corners at top right and bottom left take the
    // second one; just the top left corner keeps the first.
    fill_rect(x, y + h - 1, w, 1, second);
    fill_rect(x + w - 1, y, 1, h, second);
}

void fill_round_rect(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 colour) {
    if (w == 0 || h == 0) return;
    if (!usable()) {
        wlib::soft_round_rect(x, y, w, h, radius, colour);
        return;
    }
    clip_to_band();
    u64 rc = radius_clamp24(radius, w, h);
    painter::Painter* p = &g.window_painter;
    // The cap can bring the radius down to 0, so the choice of a plain rectangle rests on the
    // capped value and not on the one passed in.
    if (rc == 0)
        painter::fill_rect(p, swap_rb(colour), double(x), band_y(y), double(w), double(h));
    else
        painter::fill_round_rect(p, swap_rb(colour), double(x), band_y(y), double(w), double(h), double(rc));
}

void round_outline(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 colour) {
    if (w < 2 || h < 2 || thickness == 0) return;
    if (!usable()) {
        wlib::soft_round_ring(x, y, w, h, radius, thickness, colour);
        return;
    }
    clip_to_band();
    u64 rc = radius_clamp24(radius, w, h);
    if (rc == 0) {
        // Square corners are built from nested one-pixel outlines, stopping when less than two
        // pixels remain. A 10 by 5 box with thickness 4 gets two: 10 by 5, then 8 by 3.
        for (u64 i = 0; i < thickness && 2 * i + 2 <= w && 2 * i + 2 <= h; ++i)
            rect_outline(x + i, y + i, w - 2 * i, h - 2 * i, colour);
        return;
    }
    painter::stroke_round_rect(&g.window_painter, swap_rb(colour), double(x), band_y(y), double(w), double(h),
                               double(rc), double(thickness));
}

void framed_round_rect(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 frame, u32 fill) {
    if (w < 2 || h < 2 || thickness == 0) return;
    // Here frame and fill do not overlap. A box two pixels wide or high has no inside, and
    // fill_rect returns on the zero extent.
    if (radius == 0 && thickness == 1) {
        fill_rect(x + 1, y + 1, w - 2, h - 2, fill);
        rect_outline(x, y, w, h, frame);
        return;
    }
    // A frame that would leave no inside is cut to one pixel, which also keeps w - 2 * t from
    // wrapping. At width 10, thickness 4 leaves 2 pixels of fill, while thickness 5 falls back to
    // 1.
    u64 t = (2 * thickness >= w || 2 * thickness >= h) ? 1 : thickness;
    // The frame colour covers the whole box first and the smaller fill goes on top, so the order
    // cannot be swapped. The inner radius shrinks by t to follow the outer curve.
    fill_round_rect(x, y, w, h, radius, frame);
    fill_round_rect(x + t, y + t, w - 2 * t, h - 2 * t, radius > t ? radius - t : 0, fill);
}

void soft_shadow(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 percent, u64 layers, u32 colour) {
    if (percent == 0 || layers == 0 || w == 0 || h == 0) return;
    if (!usable()) {
        wlib::soft_shadow(x, y, w, h, radius, percent, layers, colour);
        return;
    }
    clip_to_band();
    using u128 = unsigned __int128;
    // In 128 bits the product with 255 cannot wrap, whatever the 64-bit percent is.
    const u128 A = u128(percent) * ALPHA_MAX;
    const u128 n = layers;
    // Goes from the outermost ring inwards, with alpha rising towards the box. For 50 percent and
    // 3 layers the base is 12750 / 100 = 127, and the rings get 31, 63 and 95.
    for (u64 g_ = layers; g_ >= 1; --g_) {
        u128 a = (A / FULL_PERCENT) * (n + 1 - g_) / (n + 1);
        // A percent above 100 would carry past the alpha byte.
        if (a > ALPHA_MAX) a = ALPHA_MAX;
        // Integer division can leave outer rings with nothing: 1 percent over 4 layers has a base
        // of 2, so the two outer rings get 0 and the two inner ones 1.
        if (a == 0) continue;
        double grow = double(g_);
        // Ring g_ lies g_ pixels outside the box on each side, one pixel wide, so the rings sit
        // side by side. The y + 1 drops the whole shadow by one row.
        painter::stroke_round_rect(&g.window_painter, colour_alpha(colour, u64(a)), double(x) - grow,
                                   band_y(y + 1) - grow, double(w) + 2 * grow, double(h) + 2 * grow,
                                   double(radius_clamp24(radius + g_, w + 2 * g_, h + 2 * g_)), 1.0);
    }
}

bool draw_image(const void* pixels, u64 w, u64 h, u64 flags, u64 x, u64 y, u64 dest_w, u64 dest_h) {
    if (!pixels || w == 0 || h == 0 || dest_w == 0 || dest_h == 0 || !usable()) return false;
    clip_to_band();
    image::Pixmap pm;
    // The row step of w * 4 means the pixels must be packed with no padding between rows.
    image::pixmap_init(&pm, static_cast<std::uint8_t*>(const_cast<void*>(pixels)), i64(w), i64(h),
                       i64(w * 4));
    painter::Painter* p = &g.window_painter;
    // The low two bits of flags count quarter turns; the other bits are not looked at here.
    const u64 q = flags & 3;
    const double bx = double(x), by = band_y(y);
    if (q == 0) {
        image::draw_scaled(p, &pm, 0, bx, by, double(dest_w), double(dest_h));
        return true;
    }
    // Scale the turned image into the box, then turn it about its corner.
    const double iw = double(w), ih = double(h);
    // The image's size after turning: a quarter or three-quarter turn swaps the sides, so a 40 by
    // 20 image counts as 20 by 40 when the scale to the box is worked out.
    const double tw = q == 2 ? iw : ih, th = q == 2 ? ih : iw;
    xform::XformStack s;
    xform::stack_new(&s);
    xform::translate(&s, bx, by);
    xform::scale_about(&s, double(dest_w) / tw, double(dest_h) / th, 0.0, 0.0);
    if (q == 1)
        xform::translate(&s, ih, 0.0);
    else if (q == 2)
        xform::translate(&s, iw, ih);
    else
        xform::translate(&s, 0.0, iw);
    // Turning about the origin moves the image off to negative coordinates, and the shift above
    // brings it back. For one quarter turn of a 40 by 20 image the corner (40, 20) goes to (-20,
    // 40), and the shift by ih = 20 puts it at (0, 40).
    xform::rotate(&s, double(q) * 90.0);
    xform::draw_pixmap(p, &s, &pm, 0.0, 0.0, iw, ih, 1.0);
    return true;
}

bool icon_element_kind(u64 kind, u32* element_kind) {
    // The bound comes from the table itself, so a new face needs just an entry there. On false the
    // output is left unwritten.
    if (kind >= sizeof FACE_KIND / sizeof FACE_KIND[0]) return false;
    *element_kind = FACE_KIND[kind];
    return true;
}

bool draw_icon(u64 kind, u64 x, u64 y, u64 w, u64 h, u64 state, i64 value) {
    if (!usable()) {
        fell_back(REASON_NO_CANVAS);
        return false;
    }
    if (w == 0 || h == 0) {
        fell_back(REASON_EMPTY_SIZE);
        return false;
    }
    clip_to_band();
    u32 ek = 0;
    if (!icon_element_kind(kind, &ek)) {
        fell_back(REASON_UNMAPPED_KIND);
        return false;
    }
    element::Element e;
    element::init(&e, ek);
    // There is no above_band test before this one, so a face wholly above the band is refused with
    // false too, where fill_panel would report success.
    if (starts_above(y)) {
        fell_back(REASON_ABOVE_BAND);
        return false;
    }
    element::set_rect(&e, double(x), band_y(y), double(w), double(h));
    switch (state) {
    case FACE_HOVER:
        element::set_hover(&e, 1);
        break;
    case FACE_PRESSED:
        element::set_pressed(&e, 1);
        break;
    case FACE_DISABLED:
        element::set_disabled(&e, 1);
        break;
    case FACE_FOCUSED:
        element::set_focused(&e, 1);
        break;
    default:
        break;
    }
    element::set_value(&e, value);
    if (g.icon_highlight && kind == FACE_BUTTON) {
        // An accent button shows as a selected face in the pressed accent.
        element::set_selected(&e, 1);
        // The shared palette's pressed role is borrowed for this one paint. It has to be put back
        // straight after, or other pressed controls in both contexts would take the accent colour.
        u32& role = g.palette.colours[palette::control_pressed];
        u32 kept = role;
        role = swap_rb(u32(theme::colour(theme::ACCENT_PRESSED)));
        widget::paint(&g.window_ui, &e);
        role = kept;
    } else {
        widget::paint(&g.window_ui, &e);
    }
    ++g.vector_draws;
    return true;
}

void set_icon_highlight(bool on) {
    // Stays in force until the next call and affects just the button face in draw_icon.
    g.icon_highlight = on;
}

u64 radius_half_clamp(u64 r, u64 w, u64 h) {
    // Half of the shorter side is the largest radius that fits: radius 16 on a 100 by 20 panel
    // becomes 10, and a 30 by 9 one allows 4.
    u64 half = (w < h ? w : h) / 2;
    return r < half ? r : half;
}

u64 radius_clamp24(u64 r, u64 w, u64 h) {
    // The cap is the library's own function.
    return wlib::radius_cap(r, w, h);
}

// ---- diagnostics ----------------------------------------------------------------------

void set_radius_log(bool on) {
    g.radius_log = on;
    // Resetting the counts is enough to empty both lists, and it happens on switching off as well,
    // so radii seen before are traced again after a restart.
    g.radius_count[PATH_VECTOR] = g.radius_count[PATH_RASTER] = 0;
}

void log_radius(u64 radius, bool vector_path) {
    if (!g.radius_log) return;
    u64 path = vector_path ? PATH_VECTOR : PATH_RASTER;
    u64& n = g.radius_count[path];
    for (u64 i = 0; i < n; ++i)
        if (g.radii[path][i] == radius) return;
    // A full list drops new radii without a trace line, which also bounds the output per path.
    if (n >= RADIUS_LOG_SIZE) return;
    g.radii[path][n++] = radius;
    trace::put_text("zelb: tafel r=");
    trace::put_unum(radius);
    trace::put_text(vector_path ? " weg=vektor" : " weg=rrect");
    trace::put_text("\n");
}

u64 vector_draws() {
    return g.vector_draws;
}
u64 fallback_draws() {
    return g.fallback_draws;
}

u64 fallback_reasons() {
    u64 packed = 0;
    // Each reason gets two decimal digits: counts 1, 2, 0 and 3 pack to 1020003. The digits can be
    // told apart while the last three counts stay below 100.
    for (u64 i = 0; i < REASONS; ++i)
        packed += g.reasons[i] * REASON_PLACE[i];
    return packed;
}

// ---- shaped text -------------------------------------------------------------------------

namespace {

// The window painter in the library font's face, its own face given back
// when the scope ends; null when the font has no face or no canvas exists.
class FacedPainter {
  public:
    FacedPainter(u64 font) {
        const u64 style = font == wlib::FONT_UI     ? glyph::STYLE_SANS
                          : font == wlib::FONT_MONO ? glyph::STYLE_MONO
                                                    : NO_STYLE;
        ttf::FontFace* face = style == NO_STYLE ? nullptr : glyph::font_for_style(style);
        // On either failure p_ stays null, which get() hands to the caller and which tells the
        // destructor that there is no face to restore.
        if (!face || !usable()) return;
        p_ = &g.window_painter;
        // Read after usable() has succeeded, since the painter's own face is set during the start.
        before_ = painter::font(p_);
        painter::set_font(p_, face);
    }
    ~FacedPainter() {
        if (p_) painter::set_font(p_, before_);
    }
    painter::Painter* get() const { return p_; }

  private:
    static constexpr u64 NO_STYLE = ~u64(0);
    painter::Painter* p_ = nullptr;
    ttf::FontFace* before_ = nullptr;
};

u64 whole_px(double v) {
    // Rounds to the nearest pixel, halves upwards, so 12.5 gives 13. Zero, negative values and NaN
    // fail the comparison and give 0.
    return v > 0.0 ? u64(std::lround(v)) : 0;
}

} // namespace

bool shaped_width(u64 font, u64 size, const char* text, u64 n, u64* width) {
    FacedPainter fp(font);
    painter::Painter* p = fp.get();
    if (!p || !text) return false;
    // n is an upper limit: the text ends at a NUL before it, or at n bytes without one.
    n = strnlen(text, n);
    const text::TextStyle st = text::style_init(double(size));
    const u64 count = shape::shape_text(p, &st, text, n);
    // When nothing was shaped the result is false and *width is not written.
    if (count == 0) return false;
    *width = whole_px(shape::run_width(p, &st, 0, count));
    return true;
}

bool shaped_draw(u64 font, u64 size, u64 x, u64 baseline, const char* text, u64 n, u32 colour, u64* end) {
    FacedPainter fp(font);
    painter::Painter* p = fp.get();
    if (!p || !text) return false;
    n = strnlen(text, n);
    const text::TextStyle st = text::style_init(double(size));
    if (shape::shape_text(p, &st, text, n) == 0) return false;
    // Follows the shaping test, so text that cannot be shaped returns false before the window
    // canvas's clip is reset.
    clip_to_band();
    // Just the baseline is shifted into the strip; x stays a screen column, so the pen position
    // stored in *end is one too.
    const double pen = text::draw(p, &st, colour_alpha(colour, ALPHA_MAX), text, n, text::ALIGN_LEFT,
                                  double(x), band_y(baseline), 0.0);
    *end = whole_px(pen);
    return true;
}

bool shaped_rtl(u64 font, u64 size, const char* text, u64 n) {
    FacedPainter fp(font);
    painter::Painter* p = fp.get();
    if (!p || !text) return false;
    const text::TextStyle st = text::style_init(double(size));
    // False is also the answer when the font has no face, no canvas is usable or the text is null,
    // so callers then treat the text as left to right.
    return text::reads_rtl(p, &st, text, strnlen(text, n));
}

// ---- wrappers ----------------------------------------------------------------------------

void place_tooltip(i64 anchor_x, i64 anchor_y, i64 w, i64 h, i64 screen_w, i64 screen_h, i64 anchor_top,
                   i64 anchor_bottom, i64 excluded_from, i64 excluded_to, i64 gap, i64* out_x, i64* out_y) {
    // place_popup works in doubles, so the corner passes through these locals. Negative
    // coordinates are raised to 0 before the conversion, which keeps the tooltip's top left corner
    // on the screen.
    double x = 0, y = 0;
    widget::place_popup(&x, &y, double(anchor_x), double(anchor_y), double(w), double(h), double(screen_w),
                        double(screen_h), double(anchor_top), double(anchor_bottom), double(excluded_from),
                        double(excluded_to), double(gap));
    *out_x = geom::sat_i64(x < 0 ? 0 : x);
    *out_y = geom::sat_i64(y < 0 ? 0 : y);
}

u64 mask_password(const char* text, u64 length, char* out, u64 capacity) {
    return widget::mask_password(text, length, out, capacity);
}

} // namespace bridge
