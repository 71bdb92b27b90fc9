// The theme's colour maths and palette derivation: WCAG contrast in 8.24
// fixed point, the nine-step ramps, and the search that picks readable
// accent, focus, selection and status colours from a scheme's inputs.
#include <initializer_list>
#include <iterator>

#include "sys/theme.h"
#include "sys/theme_internal.h"

namespace theme {
namespace detail {
namespace {

// The default scheme: a slate grey scale from white (shade 0) to black
// (shade 1000), a blue accent and red, amber and green status colours.
constexpr u64 DEFAULT_SHADE[SHADES] = {0xFFFFFF, 0xF8FAFC, 0xF1F5F9, 0xE2E8F0, 0xCBD5E1, 0x94A3B8, 0x64748B,
                                       0x475569, 0x334155, 0x1E293B, 0x0F172A, 0x020617, 0x000000};
constexpr u64 DEFAULT_ACCENT = 0x2563EB, DEFAULT_DANGER = 0xDC2626, DEFAULT_WARNING = 0xB45309,
              DEFAULT_SUCCESS = 0x15803D;

} // namespace

void default_ramp() {
    for (int i = 0; i < SHADES; ++i)
        g.shade[i] = DEFAULT_SHADE[i];
    g.accent = DEFAULT_ACCENT;
    g.danger = DEFAULT_DANGER;
    g.warning = DEFAULT_WARNING;
    g.success = DEFAULT_SUCCESS;
    g.contrast = false;
    g.scheme_mode = MODE_DARK;
}

u64 shade_of(u64 number) {
    return g.shade[shade_index(number)];
}

} // namespace detail

using namespace detail;

namespace {

// 8.24 fixed point: 1.0, and the 0.055 and 0.05 of the sRGB curve and the
// contrast ratio, truncated.
constexpr u64 FX_ONE = 0x1000000;
constexpr int FX_SHIFT = 24;
constexpr u64 FX_0_055 = 922746;
constexpr u64 FX_0_05 = 838860;
// Newton's rounds of one fifth root at the most, so that its cost is bounded
// even where the iteration would not settle.
constexpr int ROOT5_ROUNDS = 60;
// sRGB channels up to 10 (of 255) lie on the curve's linear segment.
constexpr u64 SRGB_LINEAR_MAX = 10;
// Rec. 709 luminance weights of red, green and blue, in ten-thousandths.
constexpr u64 LUMA_R = 2126, LUMA_G = 7152, LUMA_B = 722, LUMA_DIV = 10000;

// A ramp: five steps mixed towards white (percent of white), the base
// colour itself, three steps mixed towards black (percent of black).
constexpr u64 TO_WHITE[] = {88, 76, 60, 38, 18};
constexpr u64 TO_BLACK[] = {16, 33, 50};
constexpr int RAMP_BASE = 5; // the step that holds the base colour
static_assert(std::size(TO_WHITE) == std::size_t(RAMP_BASE) &&
              std::size_t(RAMP_BASE) + 1 + std::size(TO_BLACK) == std::size_t(RAMP_STEPS));

// Shade indices that text colours are picked from: white, shade 900 (the
// dark text of the default scheme) and black.
constexpr int SHADE_WHITE = 0, SHADE_900 = 10, SHADE_BLACK = 12;
// Hover and pressed fills: percent mixed away from the fill's text colour.
constexpr u64 HOVER_MIX = 12, PRESSED_MIX = 26;

// Readability minimums with the contrast flag: text 7:1 (WCAG AAA) and
// surface 4.5:1; without it, TEXT_MIN and a surface 3:1 (WCAG AA).
constexpr u64 SURFACE_MIN = 300;
constexpr u64 TEXT_MIN_HIGH = 700, SURFACE_MIN_HIGH = 450;
// Where the accent search starts: the base colour on a light surface, two
// lighter steps on a dark one.
constexpr int BASE_STEP_LIGHT = RAMP_BASE, BASE_STEP_DARK = 3;
// Percent of the surface in a disabled accent, of the accent in a selection.
constexpr u64 DISABLED_MIX = 65, SELECTION_MIX = 22;

// The preferred-first order in which a ramp is searched from a base step.
void search_order(int base, bool darker_first, int out[RAMP_STEPS]) {
    int n = 0;
    for (int d = 0; d < RAMP_STEPS && n < RAMP_STEPS; ++d) {
        int a = ramp_step(base, darker_first, d, false);
        if (a != NO_STEP && n < RAMP_STEPS) out[n++] = a;
        int b = ramp_step(base, darker_first, d, true);
        if (b != NO_STEP && n < RAMP_STEPS) out[n++] = b;
    }
}

// The step of a ramp with the highest contrast on the surface; a later
// step wins only when strictly higher.
int highest_contrast_step(int ramp, u64 surface) {
    int best = 0;
    u64 best_c = contrast_ratio(g.ramp[ramp][0], surface);
    for (int k = 1; k < RAMP_STEPS; ++k) {
        u64 c = contrast_ratio(g.ramp[ramp][k], surface);
        if (c > best_c) {
            best = k;
            best_c = c;
        }
    }
    return best;
}

} // namespace

// ---- fixed point and contrast ------------------------------------------------

u64 fx_mul(u64 a, u64 b) {
    return (a * b) >> FX_SHIFT;
}

u64 fx_root5(u64 a) {
    if (a == 0) return 0;
    u64 x = FX_ONE;
    for (int i = 0; i < ROOT5_ROUNDS; ++i) {
        u64 q = fx_mul(x, x);
        q = fx_mul(q, q);
        if (q == 0) break;
        u64 next = ((a << FX_SHIFT) / q + 4 * x) / 5;
        if (next == x) break;
        x = next;
    }
    return x;
}

u64 srgb_to_linear(u64 k) {
    u64 v = k * FX_ONE / 255;
    if (k <= SRGB_LINEAR_MAX) return v * 10000 / 129200; // v / 12.92
    u64 t = (v + FX_0_055) * 1000 / 1055;                // (v + 0.055) / 1.055
    u64 t2 = fx_mul(t, t);
    return fx_mul(t2, fx_root5(t2)); // t to the power 2.4
}

u64 luminance(u64 c) {
    return (LUMA_R * srgb_to_linear(channel(c, 16)) + LUMA_G * srgb_to_linear(channel(c, 8)) +
            LUMA_B * srgb_to_linear(channel(c, 0))) /
           LUMA_DIV;
}

u64 contrast_ratio(u64 a, u64 b) {
    u64 la = luminance(a), lb = luminance(b);
    u64 hi = la > lb ? la : lb, lo = la > lb ? lb : la;
    return (hi + FX_0_05) * 100 / (lo + FX_0_05);
}

u64 colour_mix(u64 a, u64 b, u64 p) {
    if (p > 100) p = 100;
    u64 out = 0;
    for (int shift : {16, 8, 0}) {
        u64 v = (channel(a, shift) * (100 - p) + channel(b, shift) * p) / 100;
        out |= (v & 0xFF) << shift;
    }
    return out;
}

// ---- ramps and fills ------------------------------------------------------------

void accent_ramp(int ramp, u64 base) {
    if (ramp < 0 || ramp >= RAMPS) return;
    for (int i = 0; i < RAMP_BASE; ++i)
        g.ramp[ramp][i] = colour_mix(base, 0xFFFFFF, TO_WHITE[i]);
    g.ramp[ramp][RAMP_BASE] = base & 0xFFFFFF;
    for (std::size_t i = 0; i < std::size(TO_BLACK); ++i)
        g.ramp[ramp][RAMP_BASE + 1 + i] = colour_mix(base, 0x000000, TO_BLACK[i]);
}

u64 ramp_entry(int ramp, int step) {
    if (ramp < 0 || ramp >= RAMPS || step < 0 || step >= RAMP_STEPS) return 0;
    return g.ramp[ramp][step];
}

u64 best_of_three(u64 bg) {
    u64 best = g.shade[SHADE_WHITE], best_c = contrast_ratio(best, bg);
    for (int idx : {SHADE_BLACK, SHADE_900}) {
        u64 c = contrast_ratio(g.shade[idx], bg);
        if (c > best_c) {
            best = g.shade[idx];
            best_c = c;
        }
    }
    return best;
}

void fill_states(u64 f) {
    g.fill_text = best_of_three(f);
    // Hover and pressed move away from the text: darker under light text.
    u64 target = luminance(g.fill_text) > luminance(f) ? 0x000000 : 0xFFFFFF;
    g.fill_hover = colour_mix(f, target, HOVER_MIX);
    g.fill_pressed = colour_mix(f, target, PRESSED_MIX);
}

u64 fill_text() {
    return g.fill_text;
}
u64 fill_hover() {
    return g.fill_hover;
}
u64 fill_pressed() {
    return g.fill_pressed;
}

// ---- tokens -----------------------------------------------------------------------

void neutral_tokens(bool dark) {
    // Each entry: shade a, or shade a mixed with p percent of shade b
    // (shades by their numbers, 0 white to 1000 black).
    struct E {
        u64 a, b, p;
    };
    struct Row {
        int token;
        E col[4]; // light, dark, light contrast, dark contrast
    };
    static constexpr Row ROWS[] = {
        {T_SURFACE, {{50, 0, 0}, {900, 0, 0}, {0, 0, 0}, {1000, 0, 0}}},
        {T_SURFACE_RAISED, {{0, 0, 0}, {800, 0, 0}, {0, 0, 0}, {1000, 0, 0}}},
        {T_SURFACE_SUNKEN, {{200, 0, 0}, {1000, 0, 0}, {0, 0, 0}, {1000, 0, 0}}},
        {T_SURFACE_HOVER, {{100, 0, 0}, {800, 0, 8}, {100, 0, 0}, {800, 0, 0}}},
        {T_SURFACE_PRESSED, {{200, 0, 0}, {600, 0, 0}, {200, 0, 0}, {700, 0, 0}}},
        {T_TEXT_PRIMARY, {{900, 0, 0}, {50, 0, 0}, {1000, 0, 0}, {0, 0, 0}}},
        {T_TEXT_SECONDARY, {{600, 0, 0}, {300, 0, 0}, {1000, 0, 0}, {0, 0, 0}}},
        {T_TEXT_DISABLED, {{400, 0, 0}, {600, 0, 0}, {500, 0, 0}, {400, 0, 0}}},
        {T_BORDER, {{300, 0, 0}, {700, 0, 0}, {1000, 0, 0}, {0, 0, 0}}},
        {T_BORDER_STRONG, {{500, 0, 0}, {500, 0, 0}, {1000, 0, 0}, {0, 0, 0}}},
        {T_SHADOW, {{950, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {1000, 0, 0}}},
        {T_CONTROL, {{200, 0, 0}, {700, 0, 0}, {100, 0, 0}, {800, 0, 0}}},
        {T_CONTROL_HOVER, {{200, 900, 6}, {700, 0, 8}, {200, 0, 0}, {700, 0, 0}}},
        {T_CONTROL_PRESSED, {{400, 0, 0}, {500, 0, 0}, {300, 0, 0}, {600, 0, 0}}},
        {T_FIELD, {{100, 0, 0}, {950, 0, 0}, {100, 0, 0}, {800, 0, 0}}},
    };
    int col = (dark ? 1 : 0) + (g.contrast ? 2 : 0);
    for (const Row& r : ROWS) {
        const E& e = r.col[col];
        g.token[r.token] = e.p ? colour_mix(shade_of(e.a), shade_of(e.b), e.p) : shade_of(e.a);
    }
}

int ramp_step(int base, bool darker_first, int distance, bool opposite) {
    if (opposite && distance == 0) return NO_STEP;
    if (base < 0 || distance < 0) return NO_STEP;
    bool darker = darker_first != opposite;
    if (darker) return base + distance < NO_STEP ? base + distance : NO_STEP;
    return distance <= base ? base - distance : NO_STEP;
}

u64 status_colour(int ramp, int base, bool darker_first, u64 minimum) {
    if (ramp < 0 || ramp >= RAMPS) return 0;
    u64 surface = g.token[T_SURFACE];
    int order[RAMP_STEPS] = {};
    search_order(base, darker_first, order);
    for (int k : order)
        if (contrast_ratio(g.ramp[ramp][k], surface) >= minimum) return g.ramp[ramp][k];
    return g.ramp[ramp][highest_contrast_step(ramp, surface)];
}

void derive_palette(bool dark) {
    const u64 text_min = g.contrast ? TEXT_MIN_HIGH : TEXT_MIN;
    const u64 surface_min = g.contrast ? SURFACE_MIN_HIGH : SURFACE_MIN;
    const int base = dark ? BASE_STEP_DARK : BASE_STEP_LIGHT;
    const bool darker_first = !dark;
    const u64 surface = g.token[T_SURFACE];

    // The accent: the first ramp step readable under its own text and
    // distinct from the surface, searched outwards from the base step.
    int order[RAMP_STEPS] = {};
    search_order(base, darker_first, order);
    int win = -1;
    for (int k : order) {
        u64 x = g.ramp[RAMP_ACCENT][k];
        fill_states(x);
        if (contrast_ratio(g.fill_text, x) >= text_min && contrast_ratio(x, surface) >= surface_min) {
            win = k;
            break;
        }
    }
    if (win < 0) {
        // None meets both: the best score, the base step when all score 0.
        // Each half of the score is its minimum's share met, up to 100.
        win = base;
        u64 best = 0;
        for (int k = 0; k < RAMP_STEPS; ++k) {
            u64 x = g.ramp[RAMP_ACCENT][k];
            fill_states(x);
            u64 s1 = 100 * contrast_ratio(g.fill_text, x) / text_min;
            u64 s2 = 100 * contrast_ratio(x, surface) / surface_min;
            u64 score = (s1 < 100 ? s1 : 100) + (s2 < 100 ? s2 : 100);
            if (score > best) {
                best = score;
                win = k;
            }
        }
    }
    u64 x = g.ramp[RAMP_ACCENT][win];
    fill_states(x);
    g.token[T_ACCENT] = x;
    g.token[T_ACCENT_HOVER] = g.fill_hover;
    g.token[T_ACCENT_PRESSED] = g.fill_pressed;
    g.token[T_ACCENT_DISABLED] = colour_mix(x, surface, DISABLED_MIX);
    g.token[T_ON_ACCENT] = g.fill_text;

    g.token[T_BORDER_FOCUS] = g.ramp[RAMP_ACCENT][highest_contrast_step(RAMP_ACCENT, surface)];

    if (g.contrast) {
        g.token[T_SELECTION] = x;
        g.token[T_ON_SELECTION] = g.token[T_ON_ACCENT];
    } else {
        g.token[T_SELECTION] = colour_mix(g.token[T_SURFACE_RAISED], x, SELECTION_MIX);
        g.token[T_ON_SELECTION] = g.token[T_TEXT_PRIMARY];
    }
    g.token[T_OVERLAY] = g.token[T_SURFACE_RAISED];
    g.token[T_DANGER] = status_colour(RAMP_DANGER, base, darker_first, text_min);
    g.token[T_WARNING] = status_colour(RAMP_WARNING, base, darker_first, text_min);
    g.token[T_SUCCESS] = status_colour(RAMP_SUCCESS, base, darker_first, text_min);
}

u64 neutral_shade(int index) {
    return index >= 0 && index < SHADES ? g.shade[index] : 0;
}
u64 scheme_accent() {
    return g.accent;
}
bool contrast_flag() {
    return g.contrast;
}

} // namespace theme
