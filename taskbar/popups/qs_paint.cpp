// Quick settings: the panel's metrics, its scene, the painters of the
// tiles, the media row and the status icons, label wrapping and the
// layout trace dump.
#include <cstring>

#include "runtime/trace.h"
#include "sys/i18n.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/utf8.h"
#include "taskbar/popups/popcard.h"
#include "taskbar/popups/qs_internal.h"
#include "wlib/wlib.h"
#include "zel/app/zel.h"
#include "zel/text/text.h"

namespace qs {
namespace {

// Logical sizes (the toolkit scales them) and pixel sizes at scale 1.
constexpr i64 FONT_PX = 15, ICON_PX = 20, TILE_W = 100, LABEL_INSET = 4, ICON_BAND = 48, LABEL_GAP = 4,
              LABEL_BOTTOM = 2, BADGE_PX = 8, BADGE_RIGHT = 11, BADGE_TOP = 30, RADIUS = 6;
// The 225 is the logical height of all but the tile rows and the gap after each: padding 32, the
// brightness and sound rows 28 each, media 56, footer 32, four gaps 48, which leaves 1 for the
// separator. Change it together with any of these sizes.
constexpr i64 TILE_COLUMNS = 3, ROWS = 2, PANEL_PAD = 16, GAP = 12, PANEL_BELOW_TILES = 225;
// The 56 is two paddings and two gaps between three tiles (32 + 24), so the panel is 356 wide. The
// 44 is two paddings and one gap, which leaves the slider 356 - 30 - 44 = 282 beside its icon.
constexpr i64 PANEL_W = TILE_COLUMNS * TILE_W + 56, ICON_WIDGET = 30, SLIDER_W = PANEL_W - ICON_WIDGET - 44;
// FOOTER_ROOM is what the battery row leaves free of the panel's width: padding 32, two buttons of
// 32 and two gaps of 12 make 120.
constexpr i64 ROW_ICON_H = 28, MEDIA_H = 56, FOOTER_H = 32, FOOTER_BUTTON = 32, FOOTER_ROOM = 120;
constexpr i64 MEDIA_ICON_X = 12, MEDIA_TEXT_X = 44, MEDIA_TEXT_RIGHT = 52, FOCUS_LINE = 2;
// MEDIA_VALUE goes through the same painter as the tile places, so it must stay outside
// 0..TILE_PLACES - 1.
constexpr u64 MEDIA_VALUE = 99, SLIDER_MAX = 1000, VOLUME_MAX = 100;
constexpr u32 ICON_TASKMGR = 0xE085, ICON_SETTINGS = 0xE0A0, ICON_BADGE = 0xE065;
// Used by the trace dump to turn a slider value into a level; it has to agree with the range
// qs_tiles.cpp takes from kabi::brightness.
constexpr i64 BRIGHT_MIN = 20, BRIGHT_SPAN = 180;
constexpr char DOTS[] = "...";
constexpr std::size_t DOTS_LEN = sizeof DOTS - 1;
// The zero-width joiner: put on both sides of a cut through a joined word,
// it keeps the letters there in the forms they have in the whole word.
constexpr const char* JOINER = text::JOINER;
constexpr std::size_t JOINER_LEN = text::JOINER_BYTES;

u32 slot_rgb(int slot) {
    return u32(theme::colour(slot));
}

// Copies at most 63 bytes of the text and ends them with a terminator, so out must hold
// TEXT_BYTES. The cut is counted in UTF-8 so that no character is split.
void copy_line(char* out, const char* text, u64 n) {
    const u64 k = utf8::cut_length(reinterpret_cast<const std::uint8_t*>(text), n, TEXT_BYTES - 1);
    std::memcpy(out, text, k);
    out[k] = 0;
}

// Bytes of the longest prefix of the text, ended on a whole character, that
// is no wider than room as it is drawn: shaped, and with a joiner after it
// where the cut goes through a joined word; keep bytes at most, the joiner
// counted.
u64 fit_prefix(const char* text, u64 n, i64 room, u64 keep) {
    // The joiner is appended before the length is checked against keep, so the buffer has room for
    // it beyond the longest text piece.
    char piece[TEXT_BYTES + JOINER_LEN];
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    if (keep > TEXT_BYTES - 1) keep = TEXT_BYTES - 1;
    u64 fit = 0;
    for (u64 k = 0; k < n;) {
        u64 next = k + 1;
        while (next < n && utf8::is_continuation(bytes[next]))
            ++next;
        // Checked before the copy: with keep held to 63, the piece cannot run past the buffer.
        if (next > keep) break;
        std::memcpy(piece, text, next);
        u64 len = next;
        if (text::joins_at(text, n, next)) {
            std::memcpy(piece + len, JOINER, JOINER_LEN);
            len += JOINER_LEN;
        }
        // The piece is measured again from its start for each added character, because shaping can
        // change the width of letters already there. The first piece that is too long or too wide
        // ends the search, and fit stays at the one before.
        if (len > keep || width_of(piece, len) > room) break;
        fit = k = next;
    }
    return fit;
}

struct TileColours {
    u32 plate, icon, badge;
};

// Selected wins over pressed, and pressed over hover, so a tile that is on keeps its accent plate
// under the pointer. Flags of 0 give the resting colours.
TileColours tile_colours(u32 flags) {
    TileColours c{slot_rgb(theme::BUTTON_FACE), slot_rgb(theme::WINDOW_TEXT), slot_rgb(theme::TEXT_MUTED)};
    if (flags & zel::state_bit::selected) {
        c.plate = slot_rgb(theme::ACCENT);
        c.icon = c.badge = slot_rgb(theme::ON_ACCENT); // readable on the accent in either mode
    } else if (flags & zel::state_bit::pressed) {
        c.plate = slot_rgb(theme::BUTTON_PRESSED);
    } else if (flags & zel::state_bit::hover) {
        c.plate = slot_rgb(theme::BUTTON_HOVER);
    }
    return c;
}

// A canvas painter is given no key, so this and the battery one below supply the key by which
// paint_status_icon picks its symbol.
void paint_brightness_icon(i64 x, i64 y, i64 w, i64 h, void*) {
    paint_status_icon(KEY_BRIGHT_ICON, x, y, w, h, nullptr);
}

void paint_battery_icon(i64 x, i64 y, i64 w, i64 h, void*) {
    paint_status_icon(KEY_BATTERY, x, y, w, h, nullptr);
}

u64 add_row(u64 parent) {
    const u64 row = zel::add_box(parent);
    zel::set_gap(row, GAP);
    return row;
}

// ---- the dump ----

void pair(const char* key, i64 v) {
    trace(key);
    trace_num(v);
}

void rect(u64 node) {
    pair(" x=", zel::node_x(node));
    pair(" y=", zel::node_y(node));
    pair(" w=", zel::node_w(node));
    pair(" h=", zel::node_h(node));
}

// Writes five trace lines for one tile. The tile, plate, label and text lines use positions inside
// the window; the symbol line adds g.x and g.y and so is in screen pixels. A reader of the trace
// must not mix the two.
void dump_tile(u64 place, u64 node) {
    const u64 type = tile_type_at(place);
    const bool on = tile_state(type);
    const i64 x = zel::node_x(node), y = zel::node_y(node), w = zel::node_w(node);
    pair("qs: kachel n=", i64(type));
    pair(" platz=", i64(place));
    rect(node);
    pair(" an=", on ? 1 : 0);
    trace_end();
    pair("qs: platte n=", i64(type));
    pair(" x=", x);
    pair(" y=", y);
    pair(" w=", w);
    pair(" h=", tile_icon_band());
    trace_end();
    pair("qs: label n=", i64(type));
    pair(" x=", x);
    pair(" y=", y + tile_label_top());
    pair(" w=", w);
    pair(" h=", label_lines() * line_height());
    trace_end();
    pair("qs: sym n=", i64(type));
    pair(" x=", g.x + x + (w - icon_px()) / 2);
    pair(" y=", g.y + y + icon_offset());
    pair(" to=", on ? 1 : 0);
    trace_end();
    // Refills the shared line buffers for this tile; just the first line of a wrapped label is
    // dumped.
    tile_label(tile_text(type));
    const char* line = label_line(0);
    const i64 lw = width_of(line, std::strlen(line));
    // The colours come from the on state alone, so a hovered or pressed tile is dumped with its
    // resting colours.
    const TileColours c = tile_colours(on ? zel::state_bit::selected : 0);
    trace("qs: text x");
    pair("=", x + (w - lw) / 2);
    pair(" y=", y + tile_label_top() + g.ascent);
    pair(" fg=", c.icon);
    pair(" bg=", c.plate);
    trace(" [");
    // This call goes straight to the runtime's trace and not through this module's trace(), so it
    // has to ask tracing() itself.
    if (tracing()) ::trace::put_outside(line, std::strlen(line));
    trace("]");
    trace_end();
}

void dump_sliders() {
    const i64 s = scale();
    const i64 knob = 16 * s;
    const u64 bright = zel::find_node(KEY_BRIGHT);
    if (bright != zel::NONE) {
        const u64 v = zel::value_of(KEY_BRIGHT);
        const i64 x = zel::node_x(bright), w = zel::node_w(bright);
        pair("qs: hell ist=", i64(v * u64(BRIGHT_SPAN) / SLIDER_MAX) + BRIGHT_MIN);
        // The knob's left edge: it travels the slider's width less the knob's own, so 0 gives x
        // and 1000 gives x + w - knob.
        pair(" x=", x + i64(v) * (w - knob) / i64(SLIDER_MAX));
        trace_end();
        pair("qs: hell spur von=", g.x + x);
        pair(" bis=", g.x + x + w);
        pair(" ym=", g.y + zel::node_y(bright) + zel::node_h(bright) / 2);
        trace_end();
    }
    const u64 vol = zel::find_node(KEY_VOLUME);
    if (vol != zel::NONE) {
        // The slider's 0..1000 is brought down to a percentage first, rounding down (735 gives
        // 73), and the knob position below is worked out from that percentage, not from the raw
        // value.
        const i64 v = i64(zel::value_of(KEY_VOLUME) * VOLUME_MAX / SLIDER_MAX);
        pair("qs: vol ist=", v);
        pair(" stumm=", muted() ? 1 : 0);
        pair(" x=", zel::node_x(vol) + v * (zel::node_w(vol) - knob) / i64(VOLUME_MAX));
        trace_end();
    }
    static constexpr struct {
        const char* name;
        u32 key;
    } ROWS_DUMPED[] = {
        {"qs: medien", KEY_MEDIA}, {"qs: regler hell", KEY_BRIGHT}, {"qs: regler vol", KEY_VOLUME}};
    for (const auto& r : ROWS_DUMPED) {
        const u64 node = zel::find_node(r.key);
        if (node == zel::NONE) continue;
        trace(r.name);
        rect(node);
        trace_end();
    }
}

void dump_footer() {
    // KEYS and ROW_NAMES are read with the same index and must stay in the same order.
    static constexpr u32 KEYS[] = {KEY_TASKMGR, KEY_SETTINGS};
    static constexpr const char* ROW_NAMES[] = {"qs: zeile tm y=", "qs: zeile set y="};
    for (u64 i = 0; i < 2; ++i) {
        const u64 node = zel::find_node(KEYS[i]);
        if (node == zel::NONE) continue;
        pair("qs: fussb n=", i64(i));
        pair(" x=", g.x + zel::node_x(node));
        pair(" y=", g.y + zel::node_y(node));
        pair(" w=", zel::node_w(node));
        pair(" h=", zel::node_h(node));
        pair(" z=", 0);
        trace_end();
    }
    // A second pass, so that both button lines come before the two row lines in the trace.
    for (u64 i = 0; i < 2; ++i) {
        const u64 node = zel::find_node(KEYS[i]);
        if (node == zel::NONE) continue;
        pair(ROW_NAMES[i], g.y + zel::node_y(node));
        pair(" x=", g.x + zel::node_x(node));
        pair(" h=", zel::node_h(node));
        trace_end();
    }
}

} // namespace

// ---- shared ----

i64 scale() {
    // Never below 1, because unscale() divides by it and every pixel size is multiplied by it.
    const i64 s = screen::ui_scale();
    return s >= 1 ? s : 1;
}

i64 font_px() {
    return FONT_PX * scale();
}

// The width in real pixels, as the font size is already scaled; compare it with scaled rooms such
// as tile_label_room(), not with logical sizes. The text needs no terminator, n bounds it.
i64 width_of(const char* text, std::size_t n) {
    return i64(wlib::text_width(wlib::FONT_UI, u64(font_px()), text, n));
}

// ---- metrics ----

i64 icon_px() {
    return ICON_PX * scale();
}
i64 tile_width() {
    return TILE_W * scale();
}
i64 tile_width_logical() {
    return TILE_W;
}
i64 tile_label_room() {
    return (TILE_W - LABEL_INSET) * scale();
}
i64 tile_icon_band() {
    return ICON_BAND * scale();
}
i64 tile_label_top() {
    return (ICON_BAND + LABEL_GAP) * scale();
}
i64 icon_offset() {
    return (tile_icon_band() - icon_px()) / 2;
}
i64 line_height() {
    return i64(wlib::line_height(u64(font_px())));
}
// One count for all tiles, so that they share a height: a single label wider than its room gives
// every tile two lines. Asking for the texts also rewrites g.power_text.
i64 label_lines() {
    if (g.squeeze >= SQUEEZE_ONE_LINE) return 1;
    for (u64 p = 0; p < TILE_PLACES; ++p) {
        const char* text = tile_text(tile_type_at(p));
        if (width_of(text, std::strlen(text)) > tile_label_room()) return 2;
    }
    return 1;
}
// Summed in pixels and then turned back to logical units, rounded up so that the label is not cut.
// At scale 2 with one line of 37 pixels: 104 + 37 + 4 = 145, which gives 73.
i64 tile_height() {
    const i64 s = scale();
    return unscale(tile_label_top() + label_lines() * line_height() + LABEL_BOTTOM * s);
}
i64 tile_rows() {
    return ROWS;
}
i64 panel_width_logical() {
    return PANEL_W;
}
i64 panel_width() {
    // The window's width where the fit gave another: cut to the work area,
    // or, cut in height, wider by its scroll bar beside the tiles.
    return g.cut_w > 0 ? g.cut_w : PANEL_W * scale();
}
// The whole panel's height, even when the window is cut. With tiles of 73 it is 146 + 24 + 225 =
// 395, and 68 less once the media row and its gap are dropped; build_scene() must leave the row
// out at the same squeeze.
i64 panel_height_logical() {
    const i64 media = g.squeeze >= SQUEEZE_NO_MEDIA ? MEDIA_H + GAP : 0;
    return ROWS * tile_height() + ROWS * GAP + PANEL_BELOW_TILES - media;
}
// A cut applies only while it is smaller than the panel, so a cut height left larger than the
// present layout has no effect.
i64 panel_height() {
    const i64 h = panel_height_logical() * scale();
    return g.cut_h > 0 && g.cut_h < h ? g.cut_h : h;
}
i64 icon_size() {
    return ICON_WIDGET;
}
i64 slider_width() {
    return SLIDER_W;
}
i64 px14() {
    return 14 * scale();
}
i64 px8() {
    return BADGE_PX * scale();
}
// Rounds up, so scaling the result again never gives less than px: 145 at scale 2 becomes 73,
// which covers 146. Zero and negative sizes give 0.
i64 unscale(i64 px) {
    const i64 s = scale();
    return px <= 0 ? 0 : (px + s - 1) / s;
}

// ---- scene ----

void build_scene(void*) {
    // A panel the work area cuts scrolls in its window, so that every
    // control stays reachable.
    const bool cut = g.cut_w > 0 || g.cut_h > 0;
    // The column gets the window's size in pixels, perhaps cut, while the panel inside it is given
    // its full logical size below; the difference between them is what scrolls. The scroll
    // position lives in g.view and so outlasts a rebuild of the scene.
    const u64 root = popcard::column(&g.view, cut, panel_width(), panel_height(), 0, 0);
    const u64 panel = zel::add_panel(root);
    zel::set_padding(panel, PANEL_PAD);
    zel::set_gap(panel, GAP);
    zel::set_size(panel, PANEL_W, panel_height_logical());

    const i64 th = tile_height();
    const zel::CustomButtonPainter tile{paint_tile, nullptr};
    // Places 0 to 2 make the first row and 3 to 4 the second. ROWS is a constant of its own in the
    // height sum, so more than six places would need it raised too.
    for (u64 row_start = 0; row_start < TILE_PLACES; row_start += TILE_COLUMNS) {
        const u64 row = add_row(panel);
        for (u64 p = row_start; p < row_start + TILE_COLUMNS && p < TILE_PLACES; ++p) {
            const u64 type = tile_type_at(p);
            // The place goes in twice: added to KEY_TILE0 as the key on_click() decodes, and as
            // the value paint_tile() receives.
            zel::add_custom_button(row, KEY_TILE0 + u32(p), tile_text(type), TILE_W, th, tile_state(type), p,
                                   tile);
        }
    }

    const u64 bright = add_row(panel);
    zel::add_canvas_node(bright, KEY_BRIGHT_ICON, ICON_WIDGET, ROW_ICON_H, {paint_brightness_icon, nullptr});
    zel::add_slider(bright, KEY_BRIGHT, SLIDER_W, brightness_slider_value());

    const u64 sound = add_row(panel);
    // This button hands its key to the painter, which is why paint_status_icon can be used here
    // without a wrapper.
    zel::add_drawn_button(sound, KEY_MUTE, ICON_WIDGET, ROW_ICON_H, {paint_status_icon, nullptr});
    zel::add_slider(sound, KEY_VOLUME, SLIDER_W, volume_slider_value());

    // Shares the tiles' painter; MEDIA_VALUE tells paint_tile() to draw the media row instead.
    if (g.squeeze < SQUEEZE_NO_MEDIA)
        zel::add_custom_button(panel, KEY_MEDIA, i18n::tr("qs.media"), PANEL_W - 2 * PANEL_PAD, MEDIA_H,
                               false, MEDIA_VALUE, tile);
    zel::add_separator(panel);

    const u64 footer = add_row(panel);
    const u64 battery = add_row(footer);
    // A fixed width of 356 - 120 = 236 keeps the two buttons at the right edge, however short the
    // battery text is.
    zel::set_size(battery, PANEL_W - FOOTER_ROOM, FOOTER_H);
    zel::add_canvas_node(battery, KEY_BATTERY, ICON_WIDGET, FOOTER_H, {paint_battery_icon, nullptr});
    zel::add_secondary_label(battery, battery_text());
    zel::set_size(zel::add_icon_button(footer, ICON_TASKMGR, i18n::tr("qs.taskmgr"), KEY_TASKMGR),
                  FOOTER_BUTTON, FOOTER_BUTTON);
    zel::set_size(zel::add_icon_button(footer, ICON_SETTINGS, i18n::tr("qs.settings"), KEY_SETTINGS),
                  FOOTER_BUTTON, FOOTER_BUTTON);
}

// ---- painters ----

void paint_tile(u64 value, i64 x, i64 y, i64 w, i64 h, u32 flags, void*) {
    if (value == MEDIA_VALUE) return paint_media(x, y, w, h, flags);
    if (value >= TILE_PLACES) return;
    const i64 s = scale();
    const u64 type = tile_type_at(value);
    const TileColours c = tile_colours(flags);
    const i64 band = tile_icon_band(), radius = RADIUS * s;
    zel::fill_round_rect_rgb(x, y, w, band, radius, c.plate);
    // The border is left off a selected tile, whose accent plate stands out by itself. The focus
    // ring comes after it and is drawn over it.
    if (!(flags & zel::state_bit::selected))
        zel::stroke_round_rect_rgb(x, y, w, band, radius, 1, slot_rgb(theme::BORDER));
    if (flags & zel::state_bit::focused)
        zel::stroke_round_rect_rgb(x, y, w, band, radius, FOCUS_LINE, slot_rgb(theme::FOCUS_RING));
    zel::draw_icon_rgb(tile_icon(type), x + (w - icon_px()) / 2, y + icon_offset(), icon_px(), c.icon);
    if (type == TILE_POWER)
        zel::draw_icon_rgb(ICON_BADGE, x + w - BADGE_RIGHT * s - 1, y + BADGE_TOP * s - 1, px8(), c.badge);

    // The two line buffers are shared by all tiles, so they are filled here and drawn at once,
    // before another label overwrites them.
    tile_label(tile_text(type));
    // The label stands below the plate on the panel's own ground, so it keeps the window's text
    // colour even when the tile is selected and its icon is not.
    const u32 ink = slot_rgb(theme::WINDOW_TEXT);
    i64 baseline = y + tile_label_top() + g.ascent;
    for (u64 i = 0; i < 2; ++i) {
        const char* line = label_line(i);
        if (line[0] == 0) break;
        const i64 lw = width_of(line, std::strlen(line));
        // Centred by the measured width; the two extra pixels of room keep the last letter from
        // being clipped.
        zel::draw_text_rgb(x + (w - lw) / 2, baseline, lw + 2, line, font_px(), false, ink);
        baseline += line_height();
    }
}

// Draws two lines of text, centred together in the row's height, beside the volume symbol. Of the
// state flags just hover changes its look.
void paint_media(i64 x, i64 y, i64 w, i64 h, u32 flags) {
    const i64 s = scale();
    const i64 radius = RADIUS * s;
    zel::fill_round_rect_rgb(
        x, y, w, h, radius,
        slot_rgb(flags & zel::state_bit::hover ? theme::BUTTON_HOVER : theme::BUTTON_FACE));
    zel::stroke_round_rect_rgb(x, y, w, h, radius, 1, slot_rgb(theme::BORDER));
    zel::draw_icon_rgb(volume_icon(), x + MEDIA_ICON_X * s, y + (h - icon_px()) / 2, icon_px(),
                       slot_rgb(theme::TEXT_MUTED));
    // The text starts 44 in and its room is 52 less than the row: at scale 1 a row of 324 gives a
    // room of 271, which ends 9 before the right edge.
    const i64 tx = x + MEDIA_TEXT_X * s, clip = w - MEDIA_TEXT_RIGHT * s - 1;
    const i64 baseline = y + (h - 2 * line_height() - 1) / 2 + g.ascent;
    zel::draw_text_rgb(tx, baseline, clip, i18n::tr("qs.media"), font_px(), false,
                       slot_rgb(theme::WINDOW_TEXT));
    zel::draw_text_rgb(tx, baseline + line_height(), clip, i18n::tr("qs.nomedia"), font_px(), false,
                       slot_rgb(theme::TEXT_MUTED));
}

void paint_status_icon(u64 key, i64 x, i64 y, i64 w, i64 h, void*) {
    // The battery is the default, so any key other than brightness and mute draws it.
    u32 code = battery_icon();
    int ink = theme::TEXT_MUTED;
    if (key == KEY_BRIGHT_ICON) {
        code = brightness_icon();
        ink = theme::WINDOW_TEXT;
    } else if (key == KEY_MUTE) {
        code = volume_icon();
        ink = audio_present() ? theme::WINDOW_TEXT : theme::TEXT_MUTED;
    }
    zel::draw_icon_rgb(code, x + (w - icon_px()) / 2, y + (h - icon_px()) / 2, icon_px(), slot_rgb(ink));
}

// ---- labels ----

void wrap_label(const char* text, i64 room) {
    if (!text) text = "";
    const u64 n = std::strlen(text);
    if (room >= width_of(text, n)) {
        copy_line(g.line[0], text, n);
        g.line[1][0] = 0;
        return;
    }
    u64 first = 0;
    const char* rest = nullptr;
    // Looks backwards for the last space whose left part fits. With "Do not disturb" and room for
    // "Do not", first is 6 and the rest starts at 7, so the space itself is on neither line. A
    // space at the very start is not taken as a break.
    for (u64 i = n; i-- > 1;) {
        if (text[i] == ' ' && width_of(text, i) <= room) {
            first = i;
            rest = text + i + 1;
            break;
        }
    }
    // A cut through a joined word leaves a joiner on both lines.
    char joined[TEXT_BYTES + JOINER_LEN];
    bool join = false;
    if (!rest) {
        // No space will do, so the word itself is cut. The limit of 63 bytes counts the joiner,
        // which leaves room for it when it is added to the line below.
        first = fit_prefix(text, n, room, TEXT_BYTES - 1);
        // At least one whole character goes on the first line.
        if (first == 0) first = 1;
        while (first < n && utf8::is_continuation(std::uint8_t(text[first])))
            ++first;
        rest = text + first;
        join = text::joins_at(text, n, first);
    }
    copy_line(g.line[0], text, first);
    if (join) {
        std::strcat(g.line[0], JOINER);
        std::memcpy(joined, JOINER, JOINER_LEN);
        copy_line(joined + JOINER_LEN, rest, std::strlen(rest));
        rest = joined;
    }
    // The result may point into the text, into joined or into g.ellipsis, so it is copied into the
    // line buffer before this function returns.
    const char* second = ellipsize(rest, room);
    copy_line(g.line[1], second, std::strlen(second));
}

void tile_label(const char* text) {
    if (g.squeeze < SQUEEZE_ONE_LINE) return wrap_label(text, tile_label_room());
    const char* line = ellipsize(text, tile_label_room());
    copy_line(g.line[0], line, std::strlen(line));
    g.line[1][0] = 0;
}

const char* label_line(u64 i) {
    return g.line[i < 2 ? i : 1];
}

// Returns the text itself when it fits, else the shared g.ellipsis buffer, which holds until the
// next cut; callers copy or use it at once. A room no wider than the dots yields the dots alone.
const char* ellipsize(const char* text, i64 room) {
    if (!text) return "";
    const u64 n = std::strlen(text);
    if (width_of(text, n) <= room) return text;
    const i64 dots = width_of(DOTS, DOTS_LEN);
    // The dots' width is taken off the room first. The 59 bytes kept, joiner included, with three
    // dots and the terminator make 63, within the buffer's 64.
    const u64 k = room > dots ? fit_prefix(text, n, room - dots, ELLIPSIS_KEEP) : 0;
    std::memcpy(g.ellipsis, text, k);
    u64 at = k;
    if (text::joins_at(text, n, k)) {
        std::memcpy(g.ellipsis + at, JOINER, JOINER_LEN);
        at += JOINER_LEN;
    }
    std::memcpy(g.ellipsis + at, DOTS, DOTS_LEN + 1);
    return g.ellipsis;
}

// ---- trace dump ----

void dump_layout() {
    // Nodes are looked up in the selected window, so the panel is selected for the dump and the
    // bar again at the end. An early return added between the two would leave later toolkit calls
    // on the panel.
    if (!tracing() || g.slot == NO_SLOT) return;
    select_window();
    for (u64 p = 0; p < TILE_PLACES; ++p) {
        const u64 node = zel::find_node(KEY_TILE0 + u32(p));
        if (node != zel::NONE) dump_tile(p, node);
    }
    dump_sliders();
    dump_footer();
    select_bar();
}

} // namespace qs
