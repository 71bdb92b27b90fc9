// Window state and window slots: the per-window records, their reset
// values, switching the live window, whether a window needs a frame, the
// run of one window's frame, the app hooks, the live window's accessors
// and the scale helpers.
#include <cstdlib>
#include <cstring>
#include <new>

#include "sys/utf8.h"
#include "wlib/wlib.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/palette.h"

namespace zel {

namespace {

// Keeps one process-wide state with a table of window records and a pointer to the live one,
// through which the accessors and scale helpers read. The first record is allocated when live() is
// first called; other windows become live only through a switch. A switch saves the outgoing
// window's app binding, restores the incoming one's and then changes the current slot. Running a
// window's frame is such a switch, the frame itself and a switch back.
State g_state = {};

// The globals as at process start.
void globals_initial(State& s) {
    // Overwrites the slot pointers without freeing them, so records must be released first, as
    // reset() does.
    s = State{};
    s.slot_count = 1;
    // Matches no slot, so the present hook stays silent until set_event_hook names a window.
    s.hook_slot = ~u64(0);
    s.band_node = NONE;
    s.content_node = NONE;
    for (u64 i = 0; i < SCROLL_AREAS; ++i) {
        s.area_anchor[i] = NONE;
        s.area_synced[i] = NONE;
    }
}

// Its constructor runs during static initialisation; being defined after g_state, it finds that
// object ready.
struct InitGlobals {
    InitGlobals() { globals_initial(g_state); }
} g_init_globals;

WindowState* allocate_record() {
    // Zeroed memory is the starting state and no constructor runs; the values that must not be
    // zero come from state_reset.
    void* p = std::calloc(1, sizeof(WindowState));
    return static_cast<WindowState*>(p);
}

// The record of slot i, allocated on first use; null when that fails.
WindowState* record_of(u64 i) {
    if (i >= MAX_WINDOWS) return nullptr;
    if (!g_state.slots[i]) g_state.slots[i] = allocate_record();
    return g_state.slots[i];
}

void set_all(u64* words, u64 n, u64 v) {
    for (u64 i = 0; i < n; ++i)
        words[i] = v;
}

} // namespace

State& state() {
    return g_state;
}

WindowState& live() {
    State& s = g_state;
    if (!s.live) {
        s.live = record_of(s.current_slot);
        if (!s.live) std::abort(); // no memory for the first record: nothing can run
        // g_state.live must be set by now, since state_reset writes through it. The flag limits
        // this to the first record.
        if (!s.state_reset_done) {
            state_reset();
            s.state_reset_done = true;
        }
    }
    return *s.live;
}

// Copies text into the live window's arena and returns the copy, always terminated and cut at max
// or at the space left. The pointer is good only while that arena is not cleared or reused; null
// counts as empty text.
const char* keep_text(const char* text, u64 max, u64* len) {
    WindowState& w = live();
    if (!text) text = "";
    const u64 room = w.text_used < TEXT_ARENA ? TEXT_ARENA - w.text_used - 1 : 0; // one byte for the NUL
    const u64 limit = max < room ? max : room;
    const u64 n = utf8::cut_length_cstr(text, limit);
    // With the arena full the result is an empty string at its last byte. That byte already holds
    // the NUL of the text kept last, so nothing is damaged.
    char* out = w.text_arena + (w.text_used < TEXT_ARENA ? w.text_used : TEXT_ARENA - 1);
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
    if (w.text_used < TEXT_ARENA) w.text_used += n + 1;
    if (len) *len = n;
    return out;
}

// ---- reset and slots ----

void state_reset() {
    // Expects a zeroed record and sets only what must differ from zero; it is no way to clear a
    // used one. Most of these are NONE because 0 is a valid node or index. It uses g_state.live,
    // not live(), because live() calls it.
    WindowState& w = *g_state.live;
    w.scale = 1;
    w.relayout = 1;
    w.box_synced = NONE;
    w.caret_visible = 1;
    set_all(w.field_node, MAX_FIELDS, NONE);
    w.textarea.node = NONE;
    set_all(w.lists.node, LISTS, NONE);
    set_all(w.lists.columns, LISTS, 1);
    set_all(w.lists.row_height, LISTS, LIST_ROW_HEIGHT);
    w.lists.last_press_list = NONE;
    w.lists.last_press_row = NONE;
    w.lists.clicked_column = NONE;
    w.lists.press_list = NONE;
    w.lists.scrollbar_list = NONE;
    w.lists.drop_row = NONE;
    w.lists.drop_target_list = NONE;
    w.lists.drop_target_row = NONE;
    for (u64 i = 0; i < MAX_VALUES; ++i) {
        w.values[i].key = NONE;
        w.values[i].node = NONE;
    }
    for (u64 i = 0; i < CANVAS_NODES; ++i)
        w.canvas_nodes[i].node = NONE;
    for (picker::Picker& p : w.pickers.items) {
        p.node = NONE;
        p.zoom = picker::ZOOM_NATURAL;
    }
    w.pickers.selecting = NONE;
    w.pickers.panning = NONE;
    set_all(w.editors.node, EDITOR_HOSTS, NONE);
    set_all(w.editors.view, EDITOR_HOSTS, NONE);
    w.editors.drag = NONE;
    w.dialog.button_count = DIALOG_DEFAULT_BUTTONS;
    w.dialog.progress = dialog::NO_PROGRESS;
    w.binding = app::binding_initial();
}

void state_clear() {
    WindowState* w = g_state.live;
    // The scene's node storage belongs to the record: keep it for reuse.
    scene::Scene keep = w->scene;
    // The scene is copied out before and put back after, or the pointer to its storage would be
    // lost. The binding is wiped as well and gets its initial value again in state_reset.
    std::memset(static_cast<void*>(w), 0, sizeof(WindowState));
    w->scene = keep;
    scene::reset(&w->scene);
    state_reset();
}

bool save_current() {
    WindowState* w = record_of(g_state.current_slot);
    if (!w) return false;
    app::binding_save(&w->binding);
    return true;
}

// Leaves current_slot alone; the caller changes it afterwards. Without a record the live window
// stays as it was.
void load_slot(u64 i) {
    WindowState* w = record_of(i);
    if (!w) return;
    g_state.live = w;
    app::binding_restore(&w->binding);
}

bool select_window(u64 i) {
    State& s = g_state;
    if (i >= s.slot_count) return false;
    // Makes sure the current window has its record before anything is saved into it.
    live();
    if (i == s.current_slot) return true;
    // A slot without a record is refused, not created. This and the save come before load_slot, so
    // a failure leaves the current window live.
    if (!s.slots[i]) return false;
    if (!save_current()) return false;
    load_slot(i);
    s.current_slot = i;
    return true;
}

u64 current_slot() {
    return g_state.current_slot;
}

u64 slot_count() {
    return g_state.slot_count;
}

bool needs_frame(u64 i) {
    State& s = g_state;
    if (i >= s.slot_count) return false;
    const WindowState* w = s.slots[i];
    if (!w) return false;
    // A record's binding is refreshed only when its window is switched away from, so for the
    // current window the app is asked directly.
    const u64 canvas = i == s.current_slot ? app::canvas_widget() : w->binding.canvas;
    // Suspension outranks every reason below, even a window's first paint.
    if (w->suspended != 0) return false;
    if (w->frames_painted == 0 || w->relayout) return true;
    // Windows with a caret to blink: fields, the text area, editor views.
    if (w->field_count > 0 || w->textarea.node != NONE || w->editors.count > 0 || w->dialog.open) return true;
    if (w->pending_action != 0) return true;
    if (wlib::resize_count() != w->resize_seen) return true;
    if (runner::wants_redraw(&w->runner)) return true;
    return wlib::event_count(canvas) != 0;
}

u64 run_window(u64 i) {
    State& s = g_state;
    const u64 previous = s.current_slot;
    if (i >= s.slot_count || !needs_frame(i)) return 0;
    // Set before the switch and cleared on both ways out, before the previous window comes back.
    app::set_in_frame(1);
    if (!select_window(i)) {
        // The window cannot be made live: no frame runs, in any window.
        app::set_in_frame(0);
        return 0;
    }
    const u64 result = frame();
    app::set_in_frame(0);
    select_window(previous);
    return result;
}

// ---- hooks ----

void set_event_hook(EventHook hook) {
    g_state.event_hook = hook;
    // Ties the hooks to the window that is current now, not to the one current when an event
    // arrives.
    g_state.hook_slot = g_state.current_slot;
}

void consume_event() {
    g_state.consumed = true;
}

void set_present_hook(PresentHook hook) {
    // Does not record a window: paint() calls this hook only while hook_slot is the current slot,
    // and set_event_hook is what sets that.
    g_state.present_hook = hook;
}

// ---- accessors ----

scene::Scene* scene() {
    return &live().scene;
}

stylesheet::Stylesheet* stylesheet() {
    return &live().stylesheet;
}

runner::SceneRunner* runner() {
    return &live().runner;
}

SceneBuilder* builder_cell() {
    return &live().builder;
}

u64 key_count() {
    return live().key_count;
}

u64 take_key() {
    WindowState& w = live();
    const u64 k = w.take_key;
    // Reading consumes the key, so a second call gives 0 until another key is stored.
    w.take_key = 0;
    return k;
}

u64 last_key() {
    return live().last_key;
}

u64 frames_painted() {
    return live().frames_painted;
}

u64 rebuilds() {
    return live().rebuilds;
}

u64 scale() {
    return live().scale;
}

u64 logical_width() {
    const u64 s = live().scale;
    // Rounds down: 801 pixels at scale 2 give 400. A scale of 0 returns the pixel width instead of
    // dividing by it.
    return s ? app::width() / s : app::width();
}

u64 logical_height() {
    const u64 s = live().scale;
    return s ? app::height() / s : app::height();
}

u32 key_at(i64 x, i64 y) {
    WindowState& w = live();
    const u64 n = scene::hit(&w.scene, double(x), double(y));
    // Returns 0 for a point that hits no node, the same answer as for a node whose key is 0.
    if (n == scene::NONE) return 0;
    return scene::key(&w.scene, n);
}

void focus_main_widget() {
    wlib::set_focus(app::canvas_widget());
}

u32* surface_pixels() {
    return app::pixels();
}

// A box at x -30 with width 40 still reaches 10 pixels in and counts as visible. The negated test
// also skips NaN positions. The right and bottom edges are not checked.
bool element_off_canvas(const element::Element* e) {
    // A box scrolled partly above or left of the canvas still shows its
    // rest: only one wholly beyond those edges (or not placed) is skipped.
    return !(e->x + e->w > 0 && e->y + e->h > 0);
}

i64 menu_x() {
    return live().menu_x;
}

i64 menu_y() {
    return live().menu_y;
}

// ---- scale helpers ----

i64 scale_px(i64 v) {
    return v * i64(live().scale);
}

double scale_px_f(double v) {
    return v * double(live().scale);
}

i64 row_height() {
    return scale_px(22);
}

namespace {
double metric_scaled(u64 m) {
    const palette::Palette* p = app::palette();
    // Without a palette every metric is 0, so corners come out square.
    const i64 v = p ? p->metrics[m] : 0;
    return double(v) * double(live().scale);
}
} // namespace

double card_radius_f() {
    return metric_scaled(palette::radius_card);
}

double radius_f() {
    return metric_scaled(palette::radius_control);
}

double field_radius_f() {
    return metric_scaled(palette::radius_input);
}

i64 radius_px() {
    const palette::Palette* p = app::palette();
    return (p ? p->metrics[palette::radius_control] : 0) * i64(live().scale);
}

double diff_or_zero(double a, double b) {
    // Never negative: 5 and 3 give 2, 3 and 5 give 0.
    return b < a ? a - b : 0.0;
}

double half_if_rounded(double v) {
    // The card radius stands for the whole theme: when it is 0, shapes that would have round ends
    // get square ones.
    return card_radius_f() != 0.0 ? v / 2.0 : 0.0;
}

// ---- reset (tests) ----

void reset() {
    for (u64 i = 0; i < MAX_WINDOWS; ++i) {
        if (!g_state.slots[i]) continue;
        // The scene goes first because it lives inside the record freed next. globals_initial then
        // drops the stale pointers and the reset flag, so the next live() starts afresh.
        scene::release(&g_state.slots[i]->scene);
        std::free(g_state.slots[i]);
    }
    globals_initial(g_state);
}

} // namespace zel
