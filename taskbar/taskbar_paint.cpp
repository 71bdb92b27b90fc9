// The whole bar painted into its pixel buffer: background and edge line,
// start button, task-view button, chevron, pins, task buttons, the quick
// area's highlight, the seven tray fields, the plugs and the hover text.
// The window library's drawing interface renders into the paint strip, so
// the bar is painted in bands of the strip's rows (at most BAND_ROWS), each
// clipped to its rows and stored into the buffer; after the last band the
// bar window is asked to present it. The single elements come from the
// button painters; this file decides what goes where, in which order.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/icon.h"
#include "wlib/wlib.h"
#include "zel/text/text.h"

namespace taskbar {
namespace {

// Symbol-font glyphs of the bar.
constexpr std::uint32_t LOGO_GLYPH = 0xE0A2, TASKVIEW_GLYPH = 0xE043, CHEVRON_OPEN_GLYPH = 0xE067,
                        CHEVRON_CLOSED_GLYPH = 0xE066;
// The logo glyph's margin in its box; the task-view glyph's in its button.
constexpr u64 LOGO_GLYPH_MARGIN = 4, TASKVIEW_GLYPH_MARGIN = 8;
// A plug's name keeps this room in its box and starts this far in; the
// hover text the same in its panel.
constexpr u64 PLUG_ROOM = 10, PLUG_TEXT_X = 5, HOVER_ROOM = 6, HOVER_TEXT_X = 3;
// The hover text is drawn only in more free room than this.
constexpr u64 HOVER_MIN_ROOM = 20;
// Tray fields: the symbol's distance from the field's left (times the
// scale), a network image's distance, the text's, a right-aligned clock's
// margin (times the scale) and the top of lines that do not fit.
constexpr u64 SYMBOL_X_UNITS = 4, IMAGE_GAP = 2, TEXT_GAP = 4, CLOCK_MARGIN_UNITS = 6;
constexpr u64 FIELD_QUICK_LAST = FIELD_BATTERY; // fields the quick area gathers: 0 .. this
constexpr const char* FIELD_NAMES[TRAY_FIELDS] = {"net", "snd", "battery", "clock", "noti", "lang", "remote"};
constexpr const char* ICON_NAMES[] = {"net", "snd", "bat"};
// Texts of the bar are at most this long.
constexpr std::size_t TEXT_BYTES = HOVER_BYTES;

u64 scale() {
    return u64(screen::ui_scale());
}

u32 slot(int s) {
    return u32(theme::colour(s));
}

u64 min2(u64 a, u64 b) {
    return a < b ? a : b;
}

void key_num(const char* key, i64 v) {
    trace(key);
    trace_num(v);
}

void key_text(const char* key, const char* text) {
    trace(key);
    trace_outside(text, str_len(text));
}

void trace_rect(u64 x, u64 y, u64 w, u64 h) {
    key_num(" x=", i64(x));
    key_num(" y=", i64(y));
    key_num(" w=", i64(w));
    key_num(" h=", i64(h));
}

// The first bytes of text (cut at a character's end) into out.
void copy_text(char* out, const char* text) {
    text::cut_joined(text, std::strlen(text), TEXT_BYTES - 1, out);
}

// A copy of text shortened until, with room added, it fits width; it
// keeps at least its first character.
void shortened(char* out, const char* text, u64 width, u64 room) {
    copy_text(out, text);
    if (text_width(out) + room > width) fit_text(out, TEXT_BYTES, width > room ? width - room : 0);
}

// ---- the elements ------------------------------------------------------------

void paint_start(bool traced, u64* label) {
    const Box r = start_rect();
    const bool labelled = config().labels != LABELS_NEVER;
    const char* text = labelled ? tr_or("taskbar.start", "Start") : "";
    const Image symbol = labelled ? app_symbol("launcher") : Image{};
    *label = draw_button(r.x, r.y, r.w, r.h, text, false, false, Image{}, symbol);
    if (labelled || draw_mark(r.x, r.y, r.w, r.h, traced)) return;
    if (!have_glyphs() || r.w < LOGO_GLYPH_MARGIN || r.h < LOGO_GLYPH_MARGIN) return;
    const u64 m = min2(r.w - LOGO_GLYPH_MARGIN, r.h - LOGO_GLYPH_MARGIN);
    if (wlib::icon_glyph_draw(LOGO_GLYPH, r.x + ((r.w - m) >> 1), r.y + ((r.h - m) >> 1), m,
                              slot(SLOT_TEXT)) &&
        traced) {
        key_num("taskbar: marke vektor px=", i64(m));
        trace_end();
    }
}

void paint_taskview_and_chevron(bool traced) {
    const Box tv = taskview_rect();
    if (tv.w != 0) {
        const u64 h = tv.h;
        draw_symbol_button(tv.x, tv.y, tv.w, h, TASKVIEW_GLYPH,
                           h > TASKVIEW_GLYPH_MARGIN ? h - TASKVIEW_GLYPH_MARGIN : 0);
        if (traced) {
            key_num("taskbar: taskview x=", i64(tv.x));
            key_num(" y=", i64(tv.y));
            key_num(" w=", i64(tv.w));
            key_num(" h=", i64(tv.h));
            trace_end();
        }
    }
    const Box ch = chevron_rect();
    if (ch.w != 0) {
        const bool open = chevron_open();
        draw_symbol_button(ch.x, ch.y, ch.w, ch.h, open ? CHEVRON_OPEN_GLYPH : CHEVRON_CLOSED_GLYPH,
                           size16());
        if (traced) {
            key_num("taskbar: chevron x=", i64(ch.x));
            key_num(" y=", i64(ch.y));
            key_num(" w=", i64(ch.w));
            key_num(" h=", i64(ch.h));
            key_num(" open=", open ? 1 : 0);
            trace_end();
        }
    }
}

// The initial of the first of the names that has one: its first character
// that shows ink, a to z in capitals; empty when neither has any.
void initial_of(const char* first, std::size_t first_cap, const char* second, std::size_t second_cap,
                char (&out)[text::INITIAL_BYTES]) {
    if (text::initial(first, strnlen(first, first_cap), out, sizeof out) == 0 && second)
        text::initial(second, strnlen(second, second_cap), out, sizeof out);
}

// An app's button without label and symbol would be an empty pill: it shows
// the initial, or the generic symbol when the names have none.
void draw_app_button(u64 x, u64 y, u64 w, u64 h, const char* label, bool focused, bool hidden, Image mark,
                     Image symbol, const char* name, std::size_t name_cap, const char* title,
                     std::size_t title_cap, bool running, u64* at) {
    char initial[text::INITIAL_BYTES] = {};
    const char* text = label;
    if (label[0] == '\0' && !symbol) {
        initial_of(name, name_cap, title, title_cap, initial);
        text = initial;
    }
    // A narrow button's label or initial is cut at its own edges, never
    // drawn over its neighbours.
    const i64 x0 = screen::clip_x0(), y0 = screen::clip_y0(), x1 = screen::clip_x1(), y1 = screen::clip_y1();
    const i64 cx0 = std::max(x0, i64(x)), cy0 = std::max(y0, i64(y));
    screen::set_clip(cx0, cy0, std::max(cx0, std::min(x1, i64(x + w))),
                     std::max(cy0, std::min(y1, i64(y + h))));
    const u64 foot = running ? running_foot() : 0;
    *at = draw_button(x, y, w, h, text, focused, hidden, mark, symbol, foot,
                      text == initial && text[0] != '\0');
    // The generic symbol, too, stands clear of the foot and the row above it.
    const u64 above = h > foot + 1 ? h - foot - 1 : h;
    if (text[0] == '\0' && !symbol) draw_generic_symbol(x, y, w, foot != 0 ? above : h);
    screen::set_clip(x0, y0, x1, y1);
}

void paint_pins(bool traced) {
    const u64 badges = config().badges;
    for (u64 p = 0; p < pin_count(); ++p) {
        const Pin& pn = *pin(p);
        if (pn.w == 0) continue;
        const bool running = pn.running < MAX_BUTTONS;
        const TaskButton* b = running ? task_button(pn.running) : nullptr;
        const Image symbol = app_symbol(pn.name);
        // A pin takes the fallback of a task button.
        u64 at = 0;
        draw_app_button(pn.x, pn.y, pn.w, pn.h, "", b && b->focused, false, Image{}, symbol, pn.name,
                        sizeof pn.name, nullptr, 0, b != nullptr, &at);
        if (b) {
            draw_running(pn.x, pn.y, pn.w, pn.h, b->focused != 0);
            draw_group_dots(b->window_count);
            const u64 count = app_window_count(pn.name);
            if (badges != 0 && count >= badges) draw_badge(pn.x, pn.y, pn.w, count, traced);
        }
        if (!traced) continue;
        trace("taskbar: pin ");
        trace_outside(pn.name, strnlen(pn.name, APP_BYTES));
        trace_rect(pn.x, pn.y, pn.w, pn.h);
        key_num(" sym=", symbol ? 1 : 0);
        key_num(" laeuft=", running ? 1 : 0);
        trace_end();
    }
}

void trace_button(u64 i, const TaskButton& b, Image symbol, Image mark, u64 label) {
    const ButtonRecords& r = button_records();
    if (r.pill_w != 0) {
        key_num("taskbar: pille i=", i64(i));
        key_num(" x=", i64(r.pill_x));
        key_num(" w=", i64(r.pill_w));
        key_num(" tx=", i64(r.label_x));
        key_num(" tw=", i64(r.label_w));
        trace_end();
    }
    if (symbol) {
        key_num("taskbar: sym btn=", i64(i));
        key_text(" app=", b.app);
        key_num(" w=", i64(icon::symbol_width(symbol.bytes, symbol.len)));
        key_num(" gemalt=", i64(r.symbol_w));
        key_num(" knopf=", i64(b.h));
        key_num(" ink=", i64(symbol_opaque_count(symbol)));
        trace_end();
    }
    key_num("taskbar: btn i=", i64(i));
    key_num(" id=", i64(b.window_id));
    trace_rect(b.x, b.y, b.w, b.h);
    key_num(" hidden=", i64(b.minimised));
    key_num(" focus=", i64(b.focused));
    key_text(" t=", b.fitted);
    if (b.net_mark != 0) {
        key_num(" netv=", i64(b.net_mark));
        if (mark) {
            key_num(" mkx=", i64(r.mark_x));
            key_num(" mky=", i64(r.mark_y));
        }
    }
    trace_end();
    key_num("taskbar: grp i=", i64(i));
    key_num(" n=", i64(b.window_count));
    trace_end();
    trace_text("button", label >> 32, label & 0xFFFFFFFFu, r.label_ink, r.label_under, b.fitted);
}

void paint_task_buttons(bool traced, bool first_band) {
    const Rect bar = bar_rect();
    for (u64 i = 0; i < task_count() && i < MAX_BUTTONS; ++i) {
        const TaskButton& b = *task_button(i);
        if (b.w == 0) continue;
        const Image mark = mark_image(b.net_mark), symbol = app_symbol(b.app);
        u64 at = 0;
        draw_app_button(b.x, b.y, b.w, b.h, b.fitted, b.focused != 0, b.minimised != 0, mark, symbol, b.app,
                        sizeof b.app, b.title, sizeof b.title, true, &at);
        draw_running(b.x, b.y, b.w, b.h, b.focused != 0);
        draw_group_dots(b.window_count);
        // The window server learns where the window's button is once per paint.
        if (first_band && b.window_id != 0)
            wm::set_geometry(b.window_id, bar.x + i64(b.x), bar.y + i64(b.y), i64(b.w), i64(b.h));
        if (traced) trace_button(i, b, symbol, mark, at);
    }
}

void trace_icon(u64 which, std::uint32_t code, u64 x, u64 y, bool drawn) {
    if (!drawn) {
        key_text("taskbar: noglyph field=", ICON_NAMES[which]);
        trace_end();
        return;
    }
    key_text("taskbar: icon field=", ICON_NAMES[which]);
    key_num(" id=", i64(code));
    key_num(" x=", i64(x));
    key_num(" y=", i64(y));
    key_num(" px=", i64(size16()));
    trace(" inkbox=");
    trace_num(i64(wlib::icon_glyph_width(code, size16())));
    trace("x");
    trace_num(i64(wlib::icon_glyph_height(code, size16())));
    if (which == 0) key_num(" state=", i64(tray_status().net_state));
    trace_end();
}

// A status glyph in its box at the field's left; the width it takes.
u64 status_glyph(u64 which, std::uint32_t code, int colour, u64 x, u64 y, u64 h, bool traced) {
    if (!have_glyphs()) {
        if (traced) trace_icon(which, code, x, y, false);
        return 0;
    }
    const bool drawn = wlib::icon_glyph_draw_centered(code, x, y, size16(), h, size16(), slot(colour));
    if (traced) trace_icon(which, code, x, y, drawn);
    return drawn ? icon_box_inner() : 0;
}

// The network field's images and glyph; the width they take.
u64 network_symbols(const TrayField& f, bool traced) {
    const u64 s = scale(), x = u64(f.x), y = u64(f.y), h = u64(f.h);
    const TrayStatus& st = tray_status();
    u64 iw = 0;
    const Image faking = faking_image();
    const u64 fy = y + ((h - size12()) >> 1);
    if (faking) {
        icon::symbol_draw(faking.bytes, faking.len, x + IMAGE_GAP, fy);
        iw = size12() + IMAGE_GAP;
    }
    if (traced && st.fallback_active != g.paint.traced_fallback) {
        g.paint.traced_fallback = st.fallback_active;
        if (faking) {
            key_num("taskbar: faking fb=", i64(st.fallback_active));
            key_num(" x=", i64(x + IMAGE_GAP));
            key_num(" y=", i64(fy));
        } else {
            key_num("taskbar: notfaking fb=", i64(st.fallback_active));
        }
        trace_end();
    }
    const Image image = net_image();
    if (!image) {
        if (have_glyphs())
            iw += status_glyph(0, net_glyph(st.net_state), net_colour(st.net_state),
                               x + SYMBOL_X_UNITS * s + iw, y, h, traced);
        return iw;
    }
    // Aligned by its inked part.
    const u64 t0 = icon::symbol_ink_top(image.bytes, image.len),
              ih = icon::symbol_ink_height(image.bytes, image.len);
    const u64 l0 = icon::symbol_ink_left(image.bytes, image.len);
    u64 iwk = icon::symbol_ink_width(image.bytes, image.len);
    if (iwk == 0) iwk = icon::symbol_scaled_width(image.bytes, image.len);
    u64 iy = y;
    if (ih < h) {
        const u64 mid = y + ((h - ih) >> 1);
        if (mid >= t0) iy = mid - t0;
    } else if (y >= t0) {
        iy = y - t0;
    }
    const u64 ix = x + iw + IMAGE_GAP < l0 ? x + iw + IMAGE_GAP : x + iw + IMAGE_GAP - l0;
    icon::symbol_draw(image.bytes, image.len, ix, iy);
    if (traced && st.net_state != g.paint.traced_state) {
        g.paint.traced_state = st.net_state;
        key_num("taskbar: state s=", i64(st.net_state));
        key_num(" x=", i64(ix));
        key_num(" y=", i64(iy));
        key_num(" px=", i64(ih));
        trace_end();
    }
    return iw + iwk + IMAGE_GAP;
}

// How a field's lines sit: the count drawn, their text role and its
// ascent, the pitch from one baseline to the next and the first line's top.
struct LineSet {
    u64 n;
    u64 role;
    u64 asc, pitch, top;
};

// Two lines a small line apart when the field holds them so. A thinner
// field keeps both lines inside it: the pitch shrinks, down to the font's
// own size (the ink of a line spans at most that much), first in the body
// font, then in the small one; where even that does not fit, the first
// line alone.
LineSet line_set(u64 n, u64 h) {
    const u64 asc = bar_ascent(), lh = font_ascent();
    if (n < 2) return {n, theme::TEXT_BODY, asc, lh, 0};
    if (2 * lh < h) return {n, theme::TEXT_BODY, asc, lh, (h - 2 * lh) >> 1};
    for (const u64 role : {u64(theme::TEXT_BODY), u64(theme::TEXT_SMALL)}) {
        const u64 px = theme::font_px(int(role));
        if (2 * px > h) continue;
        const u64 pitch = h - px < lh ? h - px : lh;
        return {n, role, wlib::text_ascent(0, px), pitch, (h - pitch - px) >> 1};
    }
    return {1, theme::TEXT_BODY, asc, lh, 0};
}

void paint_field(u64 i, bool traced) {
    const TrayField& f = *tray_field(i);
    const u64 s = scale(), x = u64(f.x), y = u64(f.y), w = u64(f.w), h = u64(f.h);
    const TrayStatus& st = tray_status();
    if (i == hover_field() && (quick_area().w == 0 || i > FIELD_QUICK_LAST))
        wlib::draw_panel(x, y, w, h, wlib::RADIUS_BUTTON, 0, hover_colour(), 0);
    u64 iw = 0;
    const u64 box_x = x + SYMBOL_X_UNITS * s;
    if (i == FIELD_BATTERY) {
        const bool present = st.battery_present != 0, charging = st.charging != 0, ac = st.on_ac != 0;
        iw = status_glyph(2, battery_glyph(present, st.battery_level, charging, ac),
                          battery_colour(present, st.battery_level, charging, ac), box_x, y, h, traced);
    } else if (i == FIELD_VOLUME) {
        iw = status_glyph(1, volume_glyph(st.muted != 0, st.volume), volume_colour(st.muted != 0), box_x, y,
                          h, traced);
    } else if (i == FIELD_NETWORK) {
        iw = network_symbols(f, traced);
    }

    const LineSet set = line_set(f.line_count < FIELD_LINES ? f.line_count : FIELD_LINES, h);
    const u64 n = set.n;
    const u32 ink = slot(i == FIELD_REMOTE ? SLOT_DANGER : SLOT_TEXT), under = slot(SLOT_BAR);
    u64 widest = 0;
    for (u64 k = 0; k < n; ++k) {
        const char* line = field_line(i, k);
        const u64 len = strnlen(line, FIELD_BYTES - 1);
        const u64 tw =
            set.role == theme::TEXT_BODY ? text_width(line) : wlib::text_width_sized(line, len, set.role);
        widest = tw > widest ? tw : widest;
        u64 tx = x + iw + TEXT_GAP;
        if (iw == 0 && i == FIELD_CLOCK && n > 1) {
            if (w >= tw + CLOCK_MARGIN_UNITS * s) tx = x + w - CLOCK_MARGIN_UNITS * s - tw;
        } else if (iw == 0 && (i == FIELD_CLOCK || i == FIELD_LANGUAGE)) {
            if (tw < w) tx = x + ((w - tw) >> 1);
        }
        const u64 base = n == 1 ? y + ((h + set.asc) >> 1) - 1 : y + set.top + set.asc + k * set.pitch;
        set_tray_text(true);
        draw_text(tx, base, line, len, ink, set.role, under);
        set_tray_text(false);
        if (traced) trace_text(FIELD_NAMES[i], tx, base, ink, under, line);
    }
    if (!traced) return;
    trace("taskbar: field ");
    trace(FIELD_NAMES[i]);
    trace_rect(x, y, w, h);
    key_num(" lines=", i64(n));
    key_num(" tw=", i64(widest));
    trace_end();
}

void paint_plugs(bool traced) {
    for (u64 i = 0; i < PLUG_SLOTS; ++i) {
        const TrayPlug& p = *tray_plug(i);
        if (p.w == 0) continue;
        wlib::draw_panel(p.x, p.y, p.w, p.h, wlib::RADIUS_BUTTON, 0, contrast_if_glass(slot(SLOT_PANEL)), 0);
        char name[TEXT_BYTES];
        shortened(name, p.name, p.w, PLUG_ROOM);
        const u64 tx = p.x + PLUG_TEXT_X, base = p.y + ((p.h + bar_ascent()) >> 1) - 1;
        wlib::draw_text_sized(tx, base, name, str_len(name), slot(SLOT_TEXT), theme::TEXT_BODY);
        if (!traced) continue;
        key_num("taskbar: plug nr=", i64(i));
        trace_rect(p.x, p.y, p.w, p.h);
        trace_end();
        trace_text("plug", tx, base, slot(SLOT_TEXT), contrast_if_glass(slot(SLOT_PANEL)), name);
    }
}

void paint_hover(u64 y0, u64 rows, u64 bar_w, bool traced) {
    if (!hover_on() || vertical()) return;
    const u64 a = buttons_end(), b = tray_start();
    if (b <= a + HOVER_MIN_ROOM) return;
    const Box st = start_rect();
    const u64 bs = button_size();
    screen::set_clip(i64(a), i64(y0), i64(b), i64(y0 + rows));
    wlib::draw_panel(a, st.y, b - a, bs, wlib::RADIUS_BUTTON, 0, contrast_if_glass(slot(SLOT_PANEL)), 0);
    char text[TEXT_BYTES];
    shortened(text, hover_text(), b - a, HOVER_ROOM);
    const u64 base = st.y + ((bs + bar_ascent()) >> 1) - 1;
    wlib::draw_text_sized(a + HOVER_TEXT_X, base, text, str_len(text), slot(SLOT_MUTED), theme::TEXT_BODY);
    screen::set_clip(0, i64(y0), i64(bar_w), i64(y0 + rows));
    if (!traced) return;
    key_num("taskbar: hover x=", i64(a + HOVER_TEXT_X));
    key_num(" base=", i64(base));
    key_text(" t=", text);
    trace_end();
}

void trace_start(u64 label) {
    const Box r = start_rect();
    key_num("taskbar: start x=", i64(r.x));
    key_num(" y=", i64(r.y));
    key_num(" w=", i64(r.w));
    key_num(" h=", i64(r.h));
    key_text(" align=", align_name(config().align));
    trace_end();
    const char* text = config().labels != LABELS_NEVER ? tr_or("taskbar.start", "Start") : "";
    trace_text("start", label >> 32, label & 0xFFFFFFFFu, slot(SLOT_TEXT), slot(SLOT_BAR), text);
}

} // namespace

u64 band_rows() {
    const i64 rows = screen::strip_rows();
    return rows <= 0 || u64(rows) >= BAND_ROWS ? BAND_ROWS : u64(rows);
}

u64 bar_ascent() {
    if (g.paint.ascent == 0) g.paint.ascent = wlib::text_ascent(0, theme::font_px(theme::TEXT_BODY));
    return g.paint.ascent;
}

void paint_band(u64 y0, u64 rows, bool traced) {
    const Rect win = window_rect();
    const u64 w = u64(win.w), h = u64(win.h);
    screen::set_strip_origin_row(i64(y0));
    screen::set_clip(0, i64(y0), i64(w), i64(y0 + rows));
    wlib::fill_rect(0, y0, w, rows, slot(SLOT_BAR));
    const u32 line = slot(SLOT_BORDER);
    switch (config().edge) {
    case EDGE_TOP:
        if (h) wlib::hline(0, h - 1, w, line);
        break;
    case EDGE_LEFT:
        if (w) wlib::fill_rect(w - 1, y0, 1, rows, line);
        break;
    case EDGE_RIGHT:
        wlib::fill_rect(0, y0, 1, rows, line);
        break;
    default:
        wlib::hline(0, 0, w, line);
        break;
    }
    u64 label = 0;
    if (shown()) {
        paint_start(traced, &label);
        paint_taskview_and_chevron(traced);
        paint_pins(traced);
        paint_task_buttons(traced, y0 == 0);
        const Box qa = quick_area();
        if (qa.w != 0) {
            if (hover_field() <= FIELD_QUICK_LAST)
                wlib::draw_panel(qa.x, u64(start_rect().y), qa.w, button_size(), wlib::RADIUS_BUTTON, 0,
                                 hover_colour(), 0);
            if (traced) {
                key_num("taskbar: group x=", i64(qa.x));
                key_num(" w=", i64(qa.w));
                trace_end();
            }
        }
        for (u64 i = 0; i < TRAY_FIELDS; ++i)
            if (tray_field(i)->w != 0) paint_field(i, traced);
        paint_plugs(traced);
        paint_hover(y0, rows, w, traced);
    }
    const u64 stored = band_store(y0, rows);
    PaintState& p = g.paint;
    p.copied += stored;
    p.expected += w * rows;
    if (stored == 0) ++p.empty_bands;
    if (traced && shown()) trace_start(label);
}

void paint(bool traced) {
    const u64 band = band_rows(), h = u64(window_rect().h);
    for (u64 y0 = 0; y0 < h; y0 += band)
        paint_band(y0, min2(band, h - y0), traced && y0 == 0);
    present();
    ++g.paint.paints;
    if (traced) trace_plate();
    g.paint.plates = 0;
}

u64 buttons_end() {
    const Box st = start_rect();
    u64 end = u64(st.x + st.w) + gap();
    for (u64 i = 0; i < task_count() && i < MAX_BUTTONS; ++i) {
        const TaskButton& b = *task_button(i);
        if (b.w != 0 && b.x + b.w + gap() > end) end = b.x + b.w + gap();
    }
    return end;
}

u64 tray_start() {
    u64 left = u64(window_rect().w);
    for (u64 i = 0; i < TRAY_FIELDS; ++i)
        if (tray_field(i)->w != 0 && u64(tray_field(i)->x) < left) left = u64(tray_field(i)->x);
    for (u64 i = 0; i < PLUG_SLOTS; ++i)
        if (tray_plug(i)->w != 0 && tray_plug(i)->x < left) left = tray_plug(i)->x;
    // The chevron stands left of the plugs: the hover text stops before it.
    const Box chevron = chevron_rect();
    if (chevron.w != 0 && chevron.x < left) left = chevron.x;
    return left >= gap() ? left - gap() : 0;
}

void set_text_trace(bool on) {
    g.main.text_trace = on;
}

bool text_trace() {
    return g.main.text_trace;
}

void trace_text(const char* name, u64 x, u64 baseline, u64 fg, u64 bg, const char* text) {
    if (!g.main.text_trace) return;
    trace("taskbar: text ");
    trace(name);
    key_num(" x=", i64(x));
    key_num(" base=", i64(baseline));
    key_num(" fg=", i64(fg));
    key_num(" bg=", i64(bg));
    key_num(" tw=", i64(text_width(text)));
    key_text(" t=", text);
    trace_end();
}

void trace_raw(const char* text, std::size_t n) {
    if (!trace_on()) return;
    for (std::size_t i = 0; i < n; ++i) {
        const char one[2] = {text[i], '\0'};
        trace(one);
    }
}

u64 paint_count() {
    return g.paint.paints;
}
u64 copied_pixels() {
    return g.paint.copied;
}
u64 expected_pixels() {
    return g.paint.expected;
}
u64 empty_bands() {
    return g.paint.empty_bands;
}

} // namespace taskbar
