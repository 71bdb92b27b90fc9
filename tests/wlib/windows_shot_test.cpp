// Several windows with shared surfaces on the simulated server: their
// surfaces are drawn, parts damaged and committed rectangle by rectangle,
// and the screenshot (wlib-windows.png in the build directory) must show
// exactly the committed pixels, window by window in stacking order, and the
// desktop everywhere else. Windows show without any show call, and after
// the server resized a window, a commit reads only the surface attached.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../support/png_read.h"
#include "core_fixture.h"
#include "host/host.h"
#include "sys/wm.h"

namespace {

using namespace wlibtest;
using WindowsShot = Core;

constexpr int SHOT_W = 640, SHOT_H = 400;
constexpr u32 ANY = 0xFFFFFFFFu; // a frame pixel: not checked

// What the server should show of one window.
struct Model {
    u64 slot;
    int x, y, w, h; // client area on the screen
    bool frame;
    int layer;
    std::vector<u32> img;
};

Model model(u64 slot, bool frame, int layer) {
    ws::Info i = ws::info(wlib::window_server_id(slot));
    Model m{slot, i.x + (frame ? ws::CLIENT_X : 0), i.y + (frame ? ws::CLIENT_Y : 0), i.w, i.h, frame, layer,
            {}};
    m.img.assign(std::size_t(i.w) * std::size_t(i.h), ws::WINDOW_BG);
    return m;
}

// A picture of its own per window; the top byte marks text and is not shown.
void draw(u64 slot, u64 w, u64 h, u32 tint) {
    auto* px = reinterpret_cast<u32*>(wlib::window_surface(slot));
    ASSERT_NE(nullptr, px);
    for (u64 y = 0; y < h; ++y)
        for (u64 x = 0; x < w; ++x)
            px[y * w + x] = wlib::TEXT_MARK | tint | u32((x * 2) & 0xFF) << 8 | u32((y * 3) & 0xFF);
}

// What the present of a window does with its damage: one commit per
// rectangle, then the damage is cleared. The model takes the same pixels
// from the surface (sw x sh), cut to the window.
void present(Model* m, u64 sw, u64 sh) {
    const u64 slot = m->slot;
    const auto* px = reinterpret_cast<const u32*>(wlib::window_surface(slot));
    for (u64 i = 0; i < wlib::win_get(slot, wlib::W_DAMAGE_COUNT); ++i) {
        wlib::DamageRect r = wlib::damage_rect(slot, i);
        ASSERT_EQ(0, wm::surface_commit(wlib::window_server_id(slot), i64(r.x0), i64(r.y0), i64(r.x1 - r.x0),
                                        i64(r.y1 - r.y0)));
        for (u64 y = r.y0; y < r.y1 && y < u64(m->h) && y < sh; ++y)
            for (u64 x = r.x0; x < r.x1 && x < u64(m->w) && x < sw; ++x)
                m->img[y * u64(m->w) + x] = px[y * sw + x] & 0xFFFFFF;
    }
    wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
}

void damage(u64 slot, std::initializer_list<std::array<u64, 4>> rects) {
    wlib::win_set(slot, wlib::W_DAMAGE_COUNT, 0);
    for (const auto& r : rects)
        wlib::damage_add(slot, r[0], r[1], r[2], r[3]);
}

// The screen the models describe: desktop, then each window by layer and
// age, frames left unchecked.
std::vector<u32> expected(const std::vector<Model>& models) {
    std::vector<u32> out(std::size_t(SHOT_W) * SHOT_H, host::screen::DESKTOP);
    auto put = [&](int x, int y, u32 c) {
        if (x >= 0 && y >= 0 && x < SHOT_W && y < SHOT_H) out[std::size_t(y) * SHOT_W + std::size_t(x)] = c;
    };
    for (int layer = 1; layer <= 6; ++layer)
        for (const Model& m : models) {
            if (m.layer != layer) continue;
            if (m.frame)
                for (int y = -ws::CLIENT_Y; y < m.h + ws::CLIENT_X; ++y)
                    for (int x = -ws::CLIENT_X; x < m.w + ws::CLIENT_X; ++x)
                        put(m.x + x, m.y + y, ANY);
            for (int y = 0; y < m.h; ++y)
                for (int x = 0; x < m.w; ++x)
                    put(m.x + x, m.y + y, m.img[std::size_t(y) * std::size_t(m.w) + std::size_t(x)]);
        }
    return out;
}

TEST_F(WindowsShot, ScreenshotShowsExactlyTheCommittedPixels) {
    for (u64 id : ws::own_windows()) // what earlier tests of this program left
        ws::close(id);
    host::screen::set_size(SHOT_W, SHOT_H);
    start();
    wlib::set_shared_surfaces(true);
    u64 a = wlib::window_open_layered(20, 20, 240, 140, "a", wm::LAYER_NORMAL);
    u64 b = wlib::window_open_layered(200, 100, 200, 120, "b", wm::LAYER_TOP);
    u64 c = wlib::window_create(40, 200, 260, 150, "c", wlib::WIN_ORDINARY);
    u64 d = wlib::window_create(440, 40, 30, 100, "d", wlib::WIN_ORDINARY); // too narrow for a surface
    wlib::set_shared_surfaces(false);
    ASSERT_EQ(3u, d);
    ASSERT_EQ(0u, wlib::window_surface(d));
    for (u64 s : {a, b, c, d})
        EXPECT_FALSE(ws::info(wlib::window_server_id(s)).hidden); // shown without a show call

    std::vector<Model> m = {model(a, false, 1), model(b, false, 2), model(c, true, 1), model(d, true, 1)};
    draw(a, 240, 140, 0x200000);
    draw(b, 200, 120, 0x008000);
    draw(c, 260, 150, 0x800000);
    // Nothing is shown before a commit, although the whole window is damaged.
    damage(a, {{10, 10, 60, 50}, {100, 20, 150, 60}, {30, 100, 220, 130}});
    damage(b, {{0, 0, 200, 30}, {50, 50, 120, 110}});
    damage(c, {{20, 20, 120, 80}, {130, 90, 250, 140}, {125, 20, 135, 30}, {0, 145, 300, 400}});
    EXPECT_EQ(3u, wlib::win_get(c, wlib::W_DAMAGE_COUNT)); // the small one merged into its neighbour
    present(&m[0], 240, 140);
    present(&m[1], 200, 120);
    present(&m[2], 260, 150);

    // The server makes a larger; until a new surface is attached a commit
    // of the new size shows only what the old surface holds.
    u64 a_id = wlib::window_server_id(a);
    ASSERT_TRUE(ws::server_resize(a_id, 300, 170));
    m[0] = [&] {
        Model grown = model(a, false, 1);
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 240; ++x)
                grown.img[std::size_t(y) * 300 + std::size_t(x)] =
                    m[0].img[std::size_t(y) * 240 + std::size_t(x)];
        return grown;
    }();
    wlib::window_resized(a, 300, 170); // damages all of it
    present(&m[0], 240, 140);
    // Then its new surface, drawn in another tint, shows in what is committed.
    ASSERT_NE(0u, wlib::window_surface_resize(a, 300, 170));
    draw(a, 300, 170, 0x400040);
    damage(a, {{250, 10, 290, 160}});
    present(&m[0], 300, 170);

    std::string path = std::string(TEST_BINARY_DIR) + "/wlib-windows.png";
    ASSERT_TRUE(host::screenshot(path.c_str()));
    std::vector<u32> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(testsupport::read_png(path, &shot, &w, &h));
    ASSERT_EQ(SHOT_W, w);
    ASSERT_EQ(SHOT_H, h);
    std::vector<u32> want = expected(m);
    int wrong = 0;
    for (int y = 0; y < SHOT_H; ++y)
        for (int x = 0; x < SHOT_W; ++x) {
            u32 e = want[std::size_t(y) * SHOT_W + std::size_t(x)],
                got = shot[std::size_t(y) * SHOT_W + std::size_t(x)];
            if (e != ANY && e != got && wrong++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " instead of " << e;
        }
    EXPECT_EQ(0, wrong);
    // A few pixels by hand: a committed one of a, one never committed, b
    // over a, the old surface's last row after the resize, the desktop.
    auto at = [&](int x, int y) { return shot[std::size_t(y) * SHOT_W + std::size_t(x)]; };
    EXPECT_EQ(0x200000u | (20 * 2) << 8 | (20 * 3), at(20 + 20, 20 + 20));
    EXPECT_EQ(ws::WINDOW_BG, at(2 + 40 + 10, 22 + 200 + 10)); // c at (10, 10): not committed
    EXPECT_EQ(0x008000u | (10 * 2) << 8 | (5 * 3), at(200 + 10, 100 + 5));
    EXPECT_EQ(0x200000u | (5 * 2) << 8 | ((139 * 3) & 0xFF), at(20 + 5, 20 + 139));
    EXPECT_EQ(ws::WINDOW_BG, at(20 + 5, 20 + 140)); // below the old surface
    EXPECT_EQ(0x400040u | ((260 * 2) & 0xFF) << 8 | (50 * 3), at(20 + 260, 20 + 50));
    EXPECT_EQ(host::screen::DESKTOP, at(5, 5));
}

} // namespace
