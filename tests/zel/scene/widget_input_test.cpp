// The interaction controller: press, drag out and back, release, focus
// order, slider values by pointer and keys, radio runs, the changed list,
// and indices that no longer name an element.
#include <gtest/gtest.h>

#include <vector>

#include "ui_fixture.h"
#include "zel/scene/widget_input.h"

namespace {

using namespace widget;
namespace r = widget::result;

// Elements side by side, 100 wide and 20 high, each of a given kind.
struct Row {
    // The controller works on these elements in place, so the vector must not grow once it is
    // bound, and a copied Row would still point at the elements of the first.
    std::vector<element::Element> e;
    InteractionController c;
    explicit Row(std::initializer_list<std::uint32_t> kinds) {
        double x = 0;
        for (std::uint32_t k : kinds) {
            e.push_back(uitest::make(k, x, 0, 100, 20));
            x += 100;
        }
        controller_init(&c);
        // Bound after the loop has finished, because push_back may move the elements and leave an
        // earlier pointer dangling.
        bind_elements(&c, e.data(), e.size());
    }
    // The x of an element's middle: mid(2) is 250, inside the element that covers 200 to 300.
    double mid(std::uint64_t i) const { return double(i) * 100 + 50; }
};

TEST(Interaction, ReleaseOverThePressedElementActivatesIt) {
    Row row{element::button, element::button};
    // A press also moves the focus to the element, hence two bits. The release further down
    // reports no focus change, since the focus is already there.
    EXPECT_EQ(r::repaint | r::focus_moved, pointer_down(&row.c, 50, 10));
    EXPECT_TRUE(element::is_pressed(&row.e[0]));
    EXPECT_EQ(0u, pressed_index(&row.c));
    // Dragging out clears the pressed look but not the controller's memory of the press, which is
    // why coming back to 60 shows it pressed again.
    pointer_move(&row.c, 150, 10); // out: shown unpressed
    EXPECT_FALSE(element::is_pressed(&row.e[0]));
    EXPECT_TRUE(element::is_hovered(&row.e[1]));
    pointer_move(&row.c, 60, 10); // back: pressed again
    EXPECT_TRUE(element::is_pressed(&row.e[0]));
    const std::uint32_t bits = pointer_up(&row.c, 60, 10);
    EXPECT_EQ(r::repaint | r::activated, bits);
    EXPECT_FALSE(element::is_pressed(&row.e[0]));
    EXPECT_EQ(NO_ELEMENT, pressed_index(&row.c));
}

TEST(Interaction, ReleaseElsewhereActivatesNothing) {
    Row row{element::button, element::button};
    pointer_down(&row.c, 50, 10);
    EXPECT_EQ(r::repaint, pointer_up(&row.c, 150, 10));
    EXPECT_FALSE(element::is_pressed(&row.e[0]));
    EXPECT_FALSE(element::is_pressed(&row.e[1]));
    // A cancelled press activates nothing either.
    pointer_down(&row.c, 150, 10);
    EXPECT_EQ(r::repaint, cancel_press(&row.c));
    // After the cancel no press is left to end, so the release returns no bits at all.
    EXPECT_EQ(0u, pointer_up(&row.c, 150, 10));
}

TEST(Interaction, APressOnEmptySpaceTakesTheFocusAway) {
    Row row{element::button};
    set_focus(&row.c, 0);
    // The row ends at x = 100, so 500 hits no element. The second press there finds the focus
    // already gone and reports a repaint alone.
    EXPECT_EQ(r::repaint | r::focus_moved, pointer_down(&row.c, 500, 10));
    EXPECT_EQ(NO_ELEMENT, focused_index(&row.c));
    EXPECT_FALSE(element::is_focused(&row.e[0]));
    EXPECT_EQ(r::repaint, pointer_down(&row.c, 500, 10));
}

TEST(Interaction, TabWalksFocusableElementsAndWraps) {
    // Labels and separators do not take the focus and the last button is disabled, so indices 1
    // and 3 are the stops.
    Row row{element::label, element::button, element::separator, element::check_box, element::button};
    element::set_disabled(&row.e[4], 1);
    struct Step {
        bool backward;
        std::uint64_t focused;
    };
    // Nothing focused: forward to the first, backward to the last focusable.
    EXPECT_EQ(r::repaint | r::focus_moved, focus_next(&row.c, true));
    EXPECT_EQ(3u, focused_index(&row.c));
    set_focus(&row.c, NO_ELEMENT);
    // Forward from nothing gives 1, then 3, then wraps to 1. Backward from there wraps to 3, goes
    // on to 1 and wraps to 3 again.
    const Step steps[] = {{false, 1}, {false, 3}, {false, 1}, {true, 3}, {true, 1}, {true, 3}};
    for (const Step& s : steps) {
        focus_next(&row.c, s.backward);
        EXPECT_EQ(s.focused, focused_index(&row.c)) << (s.backward ? "back" : "on");
    }
    EXPECT_TRUE(element::is_focused(&row.e[3]));
    EXPECT_FALSE(element::is_focused(&row.e[1]));
    // A lone focusable element keeps the focus.
    Row lone{element::label, element::button};
    set_focus(&lone.c, 1);
    // The search comes back to the element that already has the focus, so nothing moved and no
    // bits are reported.
    EXPECT_EQ(0u, focus_next(&lone.c, false));
    EXPECT_EQ(1u, focused_index(&lone.c));
}

TEST(Interaction, SliderValuesFollowThePointerAndTheKeys) {
    element::Element slider = uitest::make(element::slider, 0, 0, 200, 20);
    InteractionController c;
    controller_init(&c);
    bind_elements(&c, &slider, 1);
    struct Press {
        double x;
        std::int64_t value;
    };
    // The value runs from 0 at x = 10 to 1000 at x = 190, a travel of 180. A press at 50 gives (50
    // - 10) * 1000 / 180 = 222, with the fraction dropped, and positions beyond the ends are
    // clamped.
    for (const Press& p : {Press{10, 0}, Press{100, 500}, Press{190, 1000}, Press{50, 222}, Press{-40, 0}}) {
        // A press at -40 would miss the slider, so the press is made at 0 and the pointer then
        // dragged out to the left.
        pointer_down(&c, std::max(p.x, 0.0), 10);
        if (p.x < 0) drag_to(&c, p.x, 10); // dragged off the left end
        EXPECT_EQ(p.value, element::value(&slider)) << p.x;
        const std::uint32_t up = pointer_up(&c, std::max(p.x, 0.0), 10);
        EXPECT_EQ(r::repaint | r::activated, up) << "a slider release counts as a click";
    }
    // Vertical tracks have 0 at the top.
    element::Element tall = uitest::make(element::slider, 0, 0, 20, 220);
    EXPECT_EQ(1000, value_at_point(&tall, 10, 210));
    EXPECT_EQ(0, axis_value(5, 0, 20, 20)) << "no travel";

    // Starting at 995 makes the first step hit the end: a key step is 10, and 1005 is clamped to
    // 1000.
    element::set_value(&slider, 995);
    set_focus(&c, 0);
    struct KeyStep {
        std::uint32_t code;
        std::uint32_t bits;
        std::int64_t value;
    };
    // Arrow keys step by 10 and page down by 100. A key that leaves the value as it was, such as
    // right at 1000 or left at 0, returns no bits, and so does the unknown code 99.
    const KeyStep keys[] = {
        {key_right, r::repaint | r::value_changed, 1000}, {key_right, 0, 1000},
        {key_down, r::repaint | r::value_changed, 990},   {key_page_down, r::repaint | r::value_changed, 890},
        {key_home, r::repaint | r::value_changed, 0},     {key_left, 0, 0},
        {key_end, r::repaint | r::value_changed, 1000},   {99, 0, 1000},
    };
    for (const KeyStep& k : keys) {
        EXPECT_EQ(k.bits, key(&c, k.code)) << k.code;
        EXPECT_EQ(k.value, element::value(&slider)) << k.code;
    }
}

TEST(Interaction, RadioKeysMoveTheSelectionWithinTheRun) {
    // The button at index 0 bounds the run, which covers indices 1 to 4. Steps must wrap inside it
    // and not reach the button.
    Row row{element::button, element::radio, element::radio, element::radio, element::radio};
    element::set_disabled(&row.e[4], 1); // skipped by the steps
    set_focus(&row.c, 2);
    activate(&row.e[2]);
    EXPECT_EQ(r::repaint | r::value_changed | r::focus_moved, key(&row.c, key_right));
    EXPECT_EQ(3u, focused_index(&row.c));
    EXPECT_EQ(1, element::value(&row.e[3]));
    EXPECT_EQ(0, element::value(&row.e[2]));
    EXPECT_FALSE(element::is_selected(&row.e[2]));
    key(&row.c, key_right); // wraps past the disabled one to the first
    EXPECT_EQ(1u, focused_index(&row.c));
    EXPECT_TRUE(element::is_selected(&row.e[1]));
    EXPECT_FALSE(element::is_selected(&row.e[3]));
    // Backward from index 1 wraps to the end of the run, skips the disabled radio at 4 and lands
    // on 3.
    key(&row.c, key_up);
    EXPECT_EQ(3u, focused_index(&row.c));
    EXPECT_EQ(0u, key(&row.c, key_home));
}

TEST(Interaction, ActivationByKind) {
    Row row{element::check_box, element::toggle, element::tab, element::button, element::label};
    // Called directly, activate reports just the value change. activate_focused further down adds
    // the repaint and activated bits, and returns 0 once the focused element is disabled.
    EXPECT_EQ(r::value_changed, activate(&row.e[0]));
    EXPECT_TRUE(element::is_selected(&row.e[0]));
    EXPECT_EQ(r::value_changed, activate(&row.e[0]));
    EXPECT_EQ(0, element::value(&row.e[0]));
    EXPECT_FALSE(element::is_selected(&row.e[0]));
    set_focus(&row.c, 3);
    EXPECT_EQ(r::repaint | r::activated, activate_focused(&row.c)) << "a button counts as activated";
    set_focus(&row.c, 1);
    EXPECT_EQ(r::repaint | r::activated | r::value_changed, activate_focused(&row.c));
    EXPECT_EQ(1, element::value(&row.e[1]));
    element::set_disabled(&row.e[1], 1);
    EXPECT_EQ(0u, activate_focused(&row.c));
}

TEST(Interaction, MoreThanSixChangesMeanEverythingChanged) {
    Row row{element::button, element::button, element::button, element::button,
            element::button, element::button, element::button, element::button};
    std::uint64_t out[CHANGED_MAX];
    pointer_move(&row.c, row.mid(0), 10);
    // Moving on touches both the element left and the one entered, so index 0 is reported twice
    // but listed once.
    pointer_move(&row.c, row.mid(1), 10); // 0 and 1, each once
    EXPECT_EQ(2u, take_changed(&row.c, out));
    EXPECT_EQ(0u, out[0]);
    EXPECT_EQ(1u, out[1]);
    // Element 1 is still hovered, so these moves touch 1 to 7. That is seven elements, one more
    // than the list holds, and the answer becomes CHANGED_ALL. Taking it empties the list, as the
    // last call shows.
    for (std::uint64_t i = 2; i <= 7; ++i)
        pointer_move(&row.c, row.mid(i), 10);
    EXPECT_EQ(CHANGED_ALL, take_changed(&row.c, out));
    EXPECT_EQ(0u, take_changed(&row.c, out));
}

TEST(Interaction, IndicesThatNoLongerNameAnElementAreNeverTouched) {
    Row row{element::button, element::button, element::slider};
    std::uint64_t live = 3;
    // The controller keeps the address, so the later change to live takes effect without another
    // call. The variable has to outlive its use by the controller.
    set_live_count(&row.c, &live);
    set_focus(&row.c, 1);
    pointer_down(&row.c, row.mid(2), 10); // pressed and dragging the slider
    live = 1;                             // the array shrank before a rebind
    EXPECT_EQ(nullptr, element_at(&row.c, 2));
    EXPECT_EQ(0u, pointer_move(&row.c, row.mid(2), 10)) << "the stale drag changes nothing";
    // The release still ends the press and asks for a repaint, but it reports no activation for an
    // index beyond the live count.
    EXPECT_EQ(r::repaint, pointer_up(&row.c, row.mid(2), 10));
    EXPECT_EQ(0u, key(&row.c, key_right));
    EXPECT_EQ(0u, activate_focused(&row.c));
    // The stale focus at index 2 counts as no focus, so the forward step goes to the first
    // focusable element, index 0.
    EXPECT_EQ(r::repaint | r::focus_moved, focus_next(&row.c, false));
    EXPECT_EQ(0u, focused_index(&row.c));
    // The slider, focused and pressed before the array shrank, was left alone.
    EXPECT_TRUE(element::is_focused(&row.e[2]));
    // The vector still holds three elements, so reading the old flags is valid here; live merely
    // told the controller to keep away from them.
    EXPECT_TRUE(element::is_pressed(&row.e[2]));
}

} // namespace
