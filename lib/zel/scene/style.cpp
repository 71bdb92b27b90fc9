/*
 * Builds styles field by field and picks the colour or opacity that an element shows in a given
 * visual state. The base marks its chosen fields in set_flags and a state override marks its own
 * in mask; the state lookups heed a value only when its bit is set. Set a style up with init or
 * init_full, chain the with_ functions for the base, and add overrides with set_state_override. A
 * lookup tries the state's override, then the base, then a default. The font size at the end is
 * computed from a width instead.
 */
#include "zel/scene/style.h"

namespace style {

namespace {

constexpr ColourRef UNSET = palette::ref_unset();
using palette::PER_MILLE;

bool is_unset(ColourRef ref) {
    return palette::ref_kind(ref) == palette::ref_kind_unset;
}

// Copies src's base, lets change() edit the copy, and writes it into dst's
// base; going through a copy keeps dst == src safe and dst's overrides out.
template <class F> Style* build(Style* dst, const Style* src, std::uint32_t flags, F change) {
    StyleBase b = *src;
    change(b);
    // Flags are added and not cleared, so a chain of calls keeps what the earlier ones set.
    b.set_flags |= flags;
    // Assigns the base part alone, so dst's states must already be set up, for instance by
    // init_full, before a state lookup reads them.
    static_cast<StyleBase&>(*dst) = b;
    return dst;
}

// The colour of one state: the override (by mask bit) first, then the base
// (by set-flag), then the caller's default.
ColourRef colour_for_state(const Style* s, std::uint32_t visual_state, ColourRef def, ColourRef base_ref,
                           std::uint32_t base_flag, std::uint8_t mask_bit, ColourRef StyleState::*field) {
    bool base_applies = (s->set_flags & base_flag) != 0;
    const StyleState* st = state_override(s, visual_state);
    // A state outside 1 .. STATE_COUNT has no override, so the choice starts at the base.
    if (!st) return pick_colour(UNSET, false, base_ref, base_applies, def);
    return pick_colour(st->*field, (st->mask & mask_bit) != 0, base_ref, base_applies, def);
}

} // namespace

// Resets the base only and leaves the states as they were; init_full covers both.
void init(Style* s) {
    StyleBase& b = *s;
    // Has to come first: it wipes all earlier values, and the lines below then replace some of the
    // initial ones.
    b = StyleBase{};
    b.background = UNSET;
    b.border_colour = UNSET;
    b.text_colour = UNSET;
    b.opacity = 255;
    b.kerning = 1;
    b.outline_colour = UNSET;
    b.text_shadow_colour = UNSET;
    b.text_gradient_colour = UNSET;
    b.gradient_colour = UNSET;
    b.gradient_alpha_from = 255;
    b.gradient_alpha_to = 255;
    b.gradient_dy = PER_MILLE; // top to bottom
    b.drop_colour = UNSET;
    b.glow_colour = UNSET;
    b.glow_cx = PER_MILLE / 2; // centred, as wide and tall as the element
    b.glow_cy = PER_MILLE / 2;
    b.glow_rx = PER_MILLE / 2;
    b.glow_ry = PER_MILLE / 2;
}

void init_full(Style* s) {
    init(s);
    for (StyleState& st : s->states)
        state_init(&st);
}

void state_init(StyleState* st) {
    st->background = UNSET;
    st->border_colour = UNSET;
    st->text_colour = UNSET;
    st->alpha = 255;
    // With no mask bit set, the state overrides nothing, whatever the fields above hold.
    st->mask = 0;
}

void state_with_background(StyleState* out, const StyleState* st, ColourRef ref) {
    // Editing a copy lets out and st be the same object.
    StyleState c = *st;
    c.background = ref;
    c.mask |= mask::background;
    *out = c;
}

// States count from 1 and the array from 0, so state 1 is states[0]. State 0 and numbers above
// STATE_COUNT give null.
StyleState* state_override(Style* s, std::uint32_t visual_state) {
    if (visual_state < 1 || visual_state > STATE_COUNT) return nullptr;
    return &s->states[visual_state - 1];
}

const StyleState* state_override(const Style* s, std::uint32_t visual_state) {
    if (visual_state < 1 || visual_state > STATE_COUNT) return nullptr;
    return &s->states[visual_state - 1];
}

// Replaces the whole override, mask included, instead of merging it; a state out of range is
// ignored.
void set_state_override(Style* s, std::uint32_t visual_state, const StyleState* st) {
    if (StyleState* slot = state_override(s, visual_state)) *slot = *st;
}

Style* with_background(Style* dst, const Style* src, ColourRef ref) {
    return build(dst, src, flag::background, [&](StyleBase& b) { b.background = ref; });
}

Style* with_border(Style* dst, const Style* src, ColourRef ref, std::uint16_t width) {
    return build(dst, src, flag::border_colour | flag::border_width, [&](StyleBase& b) {
        b.border_colour = ref;
        b.border_width = width;
    });
}

Style* with_text_colour(Style* dst, const Style* src, ColourRef ref) {
    return build(dst, src, flag::text_colour, [&](StyleBase& b) { b.text_colour = ref; });
}

// Unlike with_border, leaves the border colour and its flag as src had them.
Style* with_border_width(Style* dst, const Style* src, std::uint16_t width) {
    return build(dst, src, flag::border_width, [&](StyleBase& b) { b.border_width = width; });
}

Style* with_radius(Style* dst, const Style* src, std::uint16_t radius) {
    return build(dst, src, flag::radius, [&](StyleBase& b) { b.radius = radius; });
}

Style* with_padding(Style* dst, const Style* src, std::uint16_t x, std::uint16_t y) {
    return build(dst, src, flag::padding_x | flag::padding_y, [&](StyleBase& b) {
        b.padding_x = x;
        b.padding_y = y;
    });
}

Style* with_font(Style* dst, const Style* src, std::uint16_t slot, std::uint16_t size) {
    return build(dst, src, flag::font_slot | flag::font_size, [&](StyleBase& b) {
        b.font_slot = slot;
        b.font_size = size;
    });
}

Style* with_align(Style* dst, const Style* src, std::uint32_t align) {
    return build(dst, src, flag::align,
                 [&](StyleBase& b) { b.align = static_cast<std::uint8_t>(align & 0xFF); });
}

// Larger values are capped, not wrapped: 300 is stored as 255, where a bare cast would give 44.
Style* with_opacity(Style* dst, const Style* src, std::uint32_t opacity) {
    return build(dst, src, flag::opacity,
                 [&](StyleBase& b) { b.opacity = static_cast<std::uint8_t>(opacity > 255 ? 255 : opacity); });
}

// A set bit is not enough: an UNSET override falls through to the base, and an UNSET base to def.
// def is returned as it is, even when it is UNSET itself.
ColourRef pick_colour(ColourRef override_ref, bool override_applies, ColourRef base_ref, bool base_applies,
                      ColourRef def) {
    if (override_applies && !is_unset(override_ref)) return override_ref;
    if (base_applies && !is_unset(base_ref)) return base_ref;
    return def;
}

ColourRef background_for_state(const Style* s, std::uint32_t visual_state, ColourRef def) {
    return colour_for_state(s, visual_state, def, s->background, flag::background, mask::background,
                            &StyleState::background);
}

ColourRef border_for_state(const Style* s, std::uint32_t visual_state, ColourRef def) {
    return colour_for_state(s, visual_state, def, s->border_colour, flag::border_colour, mask::border_colour,
                            &StyleState::border_colour);
}

ColourRef text_colour_for_state(const Style* s, std::uint32_t visual_state, ColourRef def) {
    return colour_for_state(s, visual_state, def, s->text_colour, flag::text_colour, mask::text_colour,
                            &StyleState::text_colour);
}

// Follows the same order as the colours, but alpha has no unset value, so the mask bit alone
// decides: an override of 0 gives 0, not the base opacity.
std::uint32_t opacity_for_state(const Style* s, std::uint32_t visual_state) {
    const StyleState* st = state_override(s, visual_state);
    if (st && (st->mask & mask::alpha) != 0) return st->alpha;
    if ((s->set_flags & flag::opacity) != 0) return s->opacity;
    return 255;
}

// Without its flag the field is ignored and the result is 0.
std::uint32_t direction(const Style* s) {
    return (s->set_flags & flag::direction) != 0 ? s->direction : 0;
}

// The slope is in per mille of the width: base 12, slope 10 and width 400 give 12 + (4000 + 500) /
// 1000 = 16, which is then held between min and max.
std::int64_t clamp_responsive(std::int64_t min, std::int64_t base, std::int64_t slope, std::int64_t max,
                              std::int64_t width) {
    // A width of 0 skips the formula, which would otherwise give base, and takes the largest size.
    if (width == 0) return max;
    std::int64_t size = base + (slope * width + PER_MILLE / 2) / PER_MILLE;
    if (size < min) size = min;
    // Applied last, so max wins if min is larger than max.
    if (size > max) size = max;
    return size;
}

std::int64_t responsive_font_size(const Style* s, std::int64_t width) {
    // The four font fields are read directly, without a look at set_flags.
    return clamp_responsive(s->font_min, s->font_base, s->font_slope, s->font_max, width);
}

} // namespace style
