// The library's state words, start-up, switches, frame result, caret and
// trace-line builders.
#include "wlib/lib.h"

#include <cstring>

#include "runtime/files.h"
#include "runtime/lx.h"
#include "runtime/trace.h"
#include "sys/screen.h"
#include "sys/sys.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "wlib/a11y.h"
#include "wlib/event.h"
#include "wlib/frame.h"
#include "wlib/keys.h"
#include "wlib/pointer.h"
#include "wlib/widget.h"
#include "wlib/window.h"
#include "wlib/wlib.h"

namespace wlib {
namespace {

// A marker switch not yet tested, found, or not found.
enum Marker : u64 { MARKER_UNTESTED = 0, MARKER_PRESENT = 1, MARKER_ABSENT = 2 };

// Words are chosen so that zero means the start state: focus is stored as id + 1, and windows_dead
// and caret_hidden are negated. Only current_region needs another value, which fresh() sets.
struct State {
    u64 current_window;
    u64 current_region;
    u64 focus; // widget + 1
    bool tracing;
    bool no_hit_test;
    bool canvas_takes_tab;
    bool windows_dead; // the server closed an ordinary window
    u64 resize_count;
    bool caret_blink;
    bool caret_hidden;
    i64 caret_last_ms;
    u64 caret_flips;
    u64 paintlog, fulldamage; // a Marker each
    bool idle_sleep;
    FrameResult result;
    GlyphInstallFn glyph_install;
};

constexpr State fresh() {
    State s{};
    s.current_region = NO_REGION;
    return s;
}

// Initialised at compile time, so other static initialisers may already call into it, for example
// to register a glyph installer.
constinit State g = fresh();

// Takes the place of a null installer, so init can make the call without a test.
bool no_glyph_installer() {
    return false;
}

// The file is looked up once and the answer kept in *cache; creating or removing it later changes
// nothing until reset() puts the cache back to untested.
bool marker(const char* path, u64* cache) {
    if (*cache == MARKER_UNTESTED) *cache = files::exists(path) ? MARKER_PRESENT : MARKER_ABSENT;
    return *cache == MARKER_PRESENT;
}

bool caret_kind(u64 kind) {
    return kind == K_TEXT_FIELD || kind == K_EDITOR;
}

} // namespace

// ---- start-up ------------------------------------------------------------

bool init(bool no_hit_test, bool screen_flag) {
    if (!screen::init(screen_flag)) return false;
    (void)(g.glyph_install ? g.glyph_install : no_glyph_installer)();
    // The widget table is a fixed array of MAXWD records of D_FIELDS words,
    // checked when it is compiled (widget.cpp), so it cannot be too small here.
    theme::load_overrides(THEME_OVERRIDES_FILE);
    // Only ever switches hit testing off: a later init with false does not turn it on again,
    // reset() does.
    if (no_hit_test) g.no_hit_test = true;
    if (files::exists(UITRACE_FILE)) {
        g.tracing = true;
        u64 px = u64(screen::ui_font_px());
        TraceLong()
            .text("font ui px=")
            .num(px)
            .text(" asc=")
            .num(text_ascent(FONT_UI, px))
            .text(" h=")
            .num(line_height(px))
            .emit();
    }
    // Needs g.tracing settled first. While tracing, the caret stays steady unless the blink file
    // exists, so no time-dependent "caret vis=" lines get into the trace.
    g.caret_blink = !g.tracing || files::exists(UIBLINK_FILE);
    g.caret_hidden = false;
    g.caret_last_ms = lx::monotonic_ms();
    widgets_install();
    return true;
}

void set_glyph_installer(GlyphInstallFn fn) {
    g.glyph_install = fn;
}

void reset() {
    frame_reset();
    pointer_reset();
    keys_reset();
    a11y_reset();
    menu_reset();
    window_reset();
    widget_reset();
    event_reset();
    anim_reset();
    draw_reset();
    kinds_reset();
    repaint_reset();
    widgets_reset();
    glyph_reset();
    // The installer registration survives, so an init after a reset installs the same renderer.
    // The library's own words are wiped last; the module resets above run with them still in
    // place.
    GlyphInstallFn keep = g.glyph_install;
    g = fresh();
    g.glyph_install = keep;
}

// ---- library-wide words ----------------------------------------------------

u64 current_window() {
    return g.current_window;
}
void set_current_window(u64 slot) {
    g.current_window = slot;
}
u64 current_region() {
    return g.current_region;
}
void set_current_region(u64 region) {
    g.current_region = region;
}
u64 focus() {
    return g.focus;
}
void set_focus_holder(u64 widget_plus_1) {
    g.focus = widget_plus_1;
}
bool tracing() {
    return g.tracing;
}
bool hit_test_off() {
    return g.no_hit_test;
}
bool canvas_takes_tab() {
    return g.canvas_takes_tab;
}
void set_canvas_takes_tab(bool on) {
    g.canvas_takes_tab = on;
}
bool windows_alive() {
    return !g.windows_dead;
}
void set_windows_alive(bool alive) {
    g.windows_dead = !alive;
}
u64 resize_count() {
    return g.resize_count;
}
void count_resize() {
    ++g.resize_count;
}
bool idle_sleep_enabled() {
    return g.idle_sleep;
}
void set_idle_sleep(bool on) {
    g.idle_sleep = on;
}

bool paintlog_enabled() {
    return marker(PAINTLOG_FILE, &g.paintlog);
}
bool fulldamage_enabled() {
    return marker(FULLDAMAGE_FILE, &g.fulldamage);
}

// ---- the frame's result -------------------------------------------------

void post_result(u64 widget, u64 kind, u64 value, u64 window) {
    // Overwrites what was posted before. The id is stored + 1 so that widget 0 differs from "no
    // result".
    g.result = {widget + 1, kind, value, window};
}
u64 result_kind() {
    return g.result.kind;
}
FrameResult frame_result() {
    return g.result;
}
void set_frame_result(const FrameResult& r) {
    g.result = r;
}
void result_reset() {
    g.result.widget_plus_1 = 0;
    g.result.kind = RESULT_NONE;
    g.result.value = 0;
}

// ---- the caret ----------------------------------------------------------

bool caret_blink_enabled() {
    return g.caret_blink;
}
bool caret_visible() {
    return !g.caret_hidden;
}
u64 caret_flips() {
    return g.caret_flips;
}

void caret_tick() {
    if (!g.caret_blink || g.focus == 0) return;
    u64 id = g.focus - 1;
    // Focus on any other kind has no caret, and the period is left untouched.
    if (!caret_kind(wd_get(id, D_KIND))) return;
    i64 now = lx::monotonic_ms();
    if (now < g.caret_last_ms + CARET_PERIOD_MS) return;
    // Counts from now rather than from the due time, so a late frame causes one flip and no
    // catching up: last 1000 and a frame at 1700 make the next flip due at 2200.
    g.caret_last_ms = now;
    u64 server = window_server_id(wd_get(id, D_WINDOW));
    // Asked only once the period has run out, so at most one query per 500 ms. If the server wants
    // a steady caret, a hidden one is shown again, and neither the flip count nor the trace
    // changes.
    if (server != 0 && wm::query(server, wm::Q_CARET_STEADY) == 1) {
        if (g.caret_hidden) {
            g.caret_hidden = false;
            invalidate_widget(id);
        }
        return;
    }
    g.caret_hidden = !g.caret_hidden;
    ++g.caret_flips;
    invalidate_widget(id);
    if (g.tracing)
        TraceShort()
            .text("caret vis=")
            .num(g.caret_hidden ? 0 : 1)
            .text(" n=")
            .num(i64(g.caret_flips))
            .emit();
}

void caret_restart() {
    // Tested before the flag is cleared: a caret that is already visible needs no repaint.
    if (g.caret_hidden && g.focus != 0) invalidate_widget(g.focus - 1);
    g.caret_hidden = false;
    g.caret_last_ms = lx::monotonic_ms();
}

// ---- trace lines --------------------------------------------------------

TraceLine::TraceLine(std::size_t keep) : keep_(keep) {
    // The prefix counts towards the limit, as does everything added later.
    put_text("wlib: ");
}

void TraceLine::put(char c) {
    // Characters past the limit are dropped silently. keep_ has to stay below BUFFER, as write()
    // puts the newline at buf_[n_].
    if (n_ < keep_) buf_[n_++] = c;
}

void TraceLine::put_text(const char* s) {
    for (; s && *s; ++s)
        put(*s);
}

// Outside bytes that could break or forge a line become \xNN.
void TraceLine::put_outside(const char* s, u64 n) {
    static const char hexd[] = "0123456789abcdef";
    for (u64 i = 0; s && i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The backslash is escaped too, so a text containing a literal \x0a cannot be taken for an
        // escaped newline. Bytes from 0x80 up pass unchanged, which keeps UTF-8 readable.
        if (c < 0x20 || c == 0x7f || c == '\\') {
            put('\\');
            put('x');
            // High digit first: a newline, 0x0a, becomes \x0a.
            put(hexd[c >> 4]);
            put(hexd[c & 15]);
        } else {
            put(char(c));
        }
    }
}

void TraceLine::write() {
    // n_ is not advanced, so size() still counts only the text. The buffer has no terminating NUL;
    // data() must be read together with size().
    buf_[n_] = '\n';
    lx::write(1, buf_, n_ + 1);
}

TraceLong::TraceLong() : TraceLine(KEEP) {}
TraceLong& TraceLong::text(const char* s) {
    put_text(s);
    return *this;
}
TraceLong& TraceLong::outside(const char* s, u64 n) {
    put_outside(s, n);
    return *this;
}
TraceLong& TraceLong::num(u64 v) {
    // Room enough for the 20 digits of the largest u64 and a NUL.
    char b[24];
    trace::format_uint(v, b);
    return text(b);
}
void TraceLong::emit() {
    write();
}

TraceShort::TraceShort() : TraceLine(KEEP) {}
TraceShort& TraceShort::text(const char* s) {
    put_text(s);
    return *this;
}
TraceShort& TraceShort::outside(const char* s, u64 n) {
    put_outside(s, n);
    return *this;
}
TraceShort& TraceShort::num(i64 v) {
    // The lowest i64 takes 19 digits, a sign and a NUL.
    char b[24];
    trace::format_int(v, b);
    return text(b);
}
void TraceShort::emit() {
    // The pid goes through the same limit of 180 as the text, so a line that is already full ends
    // without it. Emit once per builder: a second call would append the pid again.
    text(" pid=");
    num(i64(lx::getpid()));
    write();
}

void trace_always(const char* line) {
    char b[TraceLong::KEEP + 2];
    std::size_t n = std::strlen(line);
    // Leaves one byte for the newline, so at most 319 characters are written. No "wlib: " prefix
    // is added and nothing is escaped; the caller passes the line as it should appear.
    if (n > sizeof b - 1) n = sizeof b - 1;
    std::memcpy(b, line, n);
    b[n] = '\n';
    lx::write(1, b, n + 1);
}

// ---- clipboard and notifications ---------------------------------------------

std::int64_t clipboard_write(const void* data, std::size_t length) {
    return sys::clipboard_write(data, length);
}

std::int64_t clipboard_read(void* buf, std::size_t capacity) {
    return sys::clipboard_read(buf, capacity);
}

std::int64_t post_notification(std::int64_t level, const void* text, std::size_t length) {
    return sys::notify_post(level, text, length);
}

} // namespace wlib
