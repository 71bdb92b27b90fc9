// The toolkit's palette: colour roles and metrics, and colour references.
//
// Role colours are kept in the canvas's byte order: every canvas here is
// bound over window-library pixels (0x00RRGGBB words), while the canvas
// writes the bytes R, G, B, A, so a colour meant to show as 0xRRGGBB is
// handed to the canvas as 0xBBGGRR. The default sets below are converted
// once when they are written; literal colour references carry colours in
// that same order, so resolving a reference never converts.
//
//     palette::Palette pal;
//     palette::init(&pal, 0);                         // light set, default metrics
//     palette::set_scale(&pal, 1500);                 // UI scale 1.5
//     std::uint64_t pad = palette::scale(&pal, pal.metrics[palette::pad_x]);
//     std::uint32_t c = palette::resolve_colour(&pal, palette::ref_role(palette::accent));
#pragma once
#include <cstdint>

namespace palette {

inline constexpr int ROLE_COUNT = 20;
inline constexpr int METRIC_COUNT = 21;
// Scales, mixes and the style's fractions are in thousandths.
inline constexpr int PER_MILLE = 1000;
// The UI scale's range, per mille.
inline constexpr std::uint64_t SCALE_MIN = 500, SCALE_MAX = 4000;

// Index into Palette::colours.
enum Role : std::uint32_t {
    window_bg = 0,
    panel_bg = 1,
    card_bg = 2,
    control_bg = 3,
    control_hover = 4,
    control_pressed = 5,
    input_bg = 6,
    input_focus_bg = 7,
    border = 8,
    divider = 9,
    text_primary = 10,
    text_secondary = 11,
    text_disabled = 12,
    on_accent = 13,
    accent = 14,
    selection_bg = 15,
    selection_text = 16,
    danger = 17,
    warning = 18,
    success = 19,
};

// Index into Palette::metrics; logical pixels unless said.
enum Metric : std::uint32_t {
    radius_window = 0,
    radius_card = 1,
    radius_control = 2,
    radius_input = 3,
    border_width = 4,
    focus_width = 5,
    metric_6 = 6, // kept and hashed, read by nothing
    caption_pad = 7,
    gap = 8,
    inset = 9,
    metric_10 = 10, // kept and hashed, read by nothing
    pad_x = 11,
    pad_y = 12,
    theme_gap = 13,
    min_height = 14,
    metric_15 = 15, // kept and hashed, read by nothing
    font_size = 16,
    metric_17 = 17, // kept and hashed, read by nothing
    elevation = 18,
    bounds_margin = 19,
    effects_level = 20, // frosted-glass level of the drawing core, 0 = off
};

struct Palette {
    std::uint32_t colours[ROLE_COUNT]; // canvas byte order, alpha byte 0
    std::uint8_t dark;                 // 1 while the dark set is loaded
    std::int64_t metrics[METRIC_COUNT];
    std::uint64_t scale_permille; // UI scale, SCALE_MIN..SCALE_MAX
};

// A colour reference: top byte the kind, low 24 bits its value.
using ColourRef = std::uint32_t;
inline constexpr unsigned REF_KIND_SHIFT = 24;
inline constexpr std::uint32_t REF_VALUE_MASK = 0xFFFFFFu;

enum ColourRefKind : std::uint32_t {
    ref_kind_literal = 0, // value is the colour (canvas byte order)
    ref_kind_role = 1,    // value is a role index
    ref_kind_none = 2,    // paint nothing
    ref_kind_unset = 3,   // no value: the reader takes its default
};

// Set-up and mode.
Palette* init(Palette* p, std::uint64_t dark);
void fill_colours(Palette* p, std::uint64_t dark);
void fill_light(Palette* p);
void fill_dark(Palette* p);
void default_metrics(std::int64_t* metrics);
void set_dark(Palette* p, std::uint64_t dark);
bool is_dark(const Palette* p);
inline Palette* self(Palette* p) {
    return p;
}
inline std::int64_t* metrics(Palette* p) {
    return p->metrics;
}

// UI scale.
void set_scale(Palette* p, std::uint64_t permille);
// A logical length in device pixels, rounded half up; a non-zero length
// never scales to 0.
std::uint64_t scale(const Palette* p, std::uint64_t v);

// Colours.
std::uint32_t role_colour(const Palette* p, std::uint64_t index);
std::uint32_t resolve_colour(const Palette* p, ColourRef ref);

constexpr ColourRef ref_rgb(std::uint32_t rgb) {
    return rgb & REF_VALUE_MASK;
}
constexpr ColourRef ref_role(std::uint32_t role) {
    return (role & REF_VALUE_MASK) | ref_kind_role << REF_KIND_SHIFT;
}
constexpr ColourRef ref_none() {
    return ref_kind_none << REF_KIND_SHIFT;
}
constexpr ColourRef ref_unset() {
    return ref_kind_unset << REF_KIND_SHIFT;
}
constexpr std::uint32_t ref_kind(ColourRef ref) {
    return ref >> REF_KIND_SHIFT;
}
constexpr std::uint32_t ref_value(ColourRef ref) {
    return ref & REF_VALUE_MASK;
}
constexpr bool ref_paintable(ColourRef ref) {
    return ref_kind(ref) < ref_kind_none;
}

// Moves each channel of a toward b by t per mille (rounded half up on the
// size of the move); alpha byte 0.
std::uint32_t mix_rgb(std::uint32_t a, std::uint32_t b, std::uint64_t t);

// A colour with its alpha byte set to 0xFF; painters apply it to colours
// whose alpha byte is 0, so palette colours (alpha byte 0) paint opaque.
inline std::uint32_t opaque(std::uint32_t c) {
    return c | 0xFF000000u;
}

// Elevation shadow rows by level; levels above 4 give the level-4 row.
std::uint32_t elevation_alpha(std::uint64_t level);
std::int64_t elevation_spread(std::uint64_t level);
std::int64_t elevation_drop(std::uint64_t level);

} // namespace palette
