// The automation elements: the bar window's scene mirrors the laid-out
// elements as invisible hit areas at the same places (one row on a
// horizontal bar, a row per element on a vertical one), with their ids,
// names and automation texts; activating one clicks its centre.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bar_fixture.h"
#include "zel/app/snapshot.h"

namespace {

using bartest::i64;
using bartest::u64;

struct Click {
    u64 x, y;
};
std::vector<Click> g_clicks;

class A11y : public bartest::Bar {
  protected:
    void SetUp() override {
        Bar::SetUp();
        g_clicks.clear();
        taskbar::set_click_handler([](u64 x, u64 y) { g_clicks.push_back({x, y}); });
    }
    // Places and lays the bar out and runs the bar window's frame, which
    // builds its scene.
    static void build() {
        taskbar::geometry_apply();
        taskbar::layout();
        zel::select_window(0);
        zel::request_relayout();
        zel::run_window(0);
        zel::select_window(0);
    }
    static std::vector<u64> ids_in_order() {
        std::vector<u64> out;
        for (u64 k = 0; k < taskbar::a11y_count(); ++k)
            out.push_back(taskbar::a11y_at(k)->id);
        return out;
    }
    // Every element's hit area lies where the element is.
    static void expect_areas_on_elements() {
        for (u64 k = 0; k < taskbar::a11y_count(); ++k) {
            const taskbar::A11yElement& e = *taskbar::a11y_at(k);
            const u64 want = e.x << 48 | e.y << 32 | e.w << 16 | e.h;
            EXPECT_EQ(want, zel::node_rect_packed(std::uint32_t(e.id))) << "id " << e.id;
        }
    }
};

TEST_F(A11y, HorizontalBarIsOneRowInReadingOrder) {
    ASSERT_TRUE(open_bar());
    pins({"editor", "mail"});
    buttons({"browser"});
    field(taskbar::FIELD_CLOCK, "12:30");
    build();
    EXPECT_EQ((std::vector<u64>{1, 10, 11, 30, 63}), ids_in_order());
    expect_areas_on_elements();
    // One row: every area shares the start button's top.
    const u64 y = taskbar::start_rect().y;
    for (u64 k = 0; k < taskbar::a11y_count(); ++k)
        EXPECT_EQ(y, taskbar::a11y_at(k)->y);
}

TEST_F(A11y, VerticalBarIsARowPerElement) {
    ASSERT_TRUE(open_bar());
    bar_at(taskbar::EDGE_RIGHT);
    buttons({"browser", "mail"});
    field(taskbar::FIELD_CLOCK, "12:30");
    field(taskbar::FIELD_NETWORK, "Online");
    field(taskbar::FIELD_NOTIFY, "3");
    build();
    EXPECT_EQ((std::vector<u64>{1, 30, 31, 64, 60, 63}), ids_in_order());
    expect_areas_on_elements();
}

// Past the button cap the task view stands on a side bar whatever its
// setting, and the scene the keys walk holds it next after the start
// button, where it is drawn.
TEST_F(A11y, TheTaskViewPastTheCapIsInTheKeysOrder) {
    ASSERT_TRUE(open_bar());
    bar_at(taskbar::EDGE_LEFT);
    buttons({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"});
    taskbar::g.tasks.without_button = 1;
    build();
    const std::vector<u64> ids = ids_in_order();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(taskbar::A11Y_START, ids[0]);
    EXPECT_EQ(taskbar::A11Y_TASKVIEW, ids[1]);
    EXPECT_EQ(taskbar::A11Y_BUTTON, ids[2]);
    expect_areas_on_elements();
}

TEST_F(A11y, NamesAndAutomationTexts) {
    ASSERT_TRUE(open_bar());
    taskbar::config().taskview = 1;
    taskbar::config().tray_chevron = 1;
    pins({"editor"});
    buttons({"browser", "editor"});
    std::strcpy(taskbar::task_button(0)->title, "A very long browser title here");
    field(taskbar::FIELD_NETWORK, "Online");
    field(taskbar::FIELD_VOLUME, "50%");
    field(taskbar::FIELD_CLOCK, "12:30");
    field(taskbar::FIELD_NOTIFY, "3");
    plug(2, "VPN");
    taskbar::set_chevron_open(true);
    build();
    struct Want {
        u64 id;
        const char* name;
        const char* key; // null: none
    };
    const std::string fitted = taskbar::task_button(0)->fitted;
    ASSERT_FALSE(fitted.empty());
    const Want wants[] = {
        {1, "Start", "taskbar.start"},          {2, "Task view", "taskbar.taskview"},
        {10, "editor", "taskbar.pin.editor"},   {30, fitted.c_str(), nullptr},
        {3, "Hidden icons", "taskbar.chevron"}, {82, "VPN", nullptr},
        {64, "3", "taskbar.notifications"},     {60, "Network", "taskbar.quick"},
        {61, "50%", "taskbar.quick"},           {63, "12:30", nullptr},
    };
    ASSERT_EQ(std::size(wants), taskbar::a11y_count());
    for (u64 k = 0; k < taskbar::a11y_count(); ++k) {
        const taskbar::A11yElement& e = *taskbar::a11y_at(k);
        SCOPED_TRACE("id " + std::to_string(e.id));
        EXPECT_EQ(wants[k].id, e.id);
        EXPECT_STREQ(wants[k].name, e.label);
        if (wants[k].key) {
            EXPECT_STREQ(wants[k].key, taskbar::a11y_key(e.id));
            EXPECT_STREQ(wants[k].key, snapshot::description(std::uint32_t(e.id)));
        } else {
            EXPECT_EQ(nullptr, taskbar::a11y_key(e.id));
        }
    }
    // The button merged into the pin (31) has no element of its own.
    EXPECT_EQ(0u, taskbar::task_button(1)->w);
    // A button with no fitted title is named by its whole title.
    taskbar::config().labels = taskbar::LABELS_NEVER;
    build();
    EXPECT_STREQ("A very long browser title here", taskbar::a11y_at(3)->label);
}

TEST_F(A11y, ActivatingTheChevronClicksItsCentre) {
    ASSERT_TRUE(open_bar());
    taskbar::config().tray_chevron = 1;
    buttons({"browser"});
    field(taskbar::FIELD_CLOCK, "12:30");
    build();
    const taskbar::Box c = taskbar::chevron_rect();
    ASSERT_NE(0u, c.w);
    taskbar::a11y_activate(taskbar::A11Y_CHEVRON);
    ASSERT_EQ(1u, g_clicks.size());
    EXPECT_EQ(c.x + c.w / 2, g_clicks[0].x);
    EXPECT_EQ(c.y + c.h / 2, g_clicks[0].y);

    // The same through the scene: a reader's action on the chevron's node
    // comes back from the bar window's frame as its id.
    const u64 node = zel::find_node(std::uint32_t(taskbar::A11Y_CHEVRON));
    ASSERT_NE(zel::NONE, node);
    snapshot::perform(snapshot::ID_BASE + node);
    const u64 r = zel::run_window(0);
    EXPECT_EQ(taskbar::A11Y_CHEVRON, r);
    taskbar::a11y_activate(r);
    ASSERT_EQ(2u, g_clicks.size());
    EXPECT_EQ(g_clicks[0].x, g_clicks[1].x);
    EXPECT_EQ(g_clicks[0].y, g_clicks[1].y);

    // Ids no element has do nothing: a hidden button, a secondary press.
    taskbar::a11y_activate(taskbar::A11Y_BUTTON + 5);
    taskbar::a11y_activate(zel::RESULT_SECONDARY);
    EXPECT_EQ(2u, g_clicks.size());
    // Without a click handler nothing happens.
    taskbar::set_click_handler(nullptr);
    taskbar::a11y_activate(taskbar::A11Y_CHEVRON);
    EXPECT_EQ(2u, g_clicks.size());
}

TEST_F(A11y, AddSkipsEmptyAndExtraElementsAndSortIsStable) {
    taskbar::g.layout.a11y_count = 0;
    taskbar::a11y_add(5, 5, 0, 10, 90, "no width");
    taskbar::a11y_add(5, 5, 10, 0, 91, "no height");
    EXPECT_EQ(0u, taskbar::a11y_count());
    for (u64 i = 0; i < taskbar::A11Y_MAX + 3; ++i)
        taskbar::a11y_add(i, 0, 1, 1, 100 + i, "x");
    EXPECT_EQ(taskbar::A11Y_MAX, taskbar::a11y_count());

    const taskbar::A11yElement a{10, 20, 5, 5, 1, ""}, b{5, 20, 5, 5, 2, ""}, c{50, 10, 5, 5, 3, ""};
    EXPECT_TRUE(taskbar::a11y_before(a, b)); // same row, further left
    EXPECT_TRUE(taskbar::a11y_before(a, c)); // higher up
    EXPECT_FALSE(taskbar::a11y_before(c, a));
    EXPECT_FALSE(taskbar::a11y_before(a, a)); // equal places keep their order
}

} // namespace
