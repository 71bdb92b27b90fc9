// The app module: several toolkit windows in one process (the bar and each
// of its popups), each a window-library window covered by the app shell's
// canvas (app.h), with its own scene, style sheet, scene runner, text
// fields, value table and counters in one WindowState record. Exactly one
// window is live at a time; every function here works on the live window.
// A window's content is described only by its SceneBuilder, which the
// module runs on the first frame and after every relayout request; the
// builder adds nodes through the node builders below.
//
//     static void build(void*) {
//         std::uint64_t row = zel::add_box(zel::content_root());
//         zel::add_label(row, "Volume");
//         zel::add_slider(row, KEY_VOLUME, 200, 500);
//         zel::add_button(row, "Done", KEY_DONE);
//     }
//     zel::open_layer_window(0, 1032, 1920, 48, "bar", wm::LAYER_TOP, {build, nullptr});
//     std::uint64_t popup = zel::open_popup(1500, 600, 400, 300, "popup", wm::LAYER_TOP, {build, nullptr});
//     for (;;) {
//         std::uint64_t r = zel::run_window(popup);   // 0, or a user key
//         if (r == KEY_VOLUME) set_volume(zel::value_of(KEY_VOLUME));
//     }
//
// Node ids are scene node indices; none is NONE. Sizes given to builders
// are logical units (the measure pass scales them by the window's UI
// scale); geometry read back is in device pixels. Builder texts are copied
// into the window's own storage, so a caller's text may be freed at once.
// Trace lines start with "zel: ".
#pragma once
#include <cstdint>

namespace scene {
struct Scene;
}
namespace stylesheet {
struct Stylesheet;
}
namespace runner {
struct SceneRunner;
}
namespace scroll {
struct ScrollState;
}
namespace uictx {
struct UiContext;
}
namespace element {
struct Element;
}

namespace zel {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

inline constexpr u64 NONE = 0xFFFFFFFFu;
inline constexpr u64 MAX_WINDOWS = 8;

// Frame results beside user keys (WindowRunResult).
inline constexpr u64 RESULT_DROP = 0xFFFFFFFAu;
inline constexpr u64 RESULT_ROW_DRAG = 0xFFFFFFFBu;
inline constexpr u64 RESULT_SECONDARY = 0xFFFFFFFCu; // position in menu_x / menu_y
inline constexpr u64 RESULT_DIALOG = 0xFFFFFFFDu;
inline constexpr u64 RESULT_MENU_ROW = 0xFFFFFFFEu;

// Closures: a function and the pointer handed back to it as its last argument.
template <class Fn> struct Closure {
    Fn fn;
    void* env;
};
using SceneBuilder = Closure<void (*)(void* env)>;
using EventHook = Closure<void (*)(u64 kind, i64 x, i64 y, i64 flags, u64 key, void* env)>;
using PresentHook = Closure<void (*)(void* env)>;
// State bits of a custom button.
namespace state_bit {
inline constexpr u32 selected = 0x1;
inline constexpr u32 hover = 0x2;
inline constexpr u32 pressed = 0x4;
inline constexpr u32 focused = 0x8;
inline constexpr u32 disabled = 0x10;
} // namespace state_bit
using CustomButtonPainter = Closure<void (*)(u64 value, i64 x, i64 y, i64 w, i64 h, u32 state, void* env)>;
using DrawnButtonPainter = Closure<void (*)(u64 key, i64 x, i64 y, i64 w, i64 h, void* env)>;
using CanvasPainter = Closure<void (*)(i64 x, i64 y, i64 w, i64 h, void* env)>;
// The optional text-field painter: the box and flags (8 focused, 2 hovered).
using FieldPainter = Closure<void (*)(i64 x, i64 y, i64 w, i64 h, u32 flags, void* env)>;

// ---- start and opening ----

bool init_once();
bool open_layer_window(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer, SceneBuilder builder);
bool open_window(u64 x, u64 y, u64 w, u64 h, const char* title, SceneBuilder builder);
// The new window's slot, or NONE.
u64 open_popup(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer, SceneBuilder builder);
u64 open_in_slot(u64 x, u64 y, u64 w, u64 h, const char* title, u64 layer, SceneBuilder builder,
                 bool layered);
bool attach_scene(SceneBuilder builder);
void set_keys_accepted(bool on);
u64 window_handle();
bool resize_window(u64 w, u64 h);
bool running();
void request_repaint();
void request_relayout();
void rebuild();
void repress_after_rebuild();
u64 content_root();
// Header-band mode only: follows the window's active state.
void track_active_and_caret();

// ---- slots and frames ----

bool select_window(u64 i);
u64 run_window(u64 i);
bool needs_frame(u64 i);
u64 current_slot();
u64 slot_count();
bool save_current();
void load_slot(u64 i);
void state_clear();
void state_reset();

void set_event_hook(EventHook hook);
void consume_event();
void set_present_hook(PresentHook hook);

// One frame of the live window (run_window calls it).
u64 frame();
void wheel(i64 kind, i64 x, i64 y, i64 delta);
// The pointer left the live window: nothing in it stays hovered. The
// server sends a window no motion once the pointer is elsewhere, so a
// window that must not keep its last hover says so itself.
void pointer_left();
bool blink_off();

// ---- paint ----

void paint();
void paint_focus_rings();
void paint_alpha_marks();
enum MarkClass : u64 { MARK_PLAIN = 0, MARK_BUTTON = 2, MARK_CHECK_BOX = 3, MARK_TAB = 7 };
u64 mark_class(u64 element_kind);
// Trace buffer helpers: the buffer holds TRACE_LIMIT bytes.
inline constexpr u64 TRACE_LIMIT = 300;
u64 trace_append_str(char* buf, u64 pos, const char* text);
u64 trace_append_uint(char* buf, u64 pos, u64 value);
i64 client_x_offset();
i64 client_y_offset();
u32 cell_colour_argb(u64 word);
i64 baseline_y(i64 top, i64 height, i64 size);

// ---- accessors of the live window ----

scene::Scene* scene();
stylesheet::Stylesheet* stylesheet();
runner::SceneRunner* runner();
SceneBuilder* builder_cell();
u64 key_count();
u64 take_key();
u64 last_key();
u64 frames_painted();
u64 rebuilds();
u64 logical_width();
u64 logical_height();
u32 key_at(i64 x, i64 y);
void focus_main_widget();
u32* surface_pixels();
// Whether the element lies wholly above or left of the canvas (a node
// scrolled out of view there): its painter has nothing to draw.
bool element_off_canvas(const element::Element* e);
i64 menu_x();
i64 menu_y();
u64 scale();

// ---- scale helpers ----

i64 scale_px(i64 v);
double scale_px_f(double v);
i64 row_height();
double card_radius_f();
double radius_f();
double field_radius_f();
i64 radius_px();
double diff_or_zero(double a, double b);
double half_if_rounded(double v);

// ---- node builders ----

u64 add_box(u64 parent);
u64 add_panel(u64 parent);
u64 add_separator(u64 parent);
u64 add_label(u64 parent, const char* text);
u64 add_secondary_label(u64 parent, const char* text);
u64 add_button(u64 parent, const char* text, u32 key);
u64 add_icon_button(u64 parent, u32 code_point, const char* text, u32 key);
u64 add_custom_button(u64 parent, u32 key, const char* text, i64 w, i64 h, bool selected, u64 value,
                      CustomButtonPainter painter);
u64 add_drawn_button(u64 parent, u32 key, i64 w, i64 h, DrawnButtonPainter painter);
u64 add_canvas_node(u64 parent, u32 key, i64 w, i64 h, CanvasPainter painter);
u64 add_hit_area(u64 parent, const char* text, u32 key, i64 w, i64 h);
u64 add_spacer(u64 parent, i64 w, i64 h);
u64 add_slider(u64 parent, u32 key, i64 width, u64 initial);

void set_size(u64 node, i64 w, i64 h);
void set_gap(u64 node, i64 gap);
void set_padding(u64 node, i64 p);
void set_enabled(u64 node, bool enabled);

// ---- lookup and geometry ----

// Off-canvas positions read as this, far outside any canvas.
inline constexpr i64 OFF_CANVAS = i64(1) << 40;
u64 find_node(u32 key);
i64 node_x(u64 node);
i64 node_y(u64 node);
i64 node_w(u64 node);
i64 node_h(u64 node);
u64 node_rect_packed(u32 key);
u32 focused_key();
void focus_key(u32 key);
// The current window shows its keyboard focus: while the focus was last
// moved by keys (or by the program), not by a press, the paint pass rings
// the focused node, whatever it is, inside its box (2 x UI scale pixels in
// the theme's focus colour). For windows whose nodes draw no focus of their
// own, such as invisible hit areas over pixels of the program's own.
void set_focus_ring(bool on);
u32 nav_code(u64 key_code);
u64 list_at(i64 x, i64 y);

// ---- scroll areas ----

inline constexpr u64 SCROLL_AREAS = 2;
scroll::ScrollState* scroll_area_state(u64 i);
void sync_scroll_areas(u64 focused_node);

// ---- scroll boxes ----

// A box of w x h logical units that shows its content through a scrolled
// viewport, for a window whose content may not fit the room it is given.
// The builder adds the content to the column this returns. Wheel steps
// over the box and drags of its bar scroll it, and a node that takes the
// keyboard focus is scrolled into view. The state is the caller's: zeroed
// once, it keeps the offset across rebuilds; NONE without one.
u64 add_scroll_box(u64 parent, scroll::ScrollState* st, i64 w, i64 h);
// The width of a scroll box's bar, logical units: the content of a box
// that scrolls up and down has that much less beside it, so a window
// that can be wider by it keeps its content's whole width.
inline constexpr i64 SCROLL_BOX_BAR = 6;
// The scroll box's own painter: the content's size from the column's
// measured one.
void paint_scroll_box(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);

// ---- value table ----

inline constexpr u64 MAX_VALUES = 24;
inline constexpr u64 SLIDER_H = 20;
u64 value_index(u32 key);
u64 value_of(u32 key);
void set_value(u32 key, u64 value);
void bind_value(u64 node, u32 key, u64 initial);
u64 poll_values();
const char* value_label_text(u64 i);
void paint_value_labels();
// Adds a value label (nothing in this system does); false when 8 exist.
bool add_value_label(u32 key, u64 minimum, u64 maximum, bool percent);

// ---- text fields ----

inline constexpr u64 MAX_FIELDS = 24;
inline constexpr u64 FIELD_BYTES = 256;
char* field_text(u64 i);
u64 field_by_key(u32 key);
u64 field_of_node(u64 node);
void set_field_text(u32 key, const char* text);
void field_click(i64 x, i64 y);
// The frame's key handling for a focused field; the result or 0.
u64 field_key_event(u64 i, u64 key);
void field_copy(u64 i, bool cut);
void field_paste(u64 i);
FieldPainter* field_painter_cell();

// ---- drawing for app painters (0xRRGGBB colours, device pixels) ----

void fill_round_rect_rgb(i64 x, i64 y, i64 w, i64 h, i64 radius, u32 rgb);
void fill_round_rect_rgba(i64 x, i64 y, i64 w, i64 h, i64 radius, u32 rgb, u32 alpha);
void stroke_round_rect_rgb(i64 x, i64 y, i64 w, i64 h, i64 radius, i64 line_width, u32 rgb);
// Text from x on the baseline, cut to width (see list::draw_text_clipped):
// a caller that centres or right-aligns a text by moving x passes the
// width it placed the text in (text_width with the same boldness), never
// the whole box, or a right-to-left text, which stands at the right of its
// width, is pushed out of the box.
void draw_text_rgb(i64 x, i64 baseline, i64 width, const char* text, i64 size, bool bold, u32 rgb);
void draw_icon_rgb(u32 code_point, i64 x, i64 y, i64 size, u32 rgb);
u32 theme_colour(u64 code);
void fill_rect_theme(i64 x, i64 y, i64 w, i64 h, u64 code);
void fill_round_rect_theme(i64 x, i64 y, i64 w, i64 h, i64 radius, u64 code);
void stroke_round_rect_theme(i64 x, i64 y, i64 w, i64 h, i64 radius, u64 code);
void draw_text_theme(i64 x, i64 baseline, i64 width, const char* text, i64 size, bool bold, u64 code);
// The width the text is drawn in by draw_text_rgb and draw_text_theme.
i64 text_width(const char* text, i64 size, bool bold = false);

// ---- node painters ----

void paint_nothing(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_header_band(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_panel_box(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_panel_custom(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_icon_button(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_custom_button(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_drawn_button(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_canvas_node(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_flat_button(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_custom_boxed(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_custom_states(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_progress(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_switch_row(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_choice_pill(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_scroll_content(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
void paint_text_field(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);
// Room for three lines of 80 bytes.
inline constexpr u64 WRAP_LINES = 3, WRAP_LINE_BYTES = 80;
u64 wrap_label_lines(const char* text, i64 width, char (*lines)[WRAP_LINE_BYTES]);

// Back to the state at process start: every window's record and scene
// given back, the module's globals as new (tests).
void reset();

} // namespace zel
