// The bridge from the window library to the toolkit's canvas: a canvas over
// the paint strip with a vector painter on it, a palette derived from the
// system theme so that both layers draw with the same colours, and the
// window library's integer drawing calls turned into painter calls clipped
// to the current paint band. Until it can start (no strip yet), and for
// what it refuses, the software painter draws. It also keeps the canvas,
// painter and UI context of the app window, and two small wrappers into
// the scene framework (tooltip placement, password masking).
//
//     bridge::install();                        // the window library draws through it
//     bridge::fill_panel(x, y, w, h, 8, 0xF3F3F3, 0xD0D0D0, 1);
//     bridge::app_ui_context();                 // what app painting runs with
//
// Coordinates are unsigned window coordinates (a negative one is outside
// every clip); y becomes band-relative only inside the bridge. Colours are
// 0xRRGGBB. The strip's pixels are 0x00RRGGBB words, bytes B, G, R, 0 in
// memory, while the canvas writes bytes R, G, B, A: every colour handed to
// the canvas has its red and blue exchanged (swap_rb).
#pragma once
#include <cstdint>

namespace canvas {
struct Canvas;
}
namespace painter {
struct Painter;
}
namespace palette {
struct Palette;
}
namespace uictx {
struct UiContext;
}

namespace bridge {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

// Rooms of the records in the bridge's fixed storage, in bytes.
inline constexpr u64 CANVAS_ROOM = 1024;
inline constexpr u64 PAINTER_ROOM = 8192;
inline constexpr u64 PALETTE_ROOM = 1024;
inline constexpr u64 UI_CONTEXT_ROOM = 64;
// Extra rows of the window painter's shape box below the strip's rows.
inline constexpr u64 PAINTER_SLACK_ROWS = 3;
// Largest radius of the rounded shapes that follow the software painter.
inline constexpr u64 RADIUS_CAP = 24;
// Radii the radius log remembers per path.
inline constexpr u64 RADIUS_LOG_SIZE = 8;

// Why a draw fell back to the software painter or was refused.
enum Reason : u64 {
    REASON_NO_CANVAS = 0,
    REASON_EMPTY_SIZE = 1,
    REASON_ABOVE_BAND = 2,
    REASON_UNMAPPED_KIND = 3,
};

// Hands the bridge's calls to the window library (wlib::set_bridge).
void install();

// ---- start and records -------------------------------------------------------

// Starts lazily: true once a strip exists and the records are made.
bool ensure_ready();
// Whether it has started (never starts it).
bool started();
// False, writing the size line the first time, when a record is larger
// than its room.
bool records_fit(u64 canvas_size, u64 painter_size, u64 palette_size, u64 ui_context_size);
// Makes the canvas a view of existing pixels (w x h words, never owned).
void bind_canvas(canvas::Canvas* c, void* pixels, u64 w, u64 h);
// Re-binds the window canvas when the strip moved or changed its size, and
// makes the window painter larger when the strip outgrew it. True when the
// window canvas covers the strip with a painter that fits it.
bool follow_window_pixels();
// Fills the shared palette from the theme (again after a theme change).
void load_palette();
// Binds the app canvas over the app window's pixels; false for a zero
// argument or when the bridge cannot start.
bool bind_app_canvas(void* pixels, u64 w, u64 h);

canvas::Canvas* window_canvas();
painter::Painter* window_painter();
uictx::UiContext* window_ui_context();
palette::Palette* palette_slot();
canvas::Canvas* app_canvas();
painter::Painter* app_painter();
uictx::UiContext* app_ui_context();
palette::Palette* palette();

// ---- band and colours ----------------------------------------------------------

// One clip entry on the window canvas: the paint clip cut to the band.
void clip_to_band();
// y relative to the band's first row; negative above the band.
double band_y(u64 y);
// 0xRRGGBB -> 0xBBGGRR, the top byte dropped.
u32 swap_rb(u32 colour);
// The swapped colour with alpha in its top byte.
u32 colour_alpha(u32 colour, u64 alpha);

// ---- primitives -----------------------------------------------------------------

bool fill_panel(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 fill, u32 border_colour, u64 border_width);
bool fill_panel_square(u64 x, u64 y, u64 w, u64 h, u32 colour);
bool stroke_round_rect(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 colour);
void fill_rect(u64 x, u64 y, u64 w, u64 h, u32 colour);
void hline(u64 x, u64 y, u64 length, u32 colour);
void vline(u64 x, u64 y, u64 length, u32 colour);
void pixel(u64 x, u64 y, u32 colour);
void rect_outline(u64 x, u64 y, u64 w, u64 h, u32 colour);
void bevel(u64 x, u64 y, u64 w, u64 h, u32 light, u32 dark, bool swap);
void fill_round_rect(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 colour);
void round_outline(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 colour);
void framed_round_rect(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 frame, u32 fill);
void soft_shadow(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 opacity_percent, u64 layers, u32 colour);
// w x h window-library pixels (rows w * 4 bytes apart, the top byte the
// alpha) scaled into the box and turned by flags & 3 quarter turns.
bool draw_image(const void* pixels, u64 w, u64 h, u64 flags, u64 x, u64 y, u64 dest_w, u64 dest_h);
// A window-library widget face painted as a toolkit element.
bool draw_icon(u64 kind, u64 x, u64 y, u64 w, u64 h, u64 state, i64 value);
void set_icon_highlight(bool on);
// The element kind of a widget face; false for a kind without one.
bool icon_element_kind(u64 kind, u32* element_kind);

u64 radius_half_clamp(u64 r, u64 w, u64 h);
u64 radius_clamp24(u64 r, u64 w, u64 h);

// Texts that need shaping, for the window library's text calls: measured
// and drawn by the text layer on the window painter in the face of the
// library's font (0 sans, 1 mono) at size pixels, x and baseline in window
// pixels. False declines (no canvas, another font, or a text the shaper
// passes on), and the library draws the text itself.
bool shaped_width(u64 font, u64 size, const char* text, u64 n, u64* width);
bool shaped_draw(u64 font, u64 size, u64 x, u64 baseline, const char* text, u64 n, u32 colour, u64* end);
bool shaped_rtl(u64 font, u64 size, const char* text, u64 n);

// ---- diagnostics -------------------------------------------------------------------

void set_radius_log(bool on);
void log_radius(u64 radius, bool vector_path);
u64 vector_draws();
u64 fallback_draws();
// no canvas * 1000000 + empty size * 10000 + above band * 100 + unmapped kind.
u64 fallback_reasons();

// ---- wrappers into the scene framework ----------------------------------------

void place_tooltip(i64 anchor_x, i64 anchor_y, i64 w, i64 h, i64 screen_w, i64 screen_h, i64 anchor_top,
                   i64 anchor_bottom, i64 excluded_from, i64 excluded_to, i64 gap, i64* out_x, i64* out_y);
u64 mask_password(const char* text, u64 length, char* out, u64 capacity);

} // namespace bridge
