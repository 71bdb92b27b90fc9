// A picture of the quick-settings panel for people to look at
// (build/popup-quicksettings.png): side by side the light scheme, the dark
// scheme, a machine without a battery, an Arabic catalogue and scale 2,
// each drawn with the demo root's fonts; a few pixels of each checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/services.h"
#include "host/wserver.h"
#include "paint_fixture.h"
#include "sys/wm.h"
#include "taskbar/popups/qs.h"

namespace {

using namespace painttest;

constexpr int GAP = 16;
constexpr u32 BACKDROP = 0x808080;

struct Shot {
    int w = 0, h = 0, tile_h = 0; // tile height in pixels
    std::vector<u32> px;
};

class QsPicture : public Bar {
  protected:
    void TearDown() override {
        qs::reset();
        Bar::TearDown();
    }
    // The panel opened on a bar window over a 1920 x 1080 screen and its
    // canvas read back.
    Shot panel(int scale, bool dark) {
        Shot s;
        qs::reset();
        fresh();
        start(1920, 1080, scale);
        if (dark) theme::set_scheme(theme::MODE_DARK);
        bridge::load_palette();
        EXPECT_TRUE(zel::open_layer_window(0, 0, 1920, 48, "bar", wm::LAYER_TOP, {[](void*) {}, nullptr}));
        EXPECT_TRUE(qs::init());
        qs::set_anchor(0, 0, 0, 1920, 1032);
        qs::toggle();
        EXPECT_TRUE(qs::is_open());
        s.w = int(qs::panel_width());
        s.h = int(qs::panel_height());
        s.tile_h = int(qs::tile_height()) * scale;
        // The canvas the server shows (stride = width).
        qs::select_window();
        const u32* canvas = zel::surface_pixels();
        qs::select_bar();
        EXPECT_NE(nullptr, canvas);
        if (!canvas) return s;
        s.px.assign(canvas, canvas + std::size_t(s.w * s.h));
        for (u32& p : s.px)
            p &= 0xFFFFFF;
        return s;
    }
    static u32 at(const Shot& s, int x, int y) { return s.px[std::size_t(y * s.w + x)]; }
    static u64 count_not(const Shot& s, int x, int y, int w, int h, u32 c) {
        u64 n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += at(s, i, j) != c;
        return n;
    }
};

TEST_F(QsPicture, LightDarkNoBatteryArabicAndScale2) {
    host::power::State& power = host::power::state();
    power.profiles = true;
    power.profile = 1;
    power.battery = true;
    power.level = 72;
    std::vector<Shot> shots;

    shots.push_back(panel(1, false));
    const u32 light_face = slot(theme::BUTTON_FACE), light_accent = slot(theme::ACCENT);
    shots.push_back(panel(1, true));
    const u32 dark_face = slot(theme::BUTTON_FACE);
    power.battery = false;
    shots.push_back(panel(1, false));
    EXPECT_EQ(0xE025u, qs::battery_icon());
    power.battery = true;

    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/taskbar/fixtures/qs-ar.messages",
                     std::ios::binary);
    ASSERT_TRUE(in.good());
    std::filesystem::create_directories(root_.dir() + "/usr/share/locale/ar");
    root_.put("/usr/share/locale/ar/messages", std::string(std::istreambuf_iterator<char>(in), {}));
    root_.put("/etc/locale.conf", "lang=ar\n");
    shots.push_back(panel(1, false));
    EXPECT_STRNE("Network", qs::tile_label(qs::TILE_NET));
    root_.remove("/etc/locale.conf");
    shots.push_back(panel(2, false));

    // One picture: the panels side by side, top-aligned, on a grey backdrop.
    int w = GAP, h = 0;
    for (const Shot& s : shots) {
        w += s.w + GAP;
        h = std::max(h, s.h + 2 * GAP);
    }
    std::vector<u32> pic(std::size_t(w * h), BACKDROP);
    int left = GAP;
    for (const Shot& s : shots) {
        for (int y = 0; y < s.h; ++y)
            std::copy_n(&s.px[std::size_t(y * s.w)], s.w, &pic[std::size_t((y + GAP) * w + left)]);
        left += s.w + GAP;
    }
    const std::string path = std::string(TEST_BINARY_DIR) + "/popup-quicksettings.png";
    ASSERT_TRUE(host::png::write(path.c_str(), pic.data(), w, h, w));

    // The do-not-disturb tile is off: its plate is the button face of its
    // scheme; the network tile is on: the accent.
    const Shot& light = shots[0];
    EXPECT_EQ(light_face, at(light, 16 + 100 + 12 + 8, 16 + light.tile_h + 12 + 8));
    EXPECT_EQ(light_accent, at(light, 16 + 8, 16 + 8));
    EXPECT_EQ(dark_face, at(shots[1], 16 + 100 + 12 + 8, 16 + shots[1].tile_h + 12 + 8));
    EXPECT_NE(light_face, dark_face);
    // Labels are drawn below the plates: ink in the network tile's label band.
    EXPECT_GT(count_not(light, 16, 16 + 52, 100, 18, at(light, 2, 2)), 20u);
    EXPECT_GT(count_not(shots[3], 16, 16 + 52, 100, 18, at(shots[3], 2, 2)), 20u) << "the Arabic label";
    // Scale 2 doubles the panel.
    EXPECT_EQ(2 * light.w, shots[4].w);
    EXPECT_EQ(light_accent, at(shots[4], 32 + 16, 32 + 16));
}

} // namespace
