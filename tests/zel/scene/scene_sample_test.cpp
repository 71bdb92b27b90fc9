// Draws a sample scene through the whole frame (style sheet, measure,
// layout, paint): panels, a row of buttons, a translucent subtree, children
// with one merged background and a rotated box; light at UI scale 1 and
// dark at scale 2. Writes scene-sample.png into the build directory, for
// looking at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/png.h"
#include "scene_fixture.h"
#include "zel/draw/xform.h"
#include "zel/scene/uictx.h"

namespace {

using namespace scene;
using palette::ref_role;

constexpr int SAMPLE_W = 360, SAMPLE_H = 300; // logical
// The numbers start at 1 because 0 stands for "no class" in the helpers below and in add_box.
enum Class : std::uint32_t { PANEL = 1, TITLE = 2, CHIP = 3, CARD = 4, SPIN = 5 };

// Boxes under a transform, until the widget painters bring their own.
void rotated_box(uictx::UiContext* ctx, element::Element* e, const xform::XformStack* xf) {
    // The rectangle is the node's upright one; the turn comes from the transform stack alone. Only
    // the background is filled, with no border and no text.
    xform::fill_round_rect(ctx->painter, xf, palette::opaque(uictx::background_colour(ctx, e)), e->x, e->y,
                           e->w, e->h, uictx::radius(ctx, e));
}

void rule(stylesheet::Stylesheet* sheet, std::uint32_t cls, const style::Style& st) {
    const stylesheet::Selector sel = stylesheet::selector_class(cls);
    stylesheet::add_rule(sheet, &sel, &st);
}

// Adds the nodes first and the rules afterwards; the two meet only in the frame's style pass. The
// test below finds nodes by number, so inserting one or changing the order here shifts the ids it
// relies on.
void build(Scene* s, stylesheet::Stylesheet* sheet) {
    static const char* const buttons[] = {"OK", "Cancel", "Apply"};
    static const char* const chips[] = {"Wi-Fi", "Bluetooth", "Focus"};
    auto text = [&](std::uint64_t parent, const char* t, std::uint32_t cls) {
        const std::uint64_t id = add_node(s, parent, kind_text);
        set_text(s, id, t, std::strlen(t));
        if (cls) add_class(s, id, cls);
        return id;
    };
    const std::uint64_t root = add_box(s, NONE, PANEL, flex::column, 0, flex::align_stretch);
    set_padding(s, root, 16, 14, 16, 14);
    set_gaps(s, root, 12, 12);
    text(root, "Quick settings", TITLE);

    const std::uint64_t row = add_box(s, root, 0, flex::row, 0, flex::align_centre);
    set_gaps(s, row, 8, 8);
    for (const char* b : buttons) {
        const std::uint64_t id = add_node(s, row, kind_element);
        set_element_kind(s, id, element::button);
        set_text(s, id, b, std::strlen(b));
    }

    // A card and its text at half opacity.
    const std::uint64_t faded = add_box(s, root, CARD, flex::column, 0, flex::align_start);
    // Set on the box, so card, border and text fade together as one picture.
    node_at(s, faded)->node_opacity = 128;
    set_padding(s, faded, 10, 8, 10, 8);
    text(faded, "Half-transparent card", 0);

    // Chips whose backgrounds merge into one shape.
    const std::uint64_t merged = add_box(s, root, 0, flex::row, 0, flex::align_centre);
    set_gaps(s, merged, 6, 6);
    // The gaps are 6 and thus within the merge width of 10, so the three chips become one shape.
    // With gaps above 10 they would be drawn apart.
    node_at(s, merged)->merge_width = 10;
    for (const char* c : chips) {
        const std::uint64_t id = add_node(s, merged, kind_element);
        set_text(s, id, c, std::strlen(c));
        add_class(s, id, CHIP);
    }

    const std::uint64_t spin_row = add_box(s, root, 0, flex::row, flex::justify_centre, flex::align_centre);
    const std::uint64_t spin = add_node(s, spin_row, kind_box);
    // The box has neither text nor children to take a size from, so it needs a fixed one to be
    // visible.
    set_fixed_size(s, spin, 120, 40);
    add_class(s, spin, SPIN);

    style::Style st;
    style::init(&st);
    style::with_background(&st, &st, ref_role(palette::panel_bg));
    style::with_radius(&st, &st, 10);
    rule(sheet, PANEL, st);
    // The same variable serves for every rule and is cleared before each one. Otherwise the title
    // would inherit the panel's background and the chips the card's border.
    style::init(&st);
    style::with_font(&st, &st, 0, 18);
    rule(sheet, TITLE, st);
    style::init(&st);
    style::with_background(&st, &st, ref_role(palette::card_bg));
    style::with_border(&st, &st, ref_role(palette::border), 1);
    style::with_radius(&st, &st, 8);
    rule(sheet, CARD, st);
    style::init(&st);
    style::with_background(&st, &st, ref_role(palette::accent));
    style::with_text_colour(&st, &st, ref_role(palette::on_accent));
    style::with_padding(&st, &st, 12, 6);
    style::with_radius(&st, &st, 14);
    rule(sheet, CHIP, st);
    // A plain style has no place for a rotation, so this rule goes in as a computed style, with
    // the plain part as its base.
    stylesheet::ComputedStyle spun;
    stylesheet::computed_init(&spun);
    style::init(&st);
    style::with_background(&st, &st, ref_role(palette::success));
    style::with_radius(&st, &st, 8);
    spun.base = st;
    spun.rotation = -12;
    // The angle goes together with this bit, which says that the style turns its node.
    spun.xform_flags = stylesheet::xbit::rotate;
    const stylesheet::Selector sel = stylesheet::selector_class(SPIN);
    stylesheet::add_rule_computed(sheet, &sel, &spun);
}

class SceneSample : public scenetest::SceneUi {};

TEST_F(SceneSample, DrawsTheSampleScene) {
    struct Sheet {
        bool dark;
        // oy is the row of the picture where the sheet begins. The small one fills rows 0 to 299
        // and the double-sized one rows 300 to 899.
        int scale, oy;
    } sheets[] = {{false, 1, 0}, {true, 2, SAMPLE_H}};
    // Twice the logical width holds the sheet at scale 2, and three times the height holds both:
    // 300 + 600 = 900 rows of 720 pixels.
    const int OW = SAMPLE_W * 2, OH = SAMPLE_H * 3;
    std::vector<std::uint32_t> out(std::size_t(OW) * OH, 0x808080); // grey beside the small one
    // A copy of the current painters with one entry replaced, so everything that is not
    // transformed is drawn as usual.
    ElementPainters painters = *element_painters();
    painters.transformed = rotated_box;
    set_element_painters(&painters);
    for (const Sheet& sh : sheets) {
        const int k = sh.scale;
        uitest::Ui u(SAMPLE_W * k, SAMPLE_H * k, sh.dark, std::uint64_t(k) * 1000);
        painter::set_font(&u.p, sans);
        u.ground(palette::window_bg);
        scenetest::Parts p;
        set_element_painters(&painters);
        set_culling(&p.s, true);
        build(&p.s, &p.sheet);
        // The frame's size is in device pixels and grows with k, while the lengths in build are
        // logical and are scaled inside the passes.
        scene::frame(&p.s, &u.ctx, &p.sheet, 0, 0, SAMPLE_W * k, SAMPLE_H * k);
        // Zero means that the turned box really went through rotated_box and was not drawn upright
        // instead.
        EXPECT_EQ(0u, p.s.transform_fallback);

        // The panel's face, a button's face, the faded card over the panel,
        // the chips' merged gap, the rotated box's centre.
        EXPECT_EQ(u.role_px(palette::panel_bg), u.get(4 * k, 4 * k));
        // Counting in the order of build: panel 0, title 1, row 2, buttons 3 to 5, card 6 with its
        // text 7, the merged row 8, chips 9 to 11, the last row 12 and the turned box 13.
        const std::uint64_t ok = 3;
        EXPECT_EQ(u.role_px(palette::control_bg),
                  u.get(int(node_x(&p.s, ok)) + 3 * k, int(node_y(&p.s, ok) + node_h(&p.s, ok) / 2)));
        const std::uint64_t faded = 6;
        // Four logical pixels in from the corner is past the border of 1 and before the padding of
        // 10 and 8, so neither line nor text is under the point.
        const uitest::Px half = u.get(int(node_x(&p.s, faded)) + 4 * k, int(node_y(&p.s, faded)) + 4 * k);
        const uitest::Px panel = u.role_px(palette::panel_bg), card = u.role_px(palette::card_bg);
        // An opacity of 128 is about one half, so the colour lies midway between panel and card;
        // the tolerance takes up the rounding of the blend.
        EXPECT_NEAR((panel.g + card.g) / 2.0, half.g, 3.0);
        const std::uint64_t chip2 = 10;
        // Three pixels left of the second chip is the middle of the gap of 6, where there is
        // colour only if the backgrounds were merged.
        EXPECT_EQ(u.role_px(palette::accent), u.get(int(node_x(&p.s, chip2)) - 3 * k,
                                                    int(node_y(&p.s, chip2) + node_h(&p.s, chip2) / 2)));
        const std::uint64_t spin = 13;
        EXPECT_EQ(u.role_px(palette::success), u.get(int(node_x(&p.s, spin) + node_w(&p.s, spin) / 2),
                                                     int(node_y(&p.s, spin) + node_h(&p.s, spin) / 2)));

        // Copies the canvas into the picture from row oy on. A row of the picture is always OW
        // long, so the first pixel of the dark sheet lands at 300 * 720 = 216000.
        for (int y = 0; y < u.c.height; ++y)
            for (int x = 0; x < u.c.width; ++x) {
                const uitest::Px px = u.get(x, y);
                // Palette colours are kept in the canvas's order: read back as 0xRRGGBB.
                out[std::size_t(sh.oy + y) * OW + std::size_t(x)] =
                    std::uint32_t(px.b) << 16 | std::uint32_t(px.g) << 8 | std::uint32_t(px.r);
            }
    }
    const std::string path = std::string(TEST_BINARY_DIR) + "/scene-sample.png";
    EXPECT_TRUE(host::png::write(path.c_str(), out.data(), OW, OH, OW));
}

} // namespace
