// A quick-settings popup in a toolkit window on the simulated server,
// built from every kind of node the builders offer: tiles the app paints
// (custom buttons), a battery drawn on a canvas node, two sliders, a
// drawn button, a network-name field and a footer of icon buttons. A
// scenario clicks a tile and a footer button, drags the brightness slider,
// types into the field and has a screen reader press a footer button; the
// popup's frames return the keys, the reader gets the popup's tree, and
// the screenshot (builders-popup.png in the build directory) shows it.
#include <array>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "host/screen.h"
#include "zel/app/snapshot.h"

namespace {

using namespace e2e;

constexpr int SHOT_W = 640, SHOT_H = 480;
constexpr i64 BAR_X = 0, BAR_Y = 440, BAR_W = 640, BAR_H = 40;
constexpr i64 POP_X = 300, POP_Y = 24, POP_W = 320, POP_H = 400;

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

struct Tile {
    const char* name;
    u32 icon;
    bool on;
    u32 state; // the state bits of the last paint
    int paints;
};
std::array<Tile, 3> g_tiles;
int g_battery_paints, g_night_paints;

void paint_tile(u64 value, i64 x, i64 y, i64 w, i64 h, u32 state, void* env) {
    auto* tiles = static_cast<std::array<Tile, 3>*>(env);
    if (value >= tiles->size()) return;
    Tile& t = (*tiles)[value];
    t.state = state;
    ++t.paints;
    const bool on = state & zel::state_bit::selected;
    const u32 ink = on ? TILE_INK_ON : TILE_INK_OFF;
    zel::fill_round_rect_rgb(x, y, w, h, TILE_RADIUS, on ? TILE_ON : TILE_OFF);
    zel::draw_icon_rgb(t.icon, x + 10, y + 8, TILE_ICON, ink);
    zel::draw_text_rgb(x + 10, y + h - 12, w - 20, t.name, 13, on, ink);
}

void paint_battery(i64 x, i64 y, i64, i64, void*) {
    ++g_battery_paints;
    zel::fill_round_rect_rgb(x + CELL_X, y + CELL_Y, CELL_W, CELL_H, 4, BATTERY);
    zel::fill_round_rect_rgb(x + CELL_X + CELL_W, y + CELL_Y + 8, 4, CELL_H - 16, 1, BATTERY);
    zel::draw_icon_rgb(0xE024, x + CELL_X + 8, y + CELL_Y + 2, 20, BOLT);
}

void paint_night(u64 key, i64 x, i64 y, i64 w, i64 h, void*) {
    if (key != K_NIGHT) return;
    ++g_night_paints;
    zel::fill_round_rect_rgb(x + 6, y + 6, 8, h - 12, 4, STRIPE);
    zel::draw_text_rgb(x + 24, y + h / 2 + 5, w - 30, "Night light", 14, false, NIGHT_INK);
}

void build_bar(void*) {
    const u64 row = zel::add_box(zel::content_root());
    zel::add_icon_button(row, 0xE026, "Quick settings", K_QUICK);
    zel::add_label(row, "10:00");
}

void build_quick(void*) {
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

class BuildersPopup : public Run {};

TEST_F(BuildersPopup, ScenarioDrivesEveryKindOfNodeAndTheReaderSeesThem) {
    host::screen::set_size(SHOT_W, SHOT_H);
    const std::string shot = std::string(TEST_BINARY_DIR) + "/builders-popup.png";
    std::filesystem::remove(shot);
    g_tiles = {Tile{"Wi-Fi", 0xE000, true, 0, 0}, Tile{"Mute", 0xE013, false, 0, 0},
               Tile{"Display", 0xE026, false, 0, 0}};
    g_battery_paints = g_night_paints = 0;

    ASSERT_TRUE(
        zel::open_layer_window(BAR_X, BAR_Y, BAR_W, BAR_H, "bar", kabi::LAYER_TOP, {build_bar, nullptr}));
    const u64 pop = zel::open_popup(POP_X, POP_Y, POP_W, POP_H, "quick settings", kabi::LAYER_TOP,
                                    {build_quick, nullptr});
    ASSERT_EQ(1u, pop);
    in_slot(pop, [] {
        zel::set_field_text(K_NETWORK, "Home");
        snapshot::set_description(K_SETTINGS, "Open all settings");
        zel::set_keys_accepted(true);
        return 0;
    });
    // A tile click turns the tile over and rebuilds the popup.
    on_result = [&](u64 slot, u64 key) {
        if (slot != pop || key < K_TILE0 || key >= K_TILE0 + g_tiles.size()) return;
        g_tiles[key - K_TILE0].on = !g_tiles[key - K_TILE0].on;
        in_slot(pop, [] {
            zel::request_relayout();
            return 0;
        });
    };

    settle();
    const Box quick = box_of(0, K_QUICK), tile1 = box_of(pop, K_TILE0 + 1);
    const Box bright = box_of(pop, K_BRIGHT), field = box_of(pop, K_NETWORK), notes = box_of(pop, K_NOTES);
    ASSERT_EQ(TILE_W, tile1.w);
    ASSERT_GT(bright.w, 100);
    ASSERT_GT(field.w, 0);
    const u64 settings_node = in_slot(pop, [] { return zel::find_node(K_SETTINGS); });
    ASSERT_NE(zel::NONE, settings_node);
    const i64 drag_to = slider_x(bright, 900);
    const u64 bright_end = slider_value(bright, drag_to);
    auto pop_at = [&](i64 x, i64 y) { return at(POP_X, POP_Y, x, y); };
    const std::string scenario =
        "flag 12 1\n"
        "at 100ms click " +
        at(BAR_X, BAR_Y, quick.cx(), quick.cy()) + "\n" + "at 200ms click " + pop_at(tile1.cx(), tile1.cy()) +
        "\n" + "at 400ms press " + pop_at(slider_x(bright, 400), bright.cy()) + "\n" + "at 450ms move " +
        pop_at(drag_to, bright.cy()) + "\n" + "at 500ms release " + pop_at(drag_to, bright.cy()) + "\n" +
        "at 700ms click " + pop_at(field.x + field.w - 10, field.cy()) + "\n" +
        "at 800ms key Space\n"
        "at 850ms type office\n"
        "at 900ms key Enter\n"
        "at 1100ms click " +
        pop_at(notes.cx(), notes.cy()) + "\n" + "at 1200ms a11y-action own:2 " +
        std::to_string(0x8000 + pop * 256 + settings_node) + "\n" + "at 1400ms screenshot " + shot + "\n" +
        "at 1600ms quit\n";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("popup.scenario", scenario, &err)) << err;

    run_until_quit();

    // The keys, in the scenario's order: the reader's press comes back as
    // the button's key, as a click would.
    const std::vector<Result> want = {{0, K_QUICK},     {pop, K_TILE0 + 1}, {pop, K_BRIGHT},
                                      {pop, K_NETWORK}, {pop, K_NOTES},     {pop, K_SETTINGS}};
    EXPECT_EQ(want, distinct_results());
    EXPECT_EQ(bright_end, in_slot(pop, [] { return zel::value_of(K_BRIGHT); }));
    EXPECT_EQ(VOLUME_START, in_slot(pop, [] { return zel::value_of(K_VOLUME); }));
    EXPECT_EQ("Home office",
              in_slot(pop, [] { return std::string(zel::field_text(zel::field_by_key(K_NETWORK))); }));
    // The tiles' painter saw the selection the app set, the second tile
    // turned on by its click and rebuilt that way.
    EXPECT_TRUE(g_tiles[1].on);
    EXPECT_EQ(zel::state_bit::selected, g_tiles[0].state & zel::state_bit::selected);
    EXPECT_EQ(zel::state_bit::selected, g_tiles[1].state & zel::state_bit::selected);
    EXPECT_EQ(0u, g_tiles[2].state & zel::state_bit::selected);
    EXPECT_GT(g_battery_paints, 0);
    EXPECT_GT(g_night_paints, 0);

    // The reader's last tree: the popup's nodes with ids of slot 1, their
    // roles, names, values and the description the app gave.
    const u64 win = in_slot(pop, [] { return app::window_id(); });
    auto node_of = [&](u32 key) { return in_slot(pop, [key] { return zel::find_node(key); }); };
    struct Want {
        u32 key;
        u64 role;
        const char* name;
    };
    for (const Want& w : {Want{K_TILE0, 3, "Wi-Fi"}, Want{K_TILE0 + 1, 3, "Mute"}, Want{K_BRIGHT, 16, ""},
                          Want{K_NIGHT, 3, ""}, Want{K_NETWORK, 5, "Home office"},
                          Want{K_SETTINGS, 3, "Settings"}, Want{K_TASKS, 3, "Task manager"}}) {
        const kabi::A11yNode* n = exported(pop, node_of(w.key));
        ASSERT_NE(nullptr, n) << "key " << w.key << " of " << tree_.size() << " records";
        EXPECT_EQ(w.role, n->head & 0xFF) << w.key;
        EXPECT_EQ(win, n->head >> 16 & 0xFF) << w.key;
        EXPECT_STREQ(w.name, n->name) << w.key;
    }
    EXPECT_EQ(bright_end, exported(pop, node_of(K_BRIGHT))->value);
    EXPECT_STREQ("Open all settings", exported(pop, node_of(K_SETTINGS))->description);
    EXPECT_EQ(0x03u, exported(pop, node_of(K_TASKS))->head >> 8 & 0xFF) << "enabled and focusable";
    EXPECT_EQ(nullptr, exported(pop, node_of(K_BATTERY))) << "a canvas node is not exported";

    // The screenshot: the tiles in the app's colours, the battery with its
    // bolt, the drawn button's stripe.
    Shot s;
    ASSERT_TRUE(s.read(shot));
    ASSERT_EQ(SHOT_W, s.w);
    const Box tile0 = box_of(pop, K_TILE0), tile2 = box_of(pop, K_TILE0 + 2);
    const Box cell = box_of(pop, K_BATTERY), night = box_of(pop, K_NIGHT);
    auto pop_px = [&](i64 x, i64 y) { return s.at(POP_X + x, POP_Y + y); };
    EXPECT_EQ(TILE_ON, pop_px(tile0.x + tile0.w - 12, tile0.y + 12));
    EXPECT_EQ(TILE_ON, pop_px(tile1.x + tile1.w - 12, tile1.y + 12));
    EXPECT_EQ(TILE_OFF, pop_px(tile2.x + tile2.w - 12, tile2.y + 12));
    EXPECT_GT(s.count_near(POP_X + tile0.x + 10, POP_Y + tile0.y + 8, TILE_ICON, TILE_ICON, TILE_INK_ON), 10)
        << "the tile's icon";
    EXPECT_EQ(BATTERY, pop_px(cell.x + CELL_X + CELL_W - 3, cell.y + CELL_Y + CELL_H / 2));
    EXPECT_GT(s.count_near(POP_X + cell.x + CELL_X, POP_Y + cell.y + CELL_Y, CELL_W, CELL_H, BOLT), 10)
        << "the bolt";
    EXPECT_EQ(STRIPE, pop_px(night.x + 10, night.cy()));
    EXPECT_GT(s.count_near(POP_X + night.x + 24, POP_Y + night.y + 4, 80, night.h - 8, NIGHT_INK, 60), 10)
        << "the drawn button's text";
}

} // namespace
