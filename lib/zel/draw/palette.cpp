/*
 * Loads a palette record with one of two constant colour sets plus default metrics, then answers
 * colour, length and shadow queries. Colours are swapped into canvas order once, on loading, so
 * lookups return stored words unchanged. Metrics stay in logical units, and the UI scale is
 * applied only when a length is asked for. The record must be initialised before the queries that
 * read it; mixing and elevation lookups need no record.
 */
#include "zel/draw/palette.h"

namespace palette {

namespace {

// The two sets as they show on screen (0xRRGGBB), in role order.
constexpr std::uint32_t LIGHT[ROLE_COUNT] = {
    0xF3F3F3, 0xF9F9F9, 0xFFFFFF, 0xEEEEEE, 0xE6E6E6, 0xDCDCDC, 0xEEEEEE, 0xE6EFFC, 0xD0D0D0, 0xE0E0E0,
    0x1B1B1B, 0x5C5C5C, 0x6B6B6B, 0xFFFFFF, 0x0067C0, 0xCCE4F7, 0x1B1B1B, 0xA4262C, 0x9D5D00, 0x0F7B0F,
};
// Position is the Role value. A row left short would still compile, its tail filled with zeros
// that show as black.
constexpr std::uint32_t DARK[ROLE_COUNT] = {
    0x202020, 0x282828, 0x303030, 0x3A3A3A, 0x454545, 0x2C2C2C, 0x3A3A3A, 0x171717, 0x4A4A4A, 0x3A3A3A,
    0xFFFFFF, 0xC4C4C4, 0xB0B0B0, 0x000000, 0x4CC2FF, 0x264F78, 0xFFFFFF, 0xFF99A4, 0xFCE100, 0x6CCB5F,
};

// The default metrics, in Metric order.
constexpr std::int64_t METRICS[METRIC_COUNT] = {
    8,   // radius_window
    8,   // radius_card
    4,   // radius_control
    4,   // radius_input
    1,   // border_width
    2,   // focus_width
    20,  // metric_6
    4,   // caption_pad
    8,   // gap
    16,  // inset
    24,  // metric_10
    16,  // pad_x
    8,   // pad_y
    12,  // theme_gap
    32,  // min_height
    32,  // metric_15
    14,  // font_size
    160, // metric_17
    64,  // elevation
    8,   // bounds_margin
    0,   // effects_level
};

// Elevation rows for levels 0..LAST_ELEVATION: shadow alpha and spread; the
// drop is half the spread.
constexpr std::uint64_t LAST_ELEVATION = 4;
constexpr std::uint32_t ELEVATION_ALPHA[LAST_ELEVATION + 1] = {0, 40, 56, 72, 88};
constexpr std::int64_t ELEVATION_SPREAD[LAST_ELEVATION + 1] = {0, 4, 8, 16, 32};

// Display colour 0xRRGGBB to the canvas's order 0xBBGGRR.
constexpr std::uint32_t to_canvas_order(std::uint32_t rgb) {
    // Green stays put while red and blue trade places: 0x0067C0 becomes 0xC06700.
    return (rgb & 0x00FF00u) | ((rgb >> 16) & 0xFFu) | ((rgb & 0xFFu) << 16);
}

void fill_set(Palette* p, const std::uint32_t* set, std::uint8_t dark) {
    for (int i = 0; i < ROLE_COUNT; ++i)
        p->colours[i] = to_canvas_order(set[i]);
    p->dark = dark;
}

std::uint64_t elevation_row(std::uint64_t level) {
    return level < LAST_ELEVATION ? level : LAST_ELEVATION;
}

} // namespace

Palette* init(Palette* p, std::uint64_t dark) {
    fill_colours(p, dark);
    default_metrics(p->metrics);
    p->scale_permille = PER_MILLE;
    return p;
}

void fill_colours(Palette* p, std::uint64_t dark) {
    // Only the low byte counts, so 0x100 selects the light set.
    if ((dark & 0xFF) != 0)
        fill_dark(p);
    else
        fill_light(p);
}

void fill_light(Palette* p) {
    fill_set(p, LIGHT, 0);
}
void fill_dark(Palette* p) {
    fill_set(p, DARK, 1);
}

void default_metrics(std::int64_t* metrics) {
    for (int i = 0; i < METRIC_COUNT; ++i)
        metrics[i] = METRICS[i];
}

// Replaces every role colour, including any changed by hand; metrics and scale survive.
void set_dark(Palette* p, std::uint64_t dark) {
    fill_colours(p, dark);
}

bool is_dark(const Palette* p) {
    return p->dark != 0;
}

void set_scale(Palette* p, std::uint64_t permille) {
    if (permille < SCALE_MIN) permille = SCALE_MIN;
    if (permille > SCALE_MAX) permille = SCALE_MAX;
    p->scale_permille = permille;
}

std::uint64_t scale(const Palette* p, std::uint64_t v) {
    if (v == 0) return 0;
    // Adding half of PER_MILLE rounds half up: 3 at 1500 gives (4500 + 500) / 1000 = 5.
    std::uint64_t s = (v * p->scale_permille + PER_MILLE / 2) / PER_MILLE;
    return s == 0 ? 1 : s;
}

std::uint32_t role_colour(const Palette* p, std::uint64_t index) {
    if (index >= ROLE_COUNT) return p->colours[text_primary];
    return p->colours[index];
}

std::uint32_t resolve_colour(const Palette* p, ColourRef ref) {
    switch (ref_kind(ref)) {
    case ref_kind_literal:
        return ref_value(ref);
    case ref_kind_role:
        return role_colour(p, ref_value(ref));
    // None and unset references also land here and yield a real colour, so a caller that must
    // paint nothing has to test ref_paintable first.
    default:
        return p->colours[text_primary];
    }
}

std::uint32_t mix_rgb(std::uint32_t a, std::uint32_t b, std::uint64_t t) {
    if (t > PER_MILLE) t = PER_MILLE;
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        std::uint64_t c = (a >> shift) & 0xFF;
        std::uint64_t d = (b >> shift) & 0xFF;
        // The channels are unsigned, so the smaller is always subtracted from the larger. Rounding
        // the move makes direction matter: at t = 500, 0 toward 255 gives 128, but 255 toward 0
        // gives 127.
        std::uint64_t v = d < c ? c - ((c - d) * t + PER_MILLE / 2) / PER_MILLE
                                : c + ((d - c) * t + PER_MILLE / 2) / PER_MILLE;
        out |= static_cast<std::uint32_t>(v) << shift;
    }
    return out;
}

std::uint32_t elevation_alpha(std::uint64_t level) {
    return ELEVATION_ALPHA[elevation_row(level)];
}
std::int64_t elevation_spread(std::uint64_t level) {
    return ELEVATION_SPREAD[elevation_row(level)];
}
std::int64_t elevation_drop(std::uint64_t level) {
    // Every spread in the table is even, so halving is exact: level 2 gives 8 >> 1 = 4.
    return elevation_spread(level) >> 1;
}

} // namespace palette
