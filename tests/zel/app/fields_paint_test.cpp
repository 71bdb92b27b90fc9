// Text fields on a scene node with the demo root's sans face: the click
// that places the caret (the nearest character boundary, the earlier one on
// a tie) and the fields' node painter (plain, secret, with an app field
// painter, and the nodes it leaves alone).
#include <gtest/gtest.h>

#include <vector>

#include "fields_fixture.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/element.h"
#include "zel/scene/scene.h"
#include "zel/scene/widget.h"

namespace {

using uitest::Ui;

// Ties scene nodes to text fields through the index in field_node, the link that both the clicks
// and the painter tests depend on.
class FieldNode : public fieldstest::AppUi {
  protected:
    // A text-field node at the rectangle showing the field of the key.
    std::uint64_t bind(std::uint32_t key, const char* text, double x, double y, double w, double h) {
        scene::Scene* s = zel::scene();
        if (!s->nodes) scene::init(s);
        // The first node has no parent and becomes the root; later ones are added under node 0.
        const std::uint64_t n =
            scene::add_node(s, scene::node_count(s) ? 0 : scene::NONE, scene::kind_element);
        scene::set_element_kind(s, n, element::text_field);
        element::set_rect(scene::element_at(s, n), x, y, w, h);
        // The text is set first because that adds an unknown key to the table; only then does
        // field_by_key have an index for the link below. It also leaves the caret at the end of
        // the text.
        zel::set_field_text(key, text);
        zel::live().field_node[zel::field_by_key(key)] = n;
        return n;
    }
    element::Element* elem(std::uint64_t n) { return scene::element_at(zel::scene(), n); }
    std::uint64_t caret(std::uint32_t key) { return zel::live().field_caret[zel::field_by_key(key)]; }
    // Width of the first len bytes in the element's own text run, so expected positions follow the
    // font in use.
    double measure(std::uint64_t n, const char* text, std::uint64_t len) {
        widget::TextRunContext run;
        widget::text_run_init(&run, app::ui_context(), elem(n));
        return widget::measure_run(&run, text, len);
    }
};

TEST_F(FieldNode, AClickBetweenTwoCharactersTakesTheEarlierOnATie) {
    canvas(300, 80);
    const std::uint64_t n = bind(7, "abc", 0, 10, 250, 36);
    const double m1 = measure(n, "abc", 1), m2 = measure(n, "abc", 2);
    const double mid = (m1 + m2) / 2;
    ASSERT_EQ(mid - m1, m2 - mid); // an exact tie
    // Zero-width characters would also pass the tie check; this puts each boundary more than 1.5
    // pixels from the middle.
    ASSERT_GT(m2 - m1, 3.0);
    // The element moves so that x = 100 lies exactly between them.
    const double pad = widget::text_x(app::ui_context(), elem(n)) - elem(n)->x;
    // The text starts at x + pad, so the middle lands on x + pad + mid = 100.
    elem(n)->x = 100 - pad - mid;
    zel::live().caret_visible = 0;
    zel::field_click(100, 20);
    EXPECT_EQ(1u, caret(7));
    EXPECT_EQ(1, zel::live().caret_visible);
    zel::field_click(102, 20);
    EXPECT_EQ(2u, caret(7));
    zel::field_click(240, 20);
    EXPECT_EQ(3u, caret(7));
    // The cast drops the fraction and may fall left of the field; one more pixel is inside it
    // again, before the text.
    zel::field_click(int(elem(n)->x) + 1, 20);
    EXPECT_EQ(0u, caret(7));
}

TEST_F(FieldNode, AClickNeverLandsInsideACharacter) {
    canvas(300, 80);
    bind(7, "\xC3\xA9\xC3\xA9", 10, 10, 250, 36);
    std::vector<std::uint64_t> seen;
    for (int x = 10; x < 150; ++x) {
        zel::field_click(x, 20);
        // Only changes are recorded, so a caret that jumped back during the sweep would add an
        // entry and fail the comparison.
        if (seen.empty() || seen.back() != caret(7)) seen.push_back(caret(7));
    }
    EXPECT_EQ((std::vector<std::uint64_t>{0, 2, 4}), seen);
}

TEST_F(FieldNode, AClickOutsideEveryFieldChangesNothing) {
    canvas(300, 80);
    bind(7, "abc", 10, 10, 100, 30);
    app::disarm_edit();
    zel::field_click(110, 20); // the right edge is outside
    zel::field_click(50, 40);  // so is the bottom
    zel::field_click(9, 20);
    EXPECT_EQ(3u, caret(7));
    zel::field_click(10, 10); // the top left corner is inside
    EXPECT_EQ(0u, caret(7));
}

TEST_F(FieldNode, AClickEndsASelectAll) {
    canvas(300, 80);
    bind(7, "abc", 10, 10, 200, 30);
    const std::uint64_t i = zel::field_by_key(7);
    zel::field_key_event(i, 1);
    ASSERT_TRUE(app::edit_armed());
    // Past the text but inside the field (10 to 210): the caret goes to 3 and the 'd' below is
    // appended. Were the selection still armed, it would replace the text with "d".
    zel::field_click(200, 20);
    EXPECT_FALSE(app::edit_armed());
    zel::field_key_event(i, 'd');
    EXPECT_STREQ("abcd", zel::field_text(i));
}

TEST_F(FieldNode, ThePainterDrawsTheFieldAsTheHelperDoes) {
    Ui& u = canvas(260, 60);
    const std::uint64_t n = bind(7, "text", 10, 10, 200, 36);
    element::set_focused(elem(n), 1);
    zel::live().field_caret[0] = 2;
    zel::paint_text_field(0, app::ui_context(), elem(n), nullptr);
    // Copied before canvas() is called again for the reference drawing.
    const std::vector<std::uint8_t> painted = u.bytes();
    Ui& v = canvas(260, 60);
    app::draw_text_field(10, 10, 200, 36, "text", zel::FIELD_BYTES, 2, true, false, false, true, false);
    EXPECT_EQ(v.bytes(), painted);
}

TEST_F(FieldNode, ASecretFieldIsPaintedAsBullets) {
    Ui& u = canvas(260, 60);
    const std::uint64_t n = bind(7, "hunter2", 10, 10, 200, 36);
    zel::live().field_secret[0] = 1;
    zel::paint_text_field(0, app::ui_context(), elem(n), nullptr);
    const std::vector<std::uint8_t> painted = u.bytes();
    Ui& v = canvas(260, 60);
    // Other letters but the same count of seven: equal pictures show that only the number of
    // characters reaches the screen. The caret is 7 because setting the text put it at the end.
    app::draw_text_field(10, 10, 200, 36, "abcdefg", zel::FIELD_BYTES, 7, false, true, false, true, false);
    EXPECT_EQ(v.bytes(), painted);
}

struct PainterCall {
    int calls = 0;
    std::int64_t x = 0, y = 0, w = 0, h = 0;
    std::uint32_t flags = 0;
};

TEST_F(FieldNode, AnAppFieldPainterDrawsTheBox) {
    // The accent background shows whether anything filled the box: (180, 28) lies inside it, and
    // the empty text leaves that spot bare.
    Ui& u = canvas(260, 60, false, palette::accent);
    const std::uint64_t n = bind(7, "", 10, 10, 200, 36);
    element::set_focused(elem(n), 1);
    element::set_hover(elem(n), 1);
    PainterCall got;
    zel::State& st = zel::state();
    *zel::field_painter_cell() = {
        [](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t flags, void* env) {
            PainterCall* c = static_cast<PainterCall*>(env);
            ++c->calls;
            c->x = x, c->y = y, c->w = w, c->h = h, c->flags = flags;
        },
        &got};
    st.field_painter_on = true;
    zel::paint_text_field(0, app::ui_context(), elem(n), nullptr);
    EXPECT_EQ(1, got.calls);
    EXPECT_EQ(10, got.x);
    EXPECT_EQ(10, got.y);
    EXPECT_EQ(200, got.w);
    EXPECT_EQ(36, got.h);
    // An exact match: with focus and hover set, any further bit fails too.
    EXPECT_EQ(8u | 2u, got.flags);
    // The field's own fill is left to the app's painter.
    EXPECT_EQ(u.role_px(palette::accent), u.get(180, 28));
    EXPECT_FALSE(app::field_painting());
}

TEST_F(FieldNode, NodesThatShowNoFieldAreLeftAlone) {
    Ui& u = canvas(260, 60);
    const std::vector<std::uint8_t> blank = u.bytes();
    const std::uint64_t n = bind(7, "text", 10, 10, 200, 36);
    // Has the same rectangle as the bound node but no field_node entry, so only the missing link
    // can keep it unpainted.
    const std::uint64_t other = scene::add_node(zel::scene(), 0, scene::kind_element);
    element::set_rect(elem(other), 10, 10, 200, 36);
    zel::paint_text_field(0, app::ui_context(), elem(other), nullptr);
    EXPECT_EQ(blank, u.bytes());
    // With a width of 200 the right edge falls on 0, so no column of the canvas is covered.
    elem(n)->x = -200; // wholly left of the canvas
    zel::paint_text_field(0, app::ui_context(), elem(n), nullptr);
    EXPECT_EQ(blank, u.bytes());
}

} // namespace
