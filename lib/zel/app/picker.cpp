// Image pickers: their table and drag states in the live window's record
// (Pickers), geometry, press, drag and the node painter.
#include "zel/app/picker.h"

#include "zel/app/zel_internal.h"
#include "zel/draw/canvas.h"
#include "zel/draw/image.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/draw/xform.h"
#include "zel/scene/element.h"
#include "zel/scene/uictx.h"

namespace picker {

namespace {

using u32 = std::uint32_t;

// Keeps the live window's image pickers and turns presses and moves into pans or pixel selections,
// then paints the result. create() fills a table slot and add_node() ties it to a scene node,
// which hit testing and painting use to find the picker again. press() records the starting state
// in the table, drag() works from that record, and release() ends the drag. origin() and drawn()
// give the image's place and size to both cell_at() and paint(), so that pointer and picture
// agree.
constexpr u64 PER_CENT = 100;
// Must stay a power of two, since TURNS - 1 serves as the bit mask that reduces a rotation to 0 to
// 3.
constexpr u64 TURNS = 4;
constexpr double QUARTER_TURN_DEGREES = 90;
// A drawn size beyond this many pixels reads as this (far past any canvas).
constexpr u64 DRAWN_LIMIT = u64(1) << 40;
// The selection's outline: its width and how much wider than the pixels.
constexpr double SELECTION_LINE = 2;
constexpr i64 SELECTION_GROW = 2;
constexpr double OUTLINE_W = 1;
constexpr std::int64_t BYTES_PER_PIXEL = 4;

zel::Pickers& table() {
    return zel::live().pickers;
}

// Also turns away zel::NONE, which is how drag() learns that no selection or pan is under way.
bool in_use(u64 i) {
    return i < table().count && i < zel::PICKERS;
}

// A node id can outlast the scene it came from, so it is checked against the present node count
// before its box is read.
bool placed(const Picker& p) {
    return p.node != zel::NONE && p.node < scene::node_count(zel::scene());
}

bool has_image(const Picker& p) {
    return p.pixels && p.width != 0 && p.height != 0;
}

// n image pixels at zoom z in device pixels, saturated.
i64 drawn(u64 n, u64 z) {
    // The limit is tested by division so that n * z cannot overflow, and n = 0 is kept out of the
    // divisor. In range, 640 pixels at zoom 50 give 320, and 3 pixels give 1, rounded down.
    if (n != 0 && z > DRAWN_LIMIT / n) return i64(DRAWN_LIMIT);
    const u64 v = n * z / PER_CENT;
    return i64(v < DRAWN_LIMIT ? v : DRAWN_LIMIT);
}

// With size 640, -5 becomes 0 and 640 becomes 639. An empty size gives 0, as size - 1 would wrap
// around.
i64 held(i64 v, u64 size) {
    if (v < 0 || size == 0) return 0;
    return u64(v) >= size ? i64(size - 1) : v;
}

u32 role_opaque(const uictx::UiContext* ctx, u32 role) {
    return palette::opaque(palette::role_colour(ctx->palette, role));
}

} // namespace

u64 create(std::uint32_t key, const std::uint8_t* pixels, u64 width, u64 height, std::uint32_t flags) {
    zel::Pickers& t = table();
    if (t.count >= zel::PICKERS) return zel::NONE;
    Picker& p = t.items[t.count];
    // Clears pan, rotation and selection as well, so the fields not set below start at zero.
    p = Picker{};
    p.key = key;
    p.node = zel::NONE;
    p.pixels = pixels;
    p.width = width;
    p.height = height;
    p.zoom = ZOOM_NATURAL;
    p.clickable = (flags & CLICKABLE) != 0;
    p.selectable = (flags & SELECTABLE) != 0;
    // The count rises only once the slot is filled; the value returned is the index of that slot.
    return t.count++;
}

Picker* get(u64 i) {
    return in_use(i) ? &table().items[i] : nullptr;
}

u64 add_node(u64 parent, u64 i, i64 w, i64 h) {
    if (!in_use(i)) return zel::NONE;
    scene::Scene* s = zel::scene();
    const u64 node = scene::add_node(s, parent, scene::kind_element);
    if (node == scene::NONE) return zel::NONE;
    scene::set_element_kind(s, node, element::label);
    scene::set_key(s, node, table().items[i].key);
    scene::set_fixed_size(s, node, double(w), double(h));
    // No closure is passed: paint() finds its picker through the node id stored on the next line.
    scene::set_painter(s, node, 0, paint, nullptr);
    table().items[i].node = node;
    return node;
}

// ---- geometry ----

u64 shown_width(u64 i) {
    const Picker* p = get(i);
    if (!p) return 0;
    // Only odd turns swap the sides: a 640 x 480 image is 480 wide at rotation 1 and 640 wide
    // again at rotation 2.
    return p->rotation & 1 ? p->height : p->width;
}

u64 shown_height(u64 i) {
    const Picker* p = get(i);
    if (!p) return 0;
    return p->rotation & 1 ? p->width : p->height;
}

u64 zoom_of(u64 i) {
    const Picker* p = get(i);
    // The lower bound also keeps cell_at() from dividing by zero.
    return p && p->zoom > 1 ? p->zoom : 1;
}

// Centres the drawn image in the node, then adds the pan. In a node at x 10 and 320 wide, a 640
// pixel image at zoom 100 starts at 10 + (320 - 640) / 2 = -150, so an image larger than its node
// overhangs evenly on both sides. An unplaced picker or unknown index gives 0, 0, and either
// output may be null.
void origin(u64 i, i64* x, i64* y) {
    const Picker* p = get(i);
    i64 ox = 0, oy = 0;
    if (p && placed(*p)) {
        const u64 z = zoom_of(i);
        const i64 dw = drawn(shown_width(i), z), dh = drawn(shown_height(i), z);
        ox = zel::node_x(p->node) + (zel::node_w(p->node) - dw) / 2 + p->pan_x;
        oy = zel::node_y(p->node) + (zel::node_h(p->node) - dh) / 2 + p->pan_y;
    }
    if (x) *x = ox;
    if (y) *y = oy;
}

u64 index_of_node(u64 node) {
    // Pickers without a node hold NONE too, so searching for it would return the first of them.
    if (node == zel::NONE) return zel::NONE;
    for (u64 i = 0; in_use(i); ++i)
        if (table().items[i].node == node) return i;
    return zel::NONE;
}

u64 at(i64 x, i64 y) {
    for (u64 i = 0; in_use(i); ++i) {
        const Picker& p = table().items[i];
        if (!placed(p)) continue;
        const i64 nx = zel::node_x(p.node), ny = zel::node_y(p.node);
        // Right and bottom edges are exclusive, so nodes that touch do not share a pixel.
        if (x >= nx && y >= ny && x < nx + zel::node_w(p.node) && y < ny + zel::node_h(p.node)) return i;
    }
    return zel::NONE;
}

// Undoes origin() and the zoom: at zoom 50, a point 100 pixels right of the image's left edge is
// column 200. The limits are the unturned width and height, which fits the case press() selects
// in.
void cell_at(u64 i, i64 x, i64 y, i64* column, i64* row) {
    const Picker* p = get(i);
    i64 c = 0, r = 0;
    if (p) {
        i64 ox = 0, oy = 0;
        origin(i, &ox, &oy);
        const i64 z = i64(zoom_of(i));
        c = held((x - ox) * i64(PER_CENT) / z, p->width);
        r = held((y - oy) * i64(PER_CENT) / z, p->height);
    }
    if (column) *column = c;
    if (row) *row = r;
}

// ---- input ----

u64 press(i64 x, i64 y) {
    zel::Pickers& t = table();
    const u64 i = at(x, y);
    if (i == zel::NONE) return 0;
    Picker& p = t.items[i];
    if (p.selectable && has_image(p) && (p.rotation & (TURNS - 1)) == 0) {
        // The anchor must be stored before update_selection() runs, since that call measures from
        // it.
        cell_at(i, x, y, &t.press_column, &t.press_row);
        t.selecting = i;
        p.selection_shown = 0;
        update_selection(i, x, y);
        // A press that starts a selection reports no key, even on a clickable picker.
        return 0;
    }
    t.panning = i;
    t.press_x = x;
    t.press_y = y;
    // The pan at the press is kept so that drag() can work from a fixed start instead of adding up
    // steps: pan 5, pressed at x 100 and moved to 130, gives 35 however many moves came between.
    t.press_pan_x = p.pan_x;
    t.press_pan_y = p.pan_y;
    return p.clickable ? p.key : 0;
}

void drag(i64 x, i64 y) {
    zel::Pickers& t = table();
    // A selection takes precedence over a pan, so release() has to end it before a later press can
    // pan.
    if (in_use(t.selecting)) {
        update_selection(t.selecting, x, y);
    } else if (in_use(t.panning)) {
        Picker& p = t.items[t.panning];
        p.pan_x = t.press_pan_x + (x - t.press_x);
        p.pan_y = t.press_pan_y + (y - t.press_y);
        zel::request_repaint();
    }
}

void release() {
    table().selecting = zel::NONE;
    table().panning = zel::NONE;
}

void update_selection(u64 i, i64 x, i64 y) {
    Picker* p = get(i);
    if (!p) return;
    const zel::Pickers& t = table();
    i64 c = 0, r = 0;
    cell_at(i, x, y, &c, &r);
    // The corners are sorted so that left <= right and top <= bottom whichever way the pointer
    // goes: pressed at column 30 and dragged to 12, the selection is 12 to 30. Without movement it
    // is a single pixel.
    p->sel_left = u64(c < t.press_column ? c : t.press_column);
    p->sel_right = u64(c < t.press_column ? t.press_column : c);
    p->sel_top = u64(r < t.press_row ? r : t.press_row);
    p->sel_bottom = u64(r < t.press_row ? t.press_row : r);
    p->selection_shown = 1;
    zel::request_repaint();
}

// ---- paint ----

void paint(u64, uictx::UiContext* ctx, element::Element* e, void*) {
    if (!ctx || !ctx->painter || !ctx->palette || !e) return;
    const u64 i = index_of_node(scene::node_of_element(zel::scene(), e));
    if (i == zel::NONE) return;
    const Picker& p = table().items[i];
    painter::Painter* pt = ctx->painter;
    const double bx = double(zel::node_x(p.node)), by = double(zel::node_y(p.node));
    const double bw = double(zel::node_w(p.node)), bh = double(zel::node_h(p.node));
    const double radius = zel::field_radius_f();
    painter::fill_round_rect(pt, role_opaque(ctx, palette::input_bg), bx, by, bw, bh, radius);
    const u64 z = zoom_of(i);
    const i64 dw = drawn(shown_width(i), z), dh = drawn(shown_height(i), z);
    i64 ox = 0, oy = 0;
    origin(i, &ox, &oy);
    canvas::Canvas* c = painter::canvas(pt);
    if (has_image(p) && dw != 0 && dh != 0 && c) {
        // The result is kept because only a clip that was really pushed may be popped below.
        const bool clipped = canvas::push_clip(c, bx, by, bx + bw, by + bh);
        image::Pixmap pm;
        const i64 iw = i64(p.width), ih = i64(p.height);
        // The image is only read; the view's type takes writable bytes.
        image::pixmap_init(&pm, const_cast<std::uint8_t*>(p.pixels), iw, ih, iw * BYTES_PER_PIXEL);
        const u64 q = p.rotation & (TURNS - 1);
        if (q == 0) {
            image::draw_scaled(pt, &pm, 0, double(ox), double(oy), double(dw), double(dh));
        } else {
            // The image turned about its corner, moved back into the
            // positive quarter, stretched to the drawn size and placed.
            const double a = double(q == 2 ? iw : ih), b = double(q == 2 ? ih : iw);
            xform::XformStack s;
            xform::stack_new(&s);
            // The steps are listed in reverse: the rotation, added last, acts on the image first,
            // and this translation acts last.
            xform::translate(&s, double(ox), double(oy));
            xform::scale_about(&s, double(dw) / a, double(dh) / b, 0, 0);
            // One clockwise turn sends (x, y) to (-y, x), leaving the image between -ih and 0
            // across; adding ih brings it back to start at 0. The other two turns are shifted for
            // the same reason.
            if (q == 1) xform::translate(&s, double(ih), 0);
            if (q == 2) xform::translate(&s, double(iw), double(ih));
            if (q == 3) xform::translate(&s, 0, double(iw));
            xform::rotate(&s, double(q) * QUARTER_TURN_DEGREES);
            xform::draw_pixmap(pt, &s, &pm, 0, 0, double(iw), double(ih), 1);
        }
        if (clipped) canvas::pop_clip(c);
    }
    if (p.selection_shown && has_image(p)) {
        const i64 zz = i64(z), per = i64(PER_CENT);
        const i64 l = i64(p.sel_left), t = i64(p.sel_top), r = i64(p.sel_right), b = i64(p.sel_bottom);
        // The + 1 counts the inclusive last pixel. At zoom 50, columns 10 to 29 start 5 pixels
        // from the image's left edge and give a width of 20 * 50 / 100 + 2 = 12.
        painter::stroke_round_rect(pt, role_opaque(ctx, palette::accent), double(ox + l * zz / per),
                                   double(oy + t * zz / per), double((r - l + 1) * zz / per + SELECTION_GROW),
                                   double((b - t + 1) * zz / per + SELECTION_GROW), 0, SELECTION_LINE);
    }
    // Drawn last so that the image cannot cover the node's border.
    painter::stroke_round_rect(pt, role_opaque(ctx, palette::border), bx, by, bw, bh, radius, OUTLINE_W);
}

} // namespace picker
