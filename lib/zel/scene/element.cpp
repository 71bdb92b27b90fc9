#include "zel/scene/element.h"

namespace element {

using palette::ColourRef;

Element* init(Element* e, std::uint32_t kind) {
    *e = Element{};
    e->kind = kind;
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
    if ((on & 0xFF) != 0) e->flags &= ~(bit::hover | bit::pressed);
}

VisualState visual_state(const Element* e) {
    if (is_disabled(e)) return state_disabled;
    if (is_pressed(e)) return state_pressed;
    if (is_selected(e)) return state_selected;
    if (is_hovered(e)) return state_hover;
    if (is_focused(e)) return state_focused;
    return state_normal;
}

void set_style(Element* e, const style::Style* s) {
    e->style = *s;
}

void set_base_style(Element* e, const style::Style* s) {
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

ColourRef default_background(std::uint32_t kind, std::uint32_t visual_state) {
    using namespace palette;
    switch (kind) {
    case button:
    case tab:
    case flat_button:
        switch (visual_state) {
        case state_hover:
            return ref_role(control_hover);
        case state_pressed:
            return ref_role(control_pressed);
        case state_selected:
            return ref_role(accent);
        default:
            return ref_role(control_bg);
        }
    case text_field:
        return ref_role(visual_state == state_focused ? input_focus_bg : input_bg);
    case plain:
    case label:
    case toggle:
    case check_box:
    case radio:
    case slider:
    case badge:
    case frosted_chip:
        return ref_none();
    case progress_bar:
        return ref_role(input_bg);
    case ruled_band:
    case scroll_bar:
        return ref_role(panel_bg);
    case card:
    case titled_panel:
        return ref_role(card_bg);
    case separator:
        return ref_role(divider);
    default:
        return ref_role(control_bg);
    }
}

ColourRef default_border(std::uint32_t kind) {
    return kind == button || kind == text_field ? palette::ref_role(palette::border) : palette::ref_none();
}

ColourRef default_text_colour(std::uint32_t) {
    return palette::ref_role(palette::text_primary);
}

std::int64_t default_radius(const palette::Palette* p, std::uint32_t kind) {
    switch (kind) {
    case label:
    case separator:
        return 0;
    case text_field:
        return p->metrics[palette::radius_input];
    case card:
    case titled_panel:
        return p->metrics[palette::radius_card];
    default:
        return p->metrics[palette::radius_control];
    }
}

std::int64_t default_border_width(const palette::Palette* p, std::uint32_t kind) {
    return kind == button || kind == text_field ? p->metrics[palette::border_width] : 0;
}

std::int64_t default_pad_x(const palette::Palette* p, std::uint32_t kind) {
    return kind == label ? 0 : p->metrics[palette::pad_x];
}

std::int64_t default_pad_y(const palette::Palette* p, std::uint32_t kind) {
    return kind == label ? 0 : p->metrics[palette::pad_y];
}

bool centres_text(std::uint32_t kind) {
    return kind != label && kind != text_field;
}

std::uint32_t elevation_level(std::uint32_t kind) {
    switch (kind) {
    case card:
    case frosted_chip:
        return 2;
    case titled_panel:
        return 1;
    default:
        return 0;
    }
}

} // namespace element
