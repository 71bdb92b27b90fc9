// The program's spine: start-up brings every module to life in a fixed
// order (the settings before the geometry, the bar window with its pixel
// buffer and hooks before the first geometry apply, the tray, plugs and
// window list before the popups and the first layout), then the main loop
// drives everything once per turn with its schedule of periodic work, its
// change detection, its idle back-off and its exit.
#include <cstring>

#include "abi/services.h"
#include "runtime/files.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "runtime/start.h"
#include "sys/i18n.h"
#include "sys/kernel.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "taskbar/popups/calpop.h"
#include "taskbar/popups/notifc.h"
#include "taskbar/popups/qs.h"
#include "taskbar/popups/taskview.h"
#include "taskbar/popups/tooltip.h"
#include "taskbar/popups/traypop.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/window.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/app/zel.h"
#include "zel/text/glyph.h"

namespace taskbar {
namespace {

constexpr int EXIT_OK = 0, EXIT_FAILED = 1;
constexpr std::int64_t NS_PER_MS = 1'000'000;
constexpr u64 POWER_TRAY_BITS = kabi::power::EVENT_BATTERY | kabi::power::EVENT_SOURCE;
// The theme's mode on its way to the screen: painted at a periodic turn,
// with the window server after the next turn's frame and shown while the
// loop sleeps after it; saved then.
constexpr u64 MODE_NONE = 0, MODE_PAINTED = 1, MODE_SHOWN = 2;

void trace_line(const char* text) {
    trace(text);
    trace_end();
}

void trace_pair(const char* key, i64 v) {
    trace(key);
    trace_num(v);
}

// The arguments after the program's path: "once", and "--head" followed by
// an argument that starts with a screen digit (the later one wins).
bool parse_args(const start::StartupArgs* args) {
    bool once = false;
    const u64 n = args ? args->count : 0;
    for (u64 i = 1; i < n; ++i) {
        const char* a = start::arg(args, i);
        if (!a) continue;
        if (std::strcmp(a, "once") == 0) once = true;
        if (std::strcmp(a, "--head") != 0 || i + 1 >= n) continue;
        const char* next = start::arg(args, i + 1);
        if (next && next[0] >= '0' && next[0] <= char('0' + HEAD_MAX)) set_head(u64(next[0] - '0'));
    }
    return once;
}

// Opens the bar's toolkit window, always on top when the server allows.
bool open_bar_window(u64 w, u64 rows) {
    const char* title = tr_or("taskbar.title", "Taskbar");
    const zel::SceneBuilder build{a11y_build_closure, nullptr};
    return zel::open_layer_window(0, 0, w, rows, title, wm::LAYER_TOP, build) ||
           zel::open_layer_window(0, 0, w, rows, title, wm::LAYER_NORMAL, build);
}

void on_event_hook(u64 kind, i64 x, i64 y, i64 flags, u64 key, void*) {
    on_event(kind, x, y, flags, key);
}

void on_present_hook(void*) {
    on_present();
}

void a11y_click(u64 x, u64 y) {
    click(x, y);
}

// A start-up failure after the bar window was made: the window goes, so
// nothing is left half made, and the program ends with 1.
int no_surface(bool window_made) {
    if (window_made) {
        g.main.pixels_ready = false;
        wlib::window_destroy(app::window_id());
    }
    trace_line("taskbar: no surface");
    return EXIT_FAILED;
}

void create_popups() {
    if (!qs::init()) trace_line("taskbar: no quick settings");
    if (!tooltip::init()) trace_line("taskbar: no tooltip/toast host");
    if (!traypop::init()) trace_line("taskbar: no traypop");
    if (!calpop::init()) trace_line("taskbar: no calpop");
    if (!taskview::init()) trace_line("taskbar: no task view card");
    if (!notifc::init()) trace_line("taskbar: no notifc host");
}

void trace_ready(std::int64_t keys) {
    const Rect r = window_rect();
    trace_pair("taskbar: STEHT x=", r.x);
    trace_pair(" y=", r.y);
    trace_pair(" w=", r.w);
    trace_pair(" h=", r.h);
    trace_end();
    trace("taskbar: lang=");
    const char* lang = i18n::current_lang();
    trace_outside(lang, lang ? strnlen(lang, i18n::LANG_BYTES) : 0);
    trace_pair(" src=", i18n::language_source());
    trace_pair(" keys=", keys);
    trace_end();
    const NetviewCounts& n = netview_counts();
    trace_pair("taskbar: icons=", i64(n.states));
    trace_pair(" marks=", i64(n.marks));
    trace_pair(" sys=", i64(n.faking));
    trace_pair(" dateien=", i64(n.files));
    trace_pair(" kleinste=", i64(n.smallest));
    trace_end();
    trace_conf();
    trace_shape();
    trace("taskbar: ready ascent");
    trace_pair("=", i64(bar_ascent()));
    trace_end();
}

// The window decorations in the theme's colours and metrics; both are sent
// whether tracing is on or not. Start-up traces both counts, a theme
// change only the colours'.
void publish_deco(bool at_start) {
    const std::int64_t colours = wm::publish_deco_colours();
    trace_pair(at_start ? "taskbar: deko n=" : "taskbar: deko neu n=", colours);
    const std::int64_t metrics = wm::publish_deco_metrics();
    if (at_start) trace_pair("  form n=", metrics);
    trace_end();
    trace_glass();
}

void trace_state() {
    trace_pair("taskbar: state n=", i64(task_count()));
    trace_pair(" paints=", i64(paint_count()));
    trace_pair(" clicks=", i64(clicks()));
    trace_pair(" acts=", i64(acts()));
    trace_pair(" writes=", i64(config_writes()));
    trace_pair(" zel=", i64(bridge::vector_draws()));
    trace_pair(" zelx=", i64(bridge::fallback_draws()));
    trace_pair(" zelg=", i64(bridge::fallback_reasons()));
    trace_end();
}

void trace_stats() {
    const MainState& m = g.main;
    trace_pair("taskbar: round=", i64(m.stat_turn));
    trace_pair(" sb=", i64(m.every10));
    trace_pair(" sbt=", i64(m.tray_changes));
    trace_pair(" px=", i64(copied_pixels()));
    trace_pair(" soll=", i64(expected_pixels()));
    trace_pair(" null=", i64(empty_bands()));
    trace_pair(" pm=", i64(paint_count()));
    trace_pair(" qw=", i64(m.flags_seen));
    trace_pair(" q=", i64(m.idle_turns));
    trace_end();
}

// The periodic work of a turn: tray texts, plugs, theme, language and the
// settings file. True when the bar's look changed.
bool periodic() {
    MainState& m = g.main;
    bool changed = false;
    ++m.every10;
    if (tray_update()) {
        ++m.tray_changes;
        changed = true;
    }
    changed = plugs_update() || changed;
    const bool polled = theme::poll();
    const u64 h = theme::hash();
    if (polled || h != m.theme_hash) {
        publish_deco(false);
        qs::retheme();
        changed = true;
    }
    m.theme_hash = h;
    const bool due = config_check_due(m.idle_turns);
    if (due && i18n::reload_if_changed() != 0) {
        tray_update();
        changed = true;
    }
    // A changed file is laid out again: its pins, labels or clock as well
    // as a bar that goes elsewhere.
    // A save kept from the file goes again at its own pace, never sooner
    // (each try may cost the loop a write and its syncs), nor later, also
    // between the once-a-second looks of a quiet bar; until it is in the
    // file, the file is looked at only at those tries (each follows the
    // file's other keys). While a drop waits for its save,
    // the file's text would undo it in the bar: the look waits too.
    const bool look = g.config.save_pending != 0 ? config_retry_due() : due;
    const u64 reread = look && !drop_save_due() ? config_reread() : 0;
    if (reread & REREAD_PLACES_BAR) geometry_follow_settings();
    changed = changed || reread != 0;
    return changed;
}

} // namespace

int start_up(const start::StartupArgs* args, bool* once) {
    MainState& m = g.main;
    lx::rt_sigaction_ignore(lx::sig_chld); // started programs are reaped by the kernel
    trace_init(args);
    *once = parse_args(args);
    if (files::exists("/etc/uitrace")) set_text_trace(true);
    const std::int64_t keys = i18n::init();

    // The toolkit (canvas bridge, glyph renderer, field editor) and the
    // window library, once.
    if (!zel::init_once()) return no_surface(false);
    glyph::install();
    theme::load_default();
    netview_load_all();

    set_head_rect({0, 0, screen::width(), screen::height()});
    head_select();
    bar_ascent(); // measured once, for the bar's text placement
    config_defaults();
    config().from_file = config_read(); // the trace's source: "file" or "default"
    geometry_update();

    // The window and its buffer are sized for the largest bar the screen
    // can carry, so no later change of edge or thickness makes them again.
    const Rect head = head_rect();
    const u64 w = u64(head.w), h = u64(head.h);
    const u64 rows = pixel_rows(w, h);
    if (!open_bar_window(w, rows)) return no_surface(false);
    const u64 id = zel::window_handle();
    if (id == 0 || kcall::is_error(std::int64_t(id))) return no_surface(true);
    set_window_id(id);
    if (!pixels_alloc(w, h)) return no_surface(true);
    zel::set_event_hook({on_event_hook, nullptr});
    zel::set_present_hook({on_present_hook, nullptr});
    m.pixels_ready = true;
    set_click_handler(a11y_click);
    if (kcall::is_error(wm::set_attr(id, wm::ATTR_FRAME, 0))) return no_surface(true);
    if (kcall::is_error(wm::set_attr(id, wm::ATTR_LAYER, wm::LAYER_TOP))) {
        trace_line("taskbar: no layer 2 -- not root?");
        wm::set_attr(id, wm::ATTR_LAYER, wm::LAYER_NORMAL);
        config_refuse_ontop();
    }
    start_instances(); // the bar stands: further screens get theirs now

    geometry_apply();
    tray_update();
    plugs_update();
    windows_update();
    create_popups();
    geometry_apply();
    layout();
    paint(false);
    trace_ready(keys);
    paint(true);
    trace_geom();
    publish_deco(true);
    return EXIT_OK;
}

namespace {

// The chevron shows the tray popup's state: however the popup closed
// (Escape, a press outside, a pick, the clock, another popup), the chevron
// closes with it and hides the plugs it showed. It follows the state, not
// a change of it, which a popup opened and shut within one turn never
// shows.
void chevron_follow() {
    const bool open = traypop::is_open();
    if (open == chevron_open()) return;
    set_chevron_open(open);
    tray_update();
    layout();
    paint(true);
}

} // namespace

bool turn() {
    MainState& m = g.main;
    // A choice the user made (the dark tile's mode, a drop) is saved once
    // the bar shows it: a paint reaches the window server with the
    // toolkit's next frame (input_poll), the server shows it while the
    // loop sleeps after that, and only then come the save and its syncs,
    // so that a slow disk never comes between the choice and the screen.
    // A choice made after that paint waits for the next.
    if (m.mode_stage == MODE_SHOWN && theme::mode_pending() == m.mode_painted) theme::save_pending();
    if (m.mode_stage == MODE_SHOWN) m.mode_stage = MODE_NONE;
    if (m.drops_shown) drop_save();
    input_poll();
    // What was painted before this frame, a drop among its events too, is
    // with the window server now.
    if (m.mode_stage == MODE_PAINTED) m.mode_stage = MODE_SHOWN;
    m.drops_shown = drop_save_due();
    if (!zel::running()) m.keep_running = false;

    if (pin_pressed()) pin_drag();
    if (edge_drag_on()) edge_drag();

    bool popup = qs::poll();
    one_popup(); // quick settings opened by its hot key
    const Rect bar = bar_rect();
    const Box tv = taskview_rect();
    taskview::set_button_rect(i64(tv.x) + bar.x, i64(tv.y) + bar.y, i64(tv.w), i64(tv.h));
    popup = taskview::poll() || popup;
    popup = traypop::poll() || popup;
    chevron_follow();
    popup = calpop::poll() || popup;
    const TrayField& bell = *tray_field(FIELD_NOTIFY);
    notifc::set_bell_rect(bell.x + bar.x, bell.y + bar.y, bell.w, bell.h);
    popup = notifc::poll() || popup;

    hotkeys();
    hover();
    toast_poll();
    context_result();
    autohide();

    ++m.count;
    if (m.count >= m.next_follow) {
        m.next_follow = m.count + EVERY_FOLLOW;
        follow_screen();
        if (screen_lost()) m.keep_running = false;
    }
    bool changed = hover_tips();
    changed = dnd_raise() || changed;
    if (m.count >= m.next_windows) {
        m.next_windows = m.count + EVERY_WINDOWS;
        changed = windows_update() || changed;
    }
    const std::int64_t power = sys::sys_power_events();
    const bool power_event = !kcall::is_error(power) && power != 0;
    if (power_event) {
        ++m.power_events;
        if ((u64(power) & POWER_TRAY_BITS) != 0) changed = tray_update() || changed;
    }
    const bool periodic_turn = m.count >= m.next_periodic;
    if (periodic_turn) {
        m.next_periodic = m.count + EVERY_PERIODIC;
        changed = periodic() || changed;
    }
    if (changed && shown()) {
        layout();
        paint(true);
        trace_state();
    }
    // The periodic turn paints the theme's mode as it is now.
    if (periodic_turn) {
        m.mode_stage = MODE_PAINTED;
        m.mode_painted = theme::mode_pending();
    }
    qs::poll(); // a second look, for what this turn's work opened
    one_popup();

    ++m.stat_turn;
    if (m.stat_turn >= m.next_stat_turn) {
        m.next_stat_turn = m.stat_turn + STATS_EVERY;
        trace_stats();
        m.flags_seen = 0;
    }

    const i64 px = screen::pointer_x(), py = screen::pointer_y();
    u64 flags = 0;
    if (changed) flags |= ACT_CHANGED;
    if (popup) flags |= ACT_POPUP;
    if (pin_pressed() || edge_drag_on()) flags |= ACT_DRAG;
    if (power_event) flags |= ACT_POWER;
    if (px != m.last_px || py != m.last_py) flags |= ACT_POINTER;
    m.flags_seen |= flags;
    m.idle_turns = flags != 0 ? 0 : m.idle_turns + 1;

    if (m.idle_turns > QUIET_TURNS) {
        ++m.count; // the longer sleep counts twice, so periodic work keeps its pace
        lx::nanosleep(QUIET_TURN_MS * NS_PER_MS);
    } else {
        lx::nanosleep(TURN_MS * NS_PER_MS);
    }
    m.last_px = px;
    m.last_py = py;
    return m.keep_running;
}

int main(const start::StartupArgs* args) {
    bool once = false;
    if (const int rc = start_up(args, &once); rc != EXIT_OK || once) return rc;
    g.main.theme_hash = theme::hash();
    while (g.main.keep_running)
        turn();
    end_loop();
    return EXIT_OK;
}

void end_loop() {
    // A drop the end came before its frame's sleep is saved now.
    drop_save();
    // Whichever way the loop ended, a choice the user saw whose save
    // still waits gets its last try, or is named as not saved.
    config_last_try();
    theme::save_last();
}

u64 idle_turns() {
    return g.main.idle_turns;
}

u64 schedule_count() {
    return g.main.count;
}

} // namespace taskbar
