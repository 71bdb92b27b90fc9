/*
 * Keeps the state of one widget record in a plain struct that callers fill and query. Setters for
 * single states go through set_flag, and visual_state reduces the resulting bits to one state by
 * fixed priority. Disabling also affects hit testing, as contains then rejects every point.
 * Content is a borrowed untyped pointer, so its kind is written together with it.
 */
#include "zel/scene/element.h"

namespace element {

Element* init(Element* e, std::uint32_t kind) {
    *e = Element{};
    e->kind = kind;
    // Must follow the zeroing above, which would wipe the style again.
    style::init_full(&e->style);
    return e;
}

void set_rect(Element* e, double x, double y, double w, double h) {
    e->x = x;
    e->y = y;
    e->w = w;
    e->h = h;
}

bool contains(const Element* e, double px, double py) {
    if (is_disabled(e)) return false;
    return e->x <= px && px < e->x + e->w && e->y <= py && py < e->y + e->h;
}

void set_flag(Element* e, std::uint32_t bits, std::uint64_t on) {
    // Only the low byte counts: 1 switches the bits on, 0x100 switches them off.
    if ((on & 0xFF) != 0)
        e->flags |= bits;
    else
        e->flags &= ~bits;
}

void set_hover(Element* e, std::uint64_t on) {
    set_flag(e, bit::hover, on);
}
void set_pressed(Element* e, std::uint64_t on) {
    set_flag(e, bit::pressed, on);
}
void set_focused(Element* e, std::uint64_t on) {
    set_flag(e, bit::focused, on);
}
void set_selected(Element* e, std::uint64_t on) {
    set_flag(e, bit::selected, on);
}
void set_masked(Element* e, std::uint64_t on) {
    set_flag(e, bit::masked, on);
}

void set_disabled(Element* e, std::uint64_t on) {
    set_flag(e, bit::disabled, on);
    // Enabling again does not bring these bits back.
    if ((on & 0xFF) != 0) e->flags &= ~(bit::hover | bit::pressed);
}

VisualState visual_state(const Element* e) {
    if (is_disabled(e)) return state_disabled;
    if (is_pressed(e)) return state_pressed;
    // Selected outranks hover, so a selected element under the pointer reports state_selected.
    if (is_selected(e)) return state_selected;
    if (is_hovered(e)) return state_hover;
    if (is_focused(e)) return state_focused;
    return state_normal;
}

void set_style(Element* e, const style::Style* s) {
    e->style = *s;
}

void set_base_style(Element* e, const style::Style* s) {
    // Casting both sides limits the assignment to the base part, leaving the element's overrides
    // untouched.
    static_cast<style::StyleBase&>(e->style) = static_cast<const style::StyleBase&>(*s);
}

void set_pixmap(Element* e, const image::Pixmap* pixmap) {
    e->content = pixmap;
    e->content_kind = content_pixmap;
}

void set_image_buffer(Element* e, const image::ImageBuffer* buffer) {
    e->content = buffer;
    e->content_kind = content_image_buffer;
}

bool has_content(const Element* e) {
    return e->content_kind != content_none && e->content != nullptr;
}

} // namespace element
