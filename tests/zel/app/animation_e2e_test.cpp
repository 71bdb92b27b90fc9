// A toolkit window with two buttons and an Animator on the simulated
// server: the pointer moves onto the first button, whose hover face (an
// accent background the window's builder gives it) fades in over the
// Animator's duration. Screenshots 0, 40, 80 and 160 ms after the move,
// cut to the window and stacked, make components-animation.png in the
// build directory.
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "host/png.h"
#include "host/screen.h"
#include "zel/scene/anim.h"

namespace {

using namespace e2e;

constexpr int SHOT_W = 400, SHOT_H = 200;
// The window spans x 40 to 340 and y 40 to 120, inside the 400 x 200 screen, so each pixel read
// from a shot below exists.
constexpr i64 WIN_X = 40, WIN_Y = 40, WIN_W = 300, WIN_H = 80;
constexpr u32 K_FIRST = 1, K_SECOND = 2;
// Side by side with padding and gap of 16, the buttons need 16 + 120 + 16 + 120 + 16 = 288 of the
// 300 width, and 16 + 40 + 16 = 72 of the 80 height.
constexpr i64 BUTTON_W = 120, BUTTON_H = 40;
constexpr i64 MOVE_MS = 300;
// The checks rely on this order: the first entry is taken before the fade shows, the middle ones
// during it, the last after it. The Animator's default duration has to fit these times, and the
// last one, 300 + 160 = 460 ms, must come before the quit at 700 ms.
constexpr int FRAME_MS[] = {0, 40, 80, 160};
constexpr int FRAMES = sizeof FRAME_MS / sizeof FRAME_MS[0];
// Rows between the stacked frames of the picture.
constexpr int GAP = 4;

// Swaps the first and third colour bytes and drops the top one, so a palette colour can be
// compared with a screenshot pixel: 0x112233 becomes 0x332211.
u32 shown(u32 palette_word) {
    return (palette_word & 0x00FF00u) | (palette_word >> 16 & 0xFFu) | (palette_word & 0xFFu) << 16;
}

void add_hover_button(u64 parent, const char* text, u32 key) {
    const u64 n = zel::add_button(parent, text, key);
    zel::set_size(n, BUTTON_W, BUTTON_H);
    style::StyleState hover;
    style::state_init(&hover);
    style::state_with_background(&hover, &hover, palette::ref_role(palette::accent));
    style::set_state_override(&scene::element_at(zel::scene(), n)->style, element::state_hover, &hover);
}

void build(void*) {
    const u64 row = zel::add_box(zel::content_root());
    zel::set_gap(row, 16);
    zel::set_padding(row, 16);
    add_hover_button(row, "First", K_FIRST);
    add_hover_button(row, "Second", K_SECOND);
}

// Global because setup is given its address and it stays attached until TearDown, after the test
// body's locals are gone.
anim::Animator g_animator;

class Animation : public Run {
  protected:
    // Runs even when an ASSERT leaves the test early; the animator is detached before the base
    // fixture tears down.
    void TearDown() override {
        anim::detach(app::ui_context(), nullptr);
        Run::TearDown();
    }
};

TEST_F(Animation, HoverFadesInOverTheDuration) {
    host::screen::set_size(SHOT_W, SHOT_H);
    const std::string picture = std::string(TEST_BINARY_DIR) + "/components-animation.png";
    std::vector<std::string> frames;
    for (int i = 0; i < FRAMES; ++i)
        frames.push_back(std::string(TEST_BINARY_DIR) + "/components-animation-" + std::to_string(i) +
                         ".png");

    ASSERT_TRUE(
        zel::open_layer_window(WIN_X, WIN_Y, WIN_W, WIN_H, "animation", kabi::LAYER_TOP, {build, nullptr}));
    const anim::Settings set = anim::default_settings();
    anim::setup(&g_animator, &set, app::ui_context(), zel::runner());
    settle();
    const Box first = box_of(0, K_FIRST), second = box_of(0, K_SECOND);
    ASSERT_EQ(BUTTON_W, first.w);
    std::string scenario =
        "at " + std::to_string(MOVE_MS) + "ms move " + at(WIN_X, WIN_Y, first.cx(), first.cy()) + "\n";
    // Frame 0 has the same time as the move and follows it in the text, so it catches the button
    // still at rest.
    for (int i = 0; i < FRAMES; ++i)
        scenario +=
            "at " + std::to_string(MOVE_MS + FRAME_MS[i]) + "ms screenshot " + frames[std::size_t(i)] + "\n";
    scenario += "at 700ms quit\n";
    std::string err;
    ASSERT_TRUE(host::scenario::load_text("animation.scenario", scenario, &err)) << err;
    run_until_quit();

    // A spot of each button's face away from its text and edges.
    const palette::Palette* pal = app::palette();
    const u32 normal = shown(palette::role_colour(pal, palette::control_bg));
    const u32 hover = shown(palette::role_colour(pal, palette::accent));
    ASSERT_NE(normal, hover);
    std::vector<Shot> shots(FRAMES);
    std::vector<u32> face(FRAMES);
    for (int i = 0; i < FRAMES; ++i) {
        ASSERT_TRUE(shots[std::size_t(i)].read(frames[std::size_t(i)])) << frames[std::size_t(i)];
        face[std::size_t(i)] = shots[std::size_t(i)].at(WIN_X + first.x + 8, WIN_Y + first.cy());
        EXPECT_EQ(normal, shots[std::size_t(i)].at(WIN_X + second.x + 8, WIN_Y + second.cy()))
            << "the other button rests, frame " << i;
    }
    EXPECT_EQ(normal, face[0]) << "the move has not been painted yet";
    EXPECT_EQ(hover, face[FRAMES - 1]) << "the duration has passed";
    // Distances make the check work for rising and falling channels. Going from 200 to 100, a step
    // from 150 to 160 fails the first check, and 90 fails the second, having travelled 110 of 100.
    for (int i = 1; i < FRAMES; ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int from = int(normal >> shift & 0xFF), to = int(hover >> shift & 0xFF);
            const int before = int(face[std::size_t(i - 1)] >> shift & 0xFF),
                      now = int(face[std::size_t(i)] >> shift & 0xFF);
            EXPECT_LE(std::abs(to - now), std::abs(to - before)) << "frame " << i << " channel " << shift;
            EXPECT_LE(std::abs(now - from), std::abs(to - from)) << "frame " << i << " channel " << shift;
        }
    // The checks above allow equality, so a fade that never started or jumped straight to its end
    // would pass them; these rule out both.
    for (int i = 1; i + 1 < FRAMES; ++i) {
        EXPECT_NE(normal, face[std::size_t(i)]) << "on its way, frame " << i;
        EXPECT_NE(hover, face[std::size_t(i)]) << "on its way, frame " << i;
    }

    // The picture: the window in each frame, top to bottom.
    const int ph = FRAMES * int(WIN_H) + (FRAMES - 1) * GAP;
    // White fill stays visible in the gaps: the picture is 4 * 80 + 3 * 4 = 332 rows high, and
    // frame 1 starts at row 84.
    std::vector<u32> px(std::size_t(WIN_W) * std::size_t(ph), 0xFFFFFF);
    for (int i = 0; i < FRAMES; ++i)
        for (i64 y = 0; y < WIN_H; ++y)
            for (i64 x = 0; x < WIN_W; ++x)
                px[std::size_t((i * (WIN_H + GAP) + y) * WIN_W + x)] =
                    shots[std::size_t(i)].at(WIN_X + x, WIN_Y + y);
    ASSERT_TRUE(host::png::write(picture.c_str(), px.data(), int(WIN_W), ph, int(WIN_W)));
    // Reached only if no ASSERT failed, so the single frames stay on disk after such a failure.
    for (const std::string& f : frames)
        std::filesystem::remove(f);
}

} // namespace
