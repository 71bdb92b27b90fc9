// The element record: one drawable, hit-testable widget with its box,
// kind, state bits, style, text, value and optional content image. An
// element owns nothing: text and image are borrowed from the caller.
//
//     element::Element e;
//     element::init(&e, element::button);
//     element::set_rect(&e, 10, 10, 96, 32);
//     element::set_text(&e, "OK", 2);                 // borrowed
//     element::set_hover(&e, element::contains(&e, px, py));
//     std::uint32_t state = element::visual_state(&e);
#pragma once
#include <cstdint>
#include <type_traits>

#include "zel/draw/palette.h"
#include "zel/scene/style.h"

namespace image {
struct Pixmap;
struct ImageBuffer;
} // namespace image

namespace element {

enum ElementKind : std::uint32_t {
    plain = 0,
    label = 1,
    button = 2,
    toggle = 3,
    check_box = 4,
    radio = 5,
    text_field = 6,
    slider = 7,
    progress_bar = 8,
    dropdown = 9,
    list_box = 10,
    tab = 11,
    ruled_band = 12,
    card = 13,
    scroll_bar = 14,
    separator = 15,
    group_box = 16,
    input_box = 17,
    input_box_b = 18,
    flat_button = 19,
    titled_panel = 20,
    badge = 21,
    frosted_chip = 22,
};

// The one state that picks style overrides and defaults.
enum VisualState : std::uint32_t {
    state_normal = 0,
    state_hover = 1,
    state_pressed = 2,
    state_focused = 3,
    state_disabled = 4,
    state_selected = 5,
};

// State bits of Element::flags.
namespace bit {
inline constexpr std::uint32_t hover = 0x1;
inline constexpr std::uint32_t pressed = 0x2;
inline constexpr std::uint32_t focused = 0x4;
inline constexpr std::uint32_t disabled = 0x8; // contains no point
inline constexpr std::uint32_t selected = 0x10;
inline constexpr std::uint32_t masked = 0x20; // text shown as bullets
} // namespace bit

enum ContentKind : std::uint32_t {
    content_none = 0,
    content_pixmap = 1,
    content_image_buffer = 2,
};

enum IconPlacement : std::uint32_t {
    icon_start = 0,
    icon_end = 1,
    icon_only = 2,
    icon_above = 3,
    icon_above_centred = 4,
};

struct Element {
    double x, y, w, h; // device pixels, set by layout
    std::uint32_t kind;
    std::uint32_t flags;
    style::Style style;
    const char* text_ptr; // UTF-8, not terminated, not owned
    std::uint64_t text_len;
    std::int64_t value; // meaning depends on the kind
    std::uint32_t key;
    // Measured size; a scroll bar keeps its thumb fractions (per mille) here.
    double extent_w, extent_h;
    const void* content; // Pixmap or ImageBuffer, not owned
    std::uint32_t content_kind;
    std::uint32_t icon_placement;
    std::uint64_t icon_w, icon_h; // logical pixels; 0 takes the other, both 0 the font size
    std::uint64_t icon_gap;       // logical pixels; 0 takes the gap metric
    palette::ColourRef tint;      // 0: the image keeps its colours
    std::uint64_t text_lines;     // read as at least 1
};
// Elements are copied and built on the stack as plain bytes.
static_assert(std::is_trivially_copyable_v<Element>);

// Construction and geometry.
Element* init(Element* e, std::uint32_t kind);
void set_rect(Element* e, double x, double y, double w, double h);
inline double x(const Element* e) {
    return e->x;
}
inline double y(const Element* e) {
    return e->y;
}
inline double w(const Element* e) {
    return e->w;
}
inline double h(const Element* e) {
    return e->h;
}
// Left and top edges inside, right and bottom outside; never when disabled.
bool contains(const Element* e, double px, double py);

// State.
void set_flag(Element* e, std::uint32_t bits, std::uint64_t on);
void set_hover(Element* e, std::uint64_t on);
void set_pressed(Element* e, std::uint64_t on);
void set_focused(Element* e, std::uint64_t on);
void set_selected(Element* e, std::uint64_t on);
void set_masked(Element* e, std::uint64_t on);
// Disabling also drops hover and pressed.
void set_disabled(Element* e, std::uint64_t on);
inline void set_flags(Element* e, std::uint32_t all) {
    e->flags = all;
}
inline bool is_hovered(const Element* e) {
    return (e->flags & bit::hover) != 0;
}
inline bool is_pressed(const Element* e) {
    return (e->flags & bit::pressed) != 0;
}
inline bool is_focused(const Element* e) {
    return (e->flags & bit::focused) != 0;
}
inline bool is_disabled(const Element* e) {
    return (e->flags & bit::disabled) != 0;
}
inline bool is_selected(const Element* e) {
    return (e->flags & bit::selected) != 0;
}
inline bool is_masked(const Element* e) {
    return (e->flags & bit::masked) != 0;
}
VisualState visual_state(const Element* e);

// Style.
inline style::Style* style(Element* e) {
    return &e->style;
}
inline const style::Style* style(const Element* e) {
    return &e->style;
}
inline unsigned char* style_bytes(Element* e) {
    return reinterpret_cast<unsigned char*>(&e->style);
}
void set_style(Element* e, const style::Style* s);      // base and overrides
void set_base_style(Element* e, const style::Style* s); // base only

// Text, value, key, kind, extent.
inline void set_text(Element* e, const char* text, std::uint64_t len) {
    e->text_ptr = text;
    e->text_len = len;
}
inline const char* text(const Element* e) {
    return e->text_ptr;
}
inline std::uint64_t text_len(const Element* e) {
    return e->text_len;
}
inline void set_value(Element* e, std::int64_t v) {
    e->value = v;
}
inline std::int64_t value(const Element* e) {
    return e->value;
}
inline void set_key(Element* e, std::uint32_t key) {
    e->key = key;
}
inline void set_kind(Element* e, std::uint32_t kind) {
    e->kind = kind;
}
inline std::uint32_t kind(const Element* e) {
    return e->kind;
}
inline void set_extent(Element* e, double first, double second) {
    e->extent_w = first;
    e->extent_h = second;
}
inline double extent_w(const Element* e) {
    return e->extent_w;
}
inline double extent_h(const Element* e) {
    return e->extent_h;
}

// Content.
void set_pixmap(Element* e, const image::Pixmap* pixmap);
void set_image_buffer(Element* e, const image::ImageBuffer* buffer);
inline std::uint32_t content_kind(const Element* e) {
    return e->content_kind;
}
inline const void* content(const Element* e) {
    return e->content;
}
bool has_content(const Element* e);
inline void set_icon_size(Element* e, std::uint64_t w, std::uint64_t h) {
    e->icon_w = w;
    e->icon_h = h;
}
inline std::uint64_t icon_w(const Element* e) {
    return e->icon_w;
}
inline std::uint64_t icon_h(const Element* e) {
    return e->icon_h;
}
inline void set_icon_placement(Element* e, std::uint32_t p) {
    e->icon_placement = p;
}
inline std::uint32_t icon_placement(const Element* e) {
    return e->icon_placement;
}
inline void set_icon_gap(Element* e, std::uint64_t gap) {
    e->icon_gap = gap;
}
inline std::uint64_t icon_gap(const Element* e) {
    return e->icon_gap;
}
inline void set_tint(Element* e, palette::ColourRef tint) {
    e->tint = tint;
}
inline palette::ColourRef tint(const Element* e) {
    return e->tint;
}
inline void set_text_lines(Element* e, std::uint64_t n) {
    e->text_lines = n;
}
inline std::uint64_t text_lines(const Element* e) {
    return e->text_lines == 0 ? 1 : e->text_lines;
}

} // namespace element
