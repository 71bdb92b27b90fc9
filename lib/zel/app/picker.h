// Image pickers of a toolkit window (up to 16): scene nodes that show an
// RGBA image scaled by a zoom in per cent, centred in the node, shifted by a
// pan offset and turned by quarter turns. A drag in a picker pans the image,
// or, on a selectable picker with an image and no turn, selects a rectangle
// of image pixels; a press on a clickable picker makes the window's frame
// return the picker's key. The pickers live in the window's state and keep
// zoom, pan and selection across scene rebuilds; each build that shows a
// picker adds its node again. The program reads and changes a picker's
// fields directly (then zel::request_repaint()).
//
//     const u64 i = picker::create(KEY_PHOTO, rgba, 640, 480, picker::SELECTABLE);
//     static void build(void*) { picker::add_node(zel::content_root(), i, 320, 240); }
//     picker::get(i)->zoom = 50;                       // half size
//     const picker::Picker* p = picker::get(i);
//     if (p->selection_shown) crop(p->sel_left, p->sel_top, p->sel_right, p->sel_bottom);
//
// Geometry of a node box (X, Y, W, H): the image shows dw = shown width *
// zoom / 100 by dh = shown height * zoom / 100 (an odd turn swaps the
// image's width and height), its top-left at X + (W - dw) / 2 + pan x,
// Y + (H - dh) / 2 + pan y. A zoom below 1 counts as 1.
#pragma once
#include <cstdint>

namespace uictx {
struct UiContext;
}
namespace element {
struct Element;
}

namespace picker {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// The zoom a new picker has: one image pixel to one device pixel.
inline constexpr u64 ZOOM_NATURAL = 100;
// Flags of create.
inline constexpr std::uint32_t CLICKABLE = 0x1, SELECTABLE = 0x2;

struct Picker {
    std::uint32_t key;          // reported by a press when clickable
    u64 node;                   // scene node, 0xFFFFFFFF while unbound
    const std::uint8_t* pixels; // width x height x R, G, B, A; null: no image
    u64 width, height;
    u64 zoom;         // per cent of a device pixel per image pixel
    u64 rotation;     // quarter turns clockwise (the low two bits)
    i64 pan_x, pan_y; // from the centred position, pixels
    std::uint8_t clickable, selectable, selection_shown;
    u64 sel_left, sel_top, sel_right, sel_bottom; // image pixels, inclusive
};

// A new picker of the live window over the program's image (kept by
// reference; null for none); its index, or 0xFFFFFFFF when 16 are in use.
u64 create(std::uint32_t key, const std::uint8_t* pixels, u64 width, u64 height, std::uint32_t flags);
// The picker's fields (null for an index not in use).
Picker* get(u64 i);
// In a scene builder: the picker's node w x h (logical units), keyed with
// the picker's key and painted by paint(); the node id or 0xFFFFFFFF.
u64 add_node(u64 parent, u64 i, i64 w, i64 h);

// Geometry (window pixels) of a picker on its node.
u64 shown_width(u64 i);
u64 shown_height(u64 i);
u64 zoom_of(u64 i); // the zoom drawn with: at least 1
void origin(u64 i, i64* x, i64* y);
// The picker with the node, or the first whose node holds the point.
u64 index_of_node(u64 node);
u64 at(i64 x, i64 y);
// The image pixel under a window point, held to the image.
void cell_at(u64 i, i64 x, i64 y, i64* column, i64* row);

// The frame's calls: a press (0 or the key of a clickable picker), a
// pointer move, a button release (ends both drags).
u64 press(i64 x, i64 y);
void drag(i64 x, i64 y);
void release();
// The selection from the press pixel to the pixel under the point.
void update_selection(u64 i, i64 x, i64 y);
// The node painter.
void paint(u64 value, uictx::UiContext* ctx, element::Element* e, void* closure);

} // namespace picker
