// The text area: its text, caret and first line in the live window's record
// (TextArea), its keys, clicks and node painter.
#include "zel/app/textarea.h"

#include <cstring>

#include "sys/utf8.h"
#include "wlib/wlib.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"
#include "zel/text/text.h"

namespace textarea {

namespace {

using u32 = std::uint32_t;

// Logical: the lines' distance from the node's top (and, doubled, the room
// the node keeps above and below its lines).
constexpr i64 LINES_TOP = 6;
// Pixels kept free at the right of a line's text (not scaled).
constexpr double TEXT_RIGHT_ROOM = 6;
constexpr double CARET_W = 1, OUTLINE_W = 1;

zel::TextArea& ta() {
    return zel::live().textarea;
}

// The program can write the buffer directly, so the last byte is forced to NUL before strlen runs.
// This bounds the result at TEXTAREA_BYTES - 1, and means that even a query may write to the text.
u64 length() {
    zel::TextArea& t = ta();
    t.text[zel::TEXTAREA_BYTES - 1] = '\0';
    return std::strlen(t.text);
}

bool continuation(char c) {
    return utf8::is_continuation(static_cast<std::uint8_t>(c));
}

// Newlines among the text's first end bytes (end within the text).
u64 newlines_before(u64 end) {
    u64 n = 0;
    for (u64 i = 0; i < end; ++i)
        n += ta().text[i] == '\n';
    return n;
}

// The line's first bytes (at most LINE_SHOWN) into out, NUL-terminated.
u64 copy_line(u64 start, char (&out)[LINE_SHOWN + 2]) {
    // A longer line is cut to LINE_SHOWN bytes; the array has two more, so the terminator fits.
    // The count returned is of bytes copied, not the line's full length.
    const u64 len = line_length(start);
    const u64 n = len < LINE_SHOWN ? len : LINE_SHOWN;
    std::memcpy(out, ta().text + start, n);
    out[n] = '\0';
    return n;
}

// A text-field element one line high, the one lines are measured with.
element::Element line_element(double x, double y, double w) {
    element::Element e;
    element::init(&e, element::text_field);
    element::set_rect(&e, x, y, w, double(zel::row_height()));
    return e;
}

// Turns the caret on and stamps the present time, so that it is seen at once after a key or a
// click whatever its blink phase was.
void caret_shown() {
    zel::WindowState& w = zel::live();
    w.caret_visible = 1;
    w.blink_ms = app::now_ms();
    zel::request_repaint();
}

// The node id is kept in the window's record while scenes are rebuilt, so it may be NONE or lie
// past the end of the present scene.
bool node_placed(u64 node) {
    return node != zel::NONE && node < scene::node_count(zel::scene());
}

u32 role_opaque(const uictx::UiContext* ctx, u32 role) {
    return palette::opaque(palette::role_colour(ctx->palette, role));
}

} // namespace

// The record holds one node id per window, so a second call takes over the clicks from the first.
// A full scene leaves the earlier id in place.
u64 add_node(u64 parent, std::uint32_t key, i64 w, i64 h) {
    scene::Scene* s = zel::scene();
    const u64 node = scene::add_node(s, parent, scene::kind_element);
    if (node == scene::NONE) return zel::NONE;
    scene::set_element_kind(s, node, element::text_field);
    scene::set_key(s, node, key);
    scene::set_fixed_size(s, node, double(w), double(h));
    scene::set_painter(s, node, 0, paint, nullptr);
    ta().node = node;
    return node;
}

char* buffer() {
    zel::TextArea& t = ta();
    t.text[zel::TEXTAREA_BYTES - 1] = '\0';
    return t.text;
}

// The program may have shortened the text since the caret was placed, so the offset is clamped on
// reading; the stored value is left as it is.
u64 caret() {
    const u64 len = length();
    return ta().caret < len ? ta().caret : len;
}

void set_caret(u64 offset) {
    const u64 len = length();
    u64 c = offset < len ? offset : len;
    // Steps back over continuation bytes to the start of the character. In a text of a one-byte
    // and a two-byte character, offset 2 lies inside the second and becomes 1. The text's end
    // needs no step.
    while (c > 0 && c < len && continuation(ta().text[c]))
        --c;
    ta().caret = c;
}

// ---- lines ----

u64 line_count() {
    // An empty text has one line, and a newline at the very end opens another, empty one.
    return newlines_before(length()) + 1;
}

u64 line_start(u64 line) {
    const u64 len = length();
    if (line == 0) return 0;
    u64 seen = 0;
    for (u64 i = 0; i < len && seen < line; ++i)
        if (ta().text[i] == '\n' && ++seen == line) return i + 1;
    return len;
}

// Counts from the offset, not from the start of its line: in "ab\ncd" offset 0 gives 2 and offset
// 1 gives 1. The newline is not counted.
u64 line_length(u64 offset) {
    const u64 len = length();
    u64 i = offset < len ? offset : len;
    const u64 from = i;
    while (i < len && ta().text[i] != '\n')
        ++i;
    return i - from;
}

u64 caret_line() {
    return newlines_before(caret());
}

u64 visible_lines(i64 height) {
    const i64 line_h = zel::row_height(), room = 2 * zel::scale_px(LINES_TOP);
    // Keeps the division from a zero row height and the difference from going negative before it
    // turns unsigned. At scale 1 a node 120 high shows (120 - 12) / 22 = 4 whole lines.
    if (line_h <= 0 || height < room + line_h) return 1;
    return u64((height - room) / line_h);
}

void scroll_to_caret(i64 height) {
    zel::TextArea& t = ta();
    const u64 line = caret_line(), shown = visible_lines(height);
    if (line < t.first_line)
        t.first_line = line;
    else if (line >= t.first_line + shown)
        t.first_line = line - shown + 1;
}

// The wanted column is not remembered: going from column 10 to a line of 4 bytes puts the caret at
// 4, and the next move starts from there.
void move_to_line(u64 line, u64 column) {
    const u64 start = line_start(line), n = line_length(start);
    u64 col = column < n ? column : n;
    while (col > 0 && col < n && continuation(ta().text[start + col]))
        --col;
    ta().caret = start + col;
}

// ---- input ----

void key(u64 k, i64 node_height) {
    zel::TextArea& t = ta();
    const u64 len = length();
    // The stored caret itself is corrected here, because the unsigned differences below, the
    // column and the length of the move for Enter, would wrap if it lay past the end.
    if (t.caret > len) t.caret = len;
    const u64 line = caret_line(), start = line_start(line), column = t.caret - start;
    switch (k) {
    case wlib::KEY_ENTER:
        // There must be room for the newline and the NUL together; in a full buffer Enter leaves
        // the text unchanged.
        if (len + 1 < zel::TEXTAREA_BYTES) {
            // The bytes from the caret on, their NUL included, one place right.
            std::memmove(t.text + t.caret + 1, t.text + t.caret, len - t.caret + 1);
            t.text[t.caret] = '\n';
            t.caret += 1;
        }
        break;
    case wlib::KEY_UP:
        if (line > 0) move_to_line(line - 1, column);
        break;
    case wlib::KEY_DOWN:
        if (line + 1 < line_count()) move_to_line(line + 1, column);
        break;
    case wlib::KEY_HOME:
        t.caret = start;
        break;
    case wlib::KEY_END:
        t.caret = start + line_length(start);
        break;
    default:
        // The shared editor gets the caret's address, so it can move the caret along with the
        // text.
        app::line_edit_key(t.text, zel::TEXTAREA_BYTES, &t.caret, k, false);
        break;
    }
    // Runs after the edit, since both the caret's line and the text may have changed.
    scroll_to_caret(node_height);
    caret_shown();
}

void click(i64 x, i64 y) {
    zel::TextArea& t = ta();
    uictx::UiContext* ctx = app::ui_context();
    if (!ctx || !node_placed(t.node)) return;
    const i64 nx = zel::node_x(t.node), ny = zel::node_y(t.node);
    // The right and bottom edges are outside the node, and a press outside changes nothing.
    if (x < nx || y < ny || x >= nx + zel::node_w(t.node) || y >= ny + zel::node_h(t.node)) return;
    const i64 top = ny + zel::scale_px(LINES_TOP), line_h = zel::row_height();
    // A press in the room above the first line counts as the first shown line; the test also keeps
    // a negative distance out of the unsigned cast. With the lines' top at 106 and rows of 22, a
    // press at y 155 gives 49 / 22 = 2.
    const u64 view = y > top && line_h > 0 ? u64((y - top) / line_h) : 0;
    const u64 last = line_count() - 1;
    // A press below the text's end lands on the last line.
    const u64 line = t.first_line + view < last ? t.first_line + view : last;
    const u64 start = line_start(line);
    char copy[LINE_SHOWN + 2];
    const u64 n = copy_line(start, copy);
    const element::Element e = line_element(double(nx), double(ny), double(zel::node_w(t.node)));
    widget::TextRunContext run;
    widget::text_run_init(&run, ctx, &e);
    const double dx = double(x) - widget::text_x(ctx, &e);
    // Offset 0 is the first candidate, at the distance of the press from the text's left edge. The
    // loop measures the text up to each character start and to the end, and keeps the nearest: for
    // edges at 0, 8 and 16 and a press at 11 the distances are 11, 3 and 5, so offset 1 wins.
    u64 best = 0;
    double best_distance = dx < 0 ? -dx : dx;
    for (u64 i = 1; i <= n; ++i) {
        // Offsets inside a character are no caret places. The end n is exempt, as copy[n] is the
        // terminator.
        if (i < n && continuation(copy[i])) continue;
        const double d = widget::measure_run(&run, copy, i) - dx;
        const double distance = d < 0 ? -d : d;
        if (distance < best_distance) { // equal: the earlier offset stays
            best = i;
            best_distance = distance;
        }
    }
    t.caret = start + best;
    caret_shown();
}

// ---- paint ----

void paint(u64, uictx::UiContext* ctx, element::Element* e, void*) {
    if (!ctx || !ctx->painter || !ctx->palette || !e || zel::element_off_canvas(e)) return;
    painter::Painter* p = ctx->painter;
    const zel::TextArea& t = ta();
    const double x = e->x, y = e->y, w = e->w, h = e->h, radius = zel::field_radius_f();
    const bool focused = element::is_focused(e);
    painter::fill_round_rect(p, role_opaque(ctx, palette::input_bg), x, y, w, h, radius);
    painter::stroke_round_rect(p, role_opaque(ctx, focused ? palette::accent : palette::border), x, y, w, h,
                               radius, OUTLINE_W);
    const u32 ink = role_opaque(ctx, palette::text_primary);
    // Each of the two text counts scans the text from its start, so they are taken once before the
    // loop.
    const u64 shown = visible_lines(i64(h)), count = line_count(), on_caret = caret_line();
    const double line_h = double(zel::row_height()), top = y + double(zel::scale_px(LINES_TOP));
    char copy[LINE_SHOWN + 2];
    for (u64 i = 0; i < shown && t.first_line + i < count; ++i) {
        const u64 line = t.first_line + i, start = line_start(line);
        const u64 n = copy_line(start, copy);
        const element::Element le = line_element(x, top + double(i) * line_h, w);
        const double size = widget::font_px(ctx, &le), tx = widget::text_x(ctx, &le);
        double caret_top = 0, caret_h = 0;
        const double baseline = widget::caret_extent(ctx, &le, &caret_top, &caret_h);
        // The width left for the text is the node's less the left inset and the room at the right:
        // 300 wide with the text 10 in leaves 284.
        if (n != 0)
            text::plain_draw(p, ink, copy, n, text::ALIGN_LEFT, tx, baseline, w - (tx - x) - TEXT_RIGHT_ROOM,
                             size);
        // The caret is drawn on its own line only, and just while the area has the focus and the
        // blink shows it.
        if (line != on_caret || !focused || !zel::live().caret_visible) continue;
        // The caret's line starts at or before the caret, so the difference cannot wrap. A caret
        // beyond the copied bytes is drawn at the end of the shown text.
        const u64 column = caret() - start;
        widget::TextRunContext run;
        widget::text_run_init(&run, ctx, &le);
        const double cx = tx + widget::measure_run(&run, copy, column < n ? column : n);
        text::caret_bar(p, ink, cx, caret_top, caret_h, CARET_W);
    }
}

} // namespace textarea
