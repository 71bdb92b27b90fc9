// The style record: how an element looks. Every base field counts only
// while its set-flag is on; otherwise the reader takes the default of the
// element's kind and state, so partial styles can be merged and fall back
// to the palette.
//
//     style::Style s;
//     style::init_full(&s);
//     style::with_background(&s, &s, palette::ref_role(palette::accent));
//     style::with_radius(&s, &s, 8);
//     palette::ColourRef bg = style::background_for_state(&s, 1, fallback);  // 1: hover
#pragma once
#include <cstdint>
#include <type_traits>

#include "zel/draw/palette.h"

namespace style {

using palette::ColourRef;

// Set-flags of the base fields; grouped fields share one flag and are set
// and copied together.
namespace flag {
inline constexpr std::uint32_t background = 0x1;
inline constexpr std::uint32_t border_colour = 0x2;
inline constexpr std::uint32_t text_colour = 0x4;
inline constexpr std::uint32_t border_width = 0x8;
inline constexpr std::uint32_t radius = 0x10;
inline constexpr std::uint32_t padding_x = 0x20;
inline constexpr std::uint32_t padding_y = 0x40;
inline constexpr std::uint32_t font_size = 0x80;
inline constexpr std::uint32_t font_weight = 0x100;
inline constexpr std::uint32_t italic = 0x200;
inline constexpr std::uint32_t align = 0x400;
inline constexpr std::uint32_t opacity = 0x800;
inline constexpr std::uint32_t font_slot = 0x1000;
inline constexpr std::uint32_t letter_spacing = 0x2000;
inline constexpr std::uint32_t word_spacing = 0x4000;
inline constexpr std::uint32_t line_height = 0x8000;
inline constexpr std::uint32_t kerning = 0x10000;
inline constexpr std::uint32_t outline = 0x20000;
inline constexpr std::uint32_t text_shadow = 0x40000;
inline constexpr std::uint32_t text_gradient = 0x80000;
inline constexpr std::uint32_t fixed_width = 0x100000;
inline constexpr std::uint32_t fixed_height = 0x200000;
inline constexpr std::uint32_t direction = 0x400000;
inline constexpr std::uint32_t gradient = 0x800000;
inline constexpr std::uint32_t drop_shadow = 0x1000000;
inline constexpr std::uint32_t glow = 0x2000000;
inline constexpr std::uint32_t responsive_font = 0x4000000;
} // namespace flag

// Mask bits of a per-state override.
namespace mask {
inline constexpr std::uint8_t background = 0x1;
inline constexpr std::uint8_t border_colour = 0x2;
inline constexpr std::uint8_t text_colour = 0x4;
inline constexpr std::uint8_t alpha = 0x8;
} // namespace mask

// Lengths are logical pixels; permille values are thousandths.
struct StyleBase {
    ColourRef background;
    ColourRef border_colour;
    ColourRef text_colour;
    std::uint16_t border_width;
    std::uint16_t radius;
    std::uint16_t padding_x;
    std::uint16_t padding_y;
    std::uint16_t font_size;
    std::uint16_t font_weight;
    std::uint16_t italic;
    std::uint16_t font_slot; // alternative face 1..3, 0 = the current face
    std::uint8_t align;      // 0 start, 1 centre, 2 end
    std::uint8_t opacity;
    std::int16_t letter_spacing;
    std::int16_t word_spacing;
    std::uint16_t line_height_permille; // of the font size, when line_height_px is 0
    std::uint16_t line_height_px;
    std::uint8_t kerning;
    std::uint16_t outline_width;
    std::int16_t text_shadow_dx;
    std::int16_t text_shadow_dy;
    ColourRef outline_colour;
    ColourRef text_shadow_colour;
    ColourRef text_gradient_colour;
    std::uint16_t fixed_width;
    std::uint16_t fixed_height;
    std::uint8_t direction; // 1 left-to-right, 2 right-to-left, else automatic
    ColourRef gradient_colour;
    std::uint8_t gradient_alpha_from;
    std::uint8_t gradient_alpha_to;
    std::int16_t gradient_dx; // permille
    std::int16_t gradient_dy; // permille
    std::int16_t drop_offset;
    std::uint16_t drop_blur;
    std::uint8_t drop_alpha; // no shadow when 0
    ColourRef drop_colour;
    ColourRef glow_colour;
    std::int16_t glow_cx; // permille of the width from the left edge
    std::int16_t glow_cy; // permille of the height from the top edge
    std::uint16_t glow_rx;
    std::uint16_t glow_ry;
    std::uint16_t glow_intensity; // permille; no glow when 0
    std::uint16_t font_min;
    std::uint16_t font_max;
    std::int16_t font_base;
    std::uint16_t font_slope; // permille of the viewport width
    std::uint32_t set_flags;
};

// The override of one visual state; only the values named in mask apply.
struct StyleState {
    ColourRef background;
    ColourRef border_colour;
    ColourRef text_colour;
    std::uint8_t alpha;
    std::uint8_t mask;
};

inline constexpr int STATE_COUNT = 5;

// The base and the overrides of visual states 1..5 (hover, pressed,
// focused, disabled, selected) in states[0..4].
struct Style : StyleBase {
    StyleState states[STATE_COUNT];
};
// Styles are plain values: copied whole, merged and hashed as bytes.
static_assert(std::is_trivially_copyable_v<Style>);

// Construction.
void init(Style* s);      // base only; the overrides are not touched
void init_full(Style* s); // base and all five overrides: a fresh element's style
void state_init(StyleState* st);
void state_with_background(StyleState* out, const StyleState* st, ColourRef ref);
// Null for a state outside 1..5.
StyleState* state_override(Style* s, std::uint32_t visual_state);
const StyleState* state_override(const Style* s, std::uint32_t visual_state);
void set_state_override(Style* s, std::uint32_t visual_state, const StyleState* st);

// Copy-with-one-field builders: dst's base becomes src's base with the
// fields changed and their flags set; dst may be src; dst's overrides stay.
Style* with_background(Style* dst, const Style* src, ColourRef ref);
Style* with_border(Style* dst, const Style* src, ColourRef ref, std::uint16_t width);
Style* with_text_colour(Style* dst, const Style* src, ColourRef ref);
Style* with_border_width(Style* dst, const Style* src, std::uint16_t width);
Style* with_radius(Style* dst, const Style* src, std::uint16_t radius);
Style* with_padding(Style* dst, const Style* src, std::uint16_t x, std::uint16_t y);
Style* with_font(Style* dst, const Style* src, std::uint16_t slot, std::uint16_t size);
Style* with_align(Style* dst, const Style* src, std::uint32_t align);
Style* with_opacity(Style* dst, const Style* src, std::uint32_t opacity);

// Reading.
inline Style* self(void* address) {
    return static_cast<Style*>(address);
}
inline std::int64_t value_or(const Style* s, std::uint32_t flags, std::int64_t value, std::int64_t def) {
    return (s->set_flags & flags) != 0 ? value : def;
}
inline std::int64_t flag_choice(const Style* s, std::uint32_t flags, std::int64_t value, std::int64_t def) {
    return value_or(s, flags, value, def);
}
ColourRef pick_colour(ColourRef override_ref, bool override_applies, ColourRef base_ref, bool base_applies,
                      ColourRef def);
ColourRef background_for_state(const Style* s, std::uint32_t visual_state, ColourRef def);
ColourRef border_for_state(const Style* s, std::uint32_t visual_state, ColourRef def);
ColourRef text_colour_for_state(const Style* s, std::uint32_t visual_state, ColourRef def);
std::uint32_t opacity_for_state(const Style* s, std::uint32_t visual_state);
std::uint32_t direction(const Style* s);
inline std::uint32_t fixed_width(const Style* s) {
    return s->fixed_width;
}
inline std::uint32_t fixed_height(const Style* s) {
    return s->fixed_height;
}
inline bool has_fixed_width(const Style* s) {
    return (s->set_flags & flag::fixed_width) != 0;
}
inline bool has_fixed_height(const Style* s) {
    return (s->set_flags & flag::fixed_height) != 0;
}
std::int64_t clamp_responsive(std::int64_t min, std::int64_t base, std::int64_t slope, std::int64_t max,
                              std::int64_t width);
std::int64_t responsive_font_size(const Style* s, std::int64_t width);

} // namespace style
