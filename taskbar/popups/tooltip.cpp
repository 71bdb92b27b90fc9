// The tooltip and toast windows; what they do is said in tooltip.h.
#include "taskbar/popups/tooltip.h"

#include <cstring>

#include "lib/zel/app/zel.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "zel/text/text.h"

namespace tooltip {

namespace {

// Colour slots of the theme.
inline constexpr u64 SLOT_TEXT = 1, SLOT_BORDER = 7, SLOT_MENU_BG = 17, SLOT_ACCENT = 15;
// Text insets (logical units): the tip's on each side, the toast's beside its stripe.
inline constexpr i64 TIP_INSET = 6, TOAST_INSET = 10, STRIPE_W = 3;

// One popup's toolkit slot, its window handle for the wm calls, and the text and size that the
// builder and painter read back.
struct Win {
    u64 slot = zel::NONE;
    u64 handle;
    char text[TEXT_KEEP + 1];
    u64 w, h; // logical content size
};

struct State {
    Win tip, toast;
    u64 level;
};
State s;

// A theme slot's colour as 0xRRGGBB for the painters.
u32 slot_rgb(u64 slot) {
    return u32(theme::colour(int(slot)));
}

// Rounds up, so a size turned into logical units never falls short of the pixels asked for; a zero
// divisor returns a unchanged.
u64 ceil_div(u64 a, u64 b) {
    return b ? (a + b - 1) / b : a;
}

// At least 1, so sizes multiplied by it stay positive and ceil_div gets a usable divisor.
u64 scale() {
    const i64 v = screen::ui_scale();
    return v > 0 ? u64(v) : 1;
}

void paint_text(i64 x, i64 y, i64 w, i64 h, i64 inset, const char* text) {
    const i64 sc = i64(scale());
    const i64 size = screen::ui_font_px();
    // The inset is taken off both sides: w = 200, inset 6 and scale 2 leave 176 pixels starting at
    // x + 12. At w = 24 or less nothing is drawn.
    const i64 room = w > 2 * inset * sc ? w - 2 * inset * sc : 0;
    if (room == 0) return;
    zel::draw_text_rgb(x + inset * sc, zel::baseline_y(y, h, size), room, text, size, false,
                       slot_rgb(SLOT_TEXT));
}

void paint_tip(i64 x, i64 y, i64 w, i64 h, void*) {
    paint_bubble(x, y, w, h);
    paint_text(x, y, w, h, TIP_INSET, s.tip.text);
}

void paint_toast(i64 x, i64 y, i64 w, i64 h, void*) {
    paint_bubble(x, y, w, h);
    const i64 sc = i64(scale());
    zel::fill_round_rect_rgb(x, y, STRIPE_W * sc, h, 0, slot_rgb(s.level > 1 ? SLOT_ACCENT : SLOT_BORDER));
    paint_text(x, y, w, h, TOAST_INSET, s.toast.text);
}

// With padding and gap at 0, the single canvas node starts at the window's edge and takes its
// whole logical size.
void build(Win& win, zel::CanvasPainter painter) {
    const u64 root = zel::content_root();
    zel::set_padding(root, 0);
    zel::set_gap(root, 0);
    zel::add_canvas_node(root, 0, i64(win.w), i64(win.h), painter);
}

void build_tip(void*) {
    build(s.tip, {paint_tip, nullptr});
}

void build_toast(void*) {
    build(s.toast, {paint_toast, nullptr});
}

bool open(Win& win, u64 w, u64 h, const char* title, zel::SceneBuilder builder) {
    // Stored before the open because build reads the size from win when the scene is made.
    win.w = w;
    win.h = h;
    const u64 sc = scale();
    win.slot = zel::open_popup(0, 0, w * sc, h * sc, title, kabi::LAYER_GHOST, builder);
    if (win.slot == zel::NONE) {
        zel::select_window(0);
        return false;
    }
    zel::select_window(win.slot); // the open leaves the caller's slot live
    // Answers for the selected window, so the select above must come first.
    win.handle = zel::window_handle();
    wm::set_attr(win.handle, kabi::ATTR_HIDDEN, 1);
    zel::select_window(0);
    return true;
}

u64 show_in(Win& win, u64 max_w, u64 max_h, i64 x, i64 y, u64 w, u64 h, const char* text) {
    if (win.slot == zel::NONE) return NO_WINDOW;
    // Cut as every text is: a cut through a joined word keeps its form.
    text::cut_joined(text, text ? std::strlen(text) : 0, TEXT_KEEP, win.text);
    const u64 sc = scale();
    // At scale 2 a width of 101 pixels becomes 51 logical units, so the window is 102 wide;
    // anything above max_w is cut to it.
    win.w = ceil_div(w, sc) < max_w ? ceil_div(w, sc) : max_w;
    win.h = ceil_div(h, sc) < max_h ? ceil_div(h, sc) : max_h;
    zel::select_window(win.slot);
    // A failed resize returns before the move and the unhide, so a hidden window stays hidden.
    if (!zel::resize_window(win.w * sc, win.h * sc)) {
        zel::select_window(0);
        return RESIZE_FAILED;
    }
    zel::request_relayout();
    zel::request_repaint();
    zel::select_window(0);
    // The frames run before the move and the unhide, so a hidden window has taken up its new size
    // and text by the time it appears.
    for (int i = 0; i < 3; ++i)
        zel::run_window(win.slot);
    wm::move(win.handle, x, y);
    wm::set_attr(win.handle, kabi::ATTR_HIDDEN, 0);
    return SHOWN;
}

// The slot and text are kept, so the next show reuses the same window.
void hide_in(const Win& win) {
    if (win.slot != zel::NONE) wm::set_attr(win.handle, kabi::ATTR_HIDDEN, 1);
}

} // namespace

bool init() {
    s = State{};
    if (!open(s.tip, TIP_W, TIP_H, "tooltip", {build_tip, nullptr})) return false;
    return open(s.toast, TOAST_W, TOAST_H, "toast", {build_toast, nullptr});
}

u64 show(i64 x, i64 y, u64 w, u64 h, const char* text) {
    return show_in(s.tip, TIP_W, TIP_H, x, y, w, h, text);
}

void hide() {
    hide_in(s.tip);
}

u64 show_toast(i64 x, i64 y, u64 w, u64 h, const char* text, u64 level) {
    // Set before show_in, which runs the frames that paint the stripe from it.
    if (s.toast.slot != zel::NONE) s.level = level;
    return show_in(s.toast, TOAST_W, TOAST_H, x, y, w, h, text);
}

void hide_toast() {
    hide_in(s.toast);
}

void move_toast(i64 x, i64 y) {
    if (s.toast.slot != zel::NONE) wm::move(s.toast.handle, x, y);
}

const char* tip_text() {
    return s.tip.text;
}
const char* toast_text() {
    return s.toast.text;
}
u64 toast_level() {
    return s.level;
}
u64 tip_slot() {
    return s.tip.slot;
}
u64 toast_slot() {
    return s.toast.slot;
}

void paint_bubble(i64 x, i64 y, i64 w, i64 h) {
    const u32 border = slot_rgb(SLOT_BORDER), bg = slot_rgb(SLOT_MENU_BG);
    // The two-fill path below needs an inner rectangle of at least 1 pixel, hence the limit of 3.
    if (theme::aa_old() || w < 3 || h < 3) {
        const i64 r = zel::radius_px();
        zel::fill_round_rect_rgb(x, y, w, h, r, bg);
        zel::stroke_round_rect_rgb(x, y, w, h, r, 1, border);
        return;
    }
    const u64 r = theme::radius_for_size(u64(w), u64(h));
    zel::fill_round_rect_rgb(x, y, w, h, 0, border);
    // Inset by 1 on each side, the background leaves a one-pixel border: 100 x 40 gets a 98 x 38
    // inside. Its radius is one less than r, and the test keeps a zero radius from becoming -1.
    zel::fill_round_rect_rgb(x + 1, y + 1, w - 2, h - 2, r ? i64(r) - 1 : 0, bg);
}

} // namespace tooltip
