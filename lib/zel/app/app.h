// The app shell: the layer between one window of the window library and
// the toolkit. It opens a window, covers its client area with one pixel
// canvas widget, hands the same pixels to the drawing core's app canvas,
// and then offers the buffer to paint into, present (tell the window
// library which pixels changed), one-event polling of the canvas's queued
// events as AppEvent records, a monotonic millisecond clock and accessors.
// It holds one binding at a time; the app module (zel.h) runs several
// windows by saving the binding of one and restoring another's.
//
//     if (!app::open_layered(0, 1032, 1920, 48, "bar", wm::LAYER_TOP)) return false;
//     app::AppEvent ev{};
//     while (app::poll_event(&ev)) handle(ev);
//     app::clear();
//     /* paint into app::pixels(), or through app::ui_context() */
//     app::present();
//
// The second half (app_draw.cpp) holds the immediate drawing helpers (a
// label, a button, a text field or a popup card drawn through a temporary
// element, anywhere, without a scene node) and the single-line edit routine
// that applies one key to a NUL-terminated text buffer.
//
// Trace lines start with "zelapp: " and go to standard output.
#pragma once
#include <cstdint>

namespace uictx {
struct UiContext;
}
namespace palette {
struct Palette;
}
namespace element {
struct Element;
}
namespace edit {
struct EditBuffer;
}

namespace app {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// A window index or widget id that names nothing.
inline constexpr u64 NO_INDEX = ~u64(0);
// The smallest canvas a window size is followed to.
inline constexpr u64 MIN_FOLLOW_W = 16, MIN_FOLLOW_H = 8;
// Pixels of the square marked around each text pixel (mark_text_edges).
inline constexpr i64 MARK_SQUARE = 5;
// The top byte the window server reads as "text here" on translucent windows.
inline constexpr u32 SERVER_MARK = 0x01000000u;
// changed_words before any double-buffered present.
inline constexpr u64 NO_DIFF = 0xFFFFFFFFu;

// The binding of one window: ten words, saved and restored whole.
struct AppBinding {
    u64 window;     // window library window index, NO_INDEX when none
    u64 with_layer; // 1: opened undecorated on a layer
    u64 canvas;     // pixel-canvas widget id, NO_INDEX when none
    u32* pixels;    // width x height, stride = width
    u64 width, height;
    u64 bound;  // 1 once the drawing core took the buffer
    u64 region; // the column region that holds the canvas
    u32* front; // the shared surface when double buffered, else null
    u64 resized;
};

// A binding in its initial state (nothing bound).
AppBinding binding_initial();

enum AppEventKind : u64 {
    EV_NONE = 0,
    EV_KEY = 1,
    EV_DOWN = 2,
    EV_UP = 3,
    EV_MOTION = 4,
    EV_DROP = 5,
    EV_WHEEL = 6,
    EV_WHEEL_H = 7
};

// One polled event. A poll writes only the fields its event carries; the
// others keep what the previous event of the frame left.
struct AppEvent {
    u64 kind;  // AppEventKind
    u64 key;   // window library key code
    i64 x, y;  // canvas pixels
    i64 flags; // pointer: button mask (bit 0 primary, 1 secondary, 3 extend); wheel: signed delta
};

// ---- opening and binding ----

bool open_layered(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer);
bool open_scaled(u64 x, u64 y, u64 w, u64 h, const char* title);
bool bind_canvas(u64 window, u64 w, u64 h);

// ---- per frame ----

bool poll_event(AppEvent* ev);
void set_in_frame(u64 on);
bool in_frame();
void clear();
void present();
bool follow_window_size();
bool resize_double_buffered(u64 w, u64 h);
// Copies every differing 8-byte word of back to front; the count.
u64 diff_spans(u32* front, const u32* back, u64 bytes);
// The canvas rectangle the last double-buffered present damaged, x1 and
// y1 exclusive (all 0 before one).
struct DamageSpan {
    u64 x0, y0, x1, y1;
};
DamageSpan last_damage();
void mark_rect(i64 x, i64 y, i64 w, i64 h);
void mark_text_edges(i64 x, i64 y, i64 w, i64 h);

// ---- accessors of the current binding ----

u64 window_id();
u64 canvas_widget();
u64 width();
u64 height();
u32* pixels();
bool opened_with_layer();
u64 changed_words();
bool windows_alive();
uictx::UiContext* ui_context();
palette::Palette* palette();
palette::Palette* palette_alias();
u64 now_ms();

void binding_save(AppBinding* out);
void binding_restore(const AppBinding* in);

// ---- options nothing in this system turns on (tests) ----

void set_double_buffered(bool on);
// A drop that in-frame polling returns first.
void queue_drop(i64 x, i64 y);
// Replaces the background fill of clear().
using ClearFn = void (*)(void* closure);
void set_clear_closure(ClearFn fn, void* closure);

// Back to the state at process start (tests).
void reset();

// ---- immediate drawing helpers (app_draw.cpp) ----

// Bytes of the bullet text of a masked field while it is drawn.
inline constexpr u64 MASK_BYTES = 396;
// A label's height and the focus ring of the primary button.
inline constexpr i64 LABEL_H = 24;
inline constexpr i64 PRIMARY_RING_RADIUS = 11;

void draw_label(i64 x, i64 y, i64 w, const char* text);
void draw_button(i64 x, i64 y, i64 w, i64 h, const char* text, bool focused);
void draw_primary_button(i64 x, i64 y, i64 w, i64 h, const char* text, bool focused);
// One glyph of the icons face, code points U+0800..U+FFFF; colour is a
// painter colour word.
void draw_symbol(u32 code_point, i64 x, i64 y, i64 size, u32 colour);
void draw_text_field(i64 x, i64 y, i64 w, i64 h, const char* text, u64 capacity, u64 caret, bool focused,
                     bool masked, bool reveal, bool caret_visible, bool select_all);
void paint_edit_view(element::Element* e, edit::EditBuffer* buf, bool caret_visible);
// 3 x the characters that start in the first offset bytes.
u64 masked_offset(const char* text, u64 offset);
void set_field_painting(bool on);
bool field_painting();
// Armed: select-all was the last key, so the next editing key replaces the
// whole text. The arming remembers its buffer: a key for another buffer
// disarms without touching either text, and so should a focus move.
bool edit_armed();
bool edit_armed_for(const char* text);
void disarm_edit();
// One key applied to a NUL-terminated text inside capacity bytes.
void line_edit_key(char* text, u64 capacity, u64* caret, u64 key, bool secret);
void draw_popup_panel(i64 x, i64 y, i64 w, i64 h);

} // namespace app
