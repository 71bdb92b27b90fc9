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
#include "popup_fixture.h"
#include "zel/app/snapshot.h"

namespace {

using namespace e2e;
using namespace popupfix;

class BuildersPopup : public Run {};

TEST_F(BuildersPopup, ScenarioDrivesEveryKindOfNodeAndTheReaderSeesThem) {
    host::screen::set_size(SHOT_W, SHOT_H);
    const std::string shot = std::string(TEST_BINARY_DIR) + "/builders-popup.png";
    std::filesystem::remove(shot);

    const u64 pop = open_bar_and_popup();
    ASSERT_EQ(1u, pop);
    in_slot(pop, [] {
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
