// The builders' quick-settings popup: a bar with one button and a popup
// built from every kind of node the builders offer (see popup_e2e_test.cpp).
// Other tests and a benchmark paint the same window; nothing here needs
// a test framework.
#pragma once
#include <array>

#include "abi/wserver.h"
#include "field_node.h"

namespace popupfix {

using namespace e2e;

constexpr int SHOT_W = 640, SHOT_H = 480;
constexpr i64 BAR_X = 0, BAR_Y = 440, BAR_W = 640, BAR_H = 40;
// The popup spans x 300 to 620 and y 24 to 424, so it fits the 640 by 480 screen and ends 16
// pixels above the bar's top at 440. Node boxes are relative to the window, so a screenshot
// position needs POP_X and POP_Y added.
constexpr i64 POP_X = 300, POP_Y = 24, POP_W = 320, POP_H = 400;

// Tiles take K_TILE0 plus their index, 30 to 32 for three of them. A sixth tile would get 35 and
// collide with K_BATTERY.
enum Keys : u32 {
    K_QUICK = 1,
    K_TILE0 = 30,
    K_BATTERY = 35,
    K_VOLUME = 40,
    K_BRIGHT = 41,
    K_NIGHT = 50,
    K_NETWORK = 60,
    K_SETTINGS = 70,
    K_NOTES = 71,
    K_TASKS = 72,
};
constexpr u64 VOLUME_START = 600, BRIGHT_START = 300;
constexpr i64 TILE_W = 92, TILE_H = 64, TILE_RADIUS = 10, TILE_ICON = 20;
constexpr u32 TILE_ON = 0x2F6FDE, TILE_OFF = 0xDDE1E7, TILE_INK_ON = 0xFFFFFF, TILE_INK_OFF = 0x1F2328;
constexpr u32 BATTERY = 0x3CB371, BOLT = 0xFFFFFF, STRIPE = 0xF5A623, NIGHT_INK = 0x202020;
constexpr i64 CELL_X = 4, CELL_Y = 12, CELL_W = 36, CELL_H = 24;

// The app sets on and the builder passes it to the node; state and paints are written back by the
// painter, so a test can compare what was asked for with what was painted.
struct Tile {
    const char* name;
    u32 icon;
    bool on;
    u32 state; // the state bits of the last paint
    int paints;
};
inline std::array<Tile, 3> g_tiles;
inline int g_battery_paints, g_night_paints;

// The value is the tile's index given to add_custom_button, and env is the array itself. Colours
// follow the selected bit in state, not t.on, so a flipped tile looks different only once the
// popup is rebuilt.
inline void paint_tile(u64 value, i64 x, i64 y, i64 w, i64 h, u32 state, void* env) {
    auto* tiles = static_cast<std::array<Tile, 3>*>(env);
    if (value >= tiles->size()) return;
    Tile& t = (*tiles)[value];
    t.state = state;
    ++t.paints;
    const bool on = state & zel::state_bit::selected;
    const u32 ink = on ? TILE_INK_ON : TILE_INK_OFF;
    zel::fill_round_rect_rgb(x, y, w, h, TILE_RADIUS, on ? TILE_ON : TILE_OFF);
    zel::draw_icon_rgb(t.icon, x + 10, y + 8, TILE_ICON, ink);
    // The text's baseline is 12 above the bottom edge, 52 down in a 64 high tile, and w - 20
    // leaves 10 on each side. A selected tile's name is bold.
    zel::draw_text_rgb(x + 10, y + h - 12, w - 20, t.name, 13, on, ink);
}

inline void paint_battery(i64 x, i64 y, i64, i64, void*) {
    ++g_battery_paints;
    zel::fill_round_rect_rgb(x + CELL_X, y + CELL_Y, CELL_W, CELL_H, 4, BATTERY);
    // The terminal touches the body's right edge and is centred on it: 8 high, with 8 above and
    // below in the 24 high cell.
    zel::fill_round_rect_rgb(x + CELL_X + CELL_W, y + CELL_Y + 8, 4, CELL_H - 16, 1, BATTERY);
    zel::draw_icon_rgb(0xE024, x + CELL_X + 8, y + CELL_Y + 2, 20, BOLT);
}

inline void paint_night(u64 key, i64 x, i64 y, i64 w, i64 h, void*) {
    if (key != K_NIGHT) return;
    ++g_night_paints;
    zel::fill_round_rect_rgb(x + 6, y + 6, 8, h - 12, 4, STRIPE);
    zel::draw_text_rgb(x + 24, y + h / 2 + 5, w - 30, "Night light", 14, false, NIGHT_INK);
}

inline void build_bar(void*) {
    const u64 row = zel::add_box(zel::content_root());
    zel::add_icon_button(row, 0xE026, "Quick settings", K_QUICK);
    zel::add_label(row, "10:00");
}

// Runs again on a rebuild, so it takes each tile's current on from g_tiles.
inline void build_quick(void*) {
    const u64 root = zel::content_root();
    const u64 tiles = zel::add_box(root);
    zel::set_gap(tiles, 8);
    for (u64 i = 0; i < g_tiles.size(); ++i)
        zel::add_custom_button(tiles, K_TILE0 + u32(i), g_tiles[i].name, TILE_W, TILE_H, g_tiles[i].on, i,
                               {paint_tile, &g_tiles});
    const u64 power = zel::add_box(root);
    zel::set_gap(power, 8);
    zel::add_canvas_node(power, K_BATTERY, 48, 48, {paint_battery, nullptr});
    zel::add_label(power, "Battery 76%");
    const u64 sound = zel::add_box(root);
    zel::set_gap(sound, 8);
    // Both slider labels are 80 wide, so the two sliders start at the same x.
    zel::set_size(zel::add_label(sound, "Volume"), 80, 0);
    zel::add_slider(sound, K_VOLUME, 180, VOLUME_START);
    const u64 light = zel::add_box(root);
    zel::set_gap(light, 8);
    zel::set_size(zel::add_label(light, "Brightness"), 80, 0);
    zel::add_slider(light, K_BRIGHT, 180, BRIGHT_START);
    zel::add_drawn_button(root, K_NIGHT, 280, 36, {paint_night, nullptr});
    add_field(root, K_NETWORK, 280, 32);
    zel::add_separator(root);
    const u64 footer = zel::add_box(root);
    zel::set_gap(footer, 8);
    zel::set_size(zel::add_icon_button(footer, 0xE0A0, "Settings", K_SETTINGS), 36, 36);
    zel::set_size(zel::add_icon_button(footer, 0xE004, "Notifications", K_NOTES), 36, 36);
    zel::set_size(zel::add_icon_button(footer, 0xE085, "Task manager", K_TASKS), 36, 36);
}

// The tiles as the popup starts: the first on.
inline void reset_tiles() {
    g_tiles = {Tile{"Wi-Fi", 0xE000, true, 0, 0}, Tile{"Mute", 0xE013, false, 0, 0},
               Tile{"Display", 0xE026, false, 0, 0}};
    g_battery_paints = g_night_paints = 0;
}

// Opens the bar and the popup with fresh tiles and the field's text, and
// selects slot 0 again: the popup's slot (1), or zel::NONE when a window
// did not open.
inline u64 open_bar_and_popup() {
    // Must come before the windows open, because build_quick reads the tiles.
    reset_tiles();
    if (!zel::open_layer_window(BAR_X, BAR_Y, BAR_W, BAR_H, "bar", kabi::LAYER_TOP, {build_bar, nullptr}))
        return zel::NONE;
    const u64 pop = zel::open_popup(POP_X, POP_Y, POP_W, POP_H, "quick settings", kabi::LAYER_TOP,
                                    {build_quick, nullptr});
    // The field belongs to the popup, so its slot must be selected before the text is set by key.
    if (!zel::select_window(pop)) return zel::NONE;
    zel::set_field_text(K_NETWORK, "Home");
    zel::select_window(0);
    return pop;
}

} // namespace popupfix
