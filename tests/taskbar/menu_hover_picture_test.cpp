// The bar's context menus judged by what the window server shows of them:
// after each of the bar's turns, the menu's pixels against its picture
// before any row was lit. The pointer over a row lights that row and only
// it; the pointer gone to the desktop or the bar shows the unlit picture
// again; a row the keys lit stays lit when the pointer leaves, and one the
// pointer took over from the keys goes with the pointer. Each route on the
// primary monitor and on one left of it, at negative coordinates, for the
// task button's menu and the pin's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bar_fixture.h"
#include "host/screen.h"
#include "popups_fixture.h"
#include "wlib/menu.h"
#include "wlib/window.h"

namespace {

using namespace popuptest;

enum Route { POINTER, KEYS_THEN_POINTER, POINTER_THEN_KEYS };

struct Case {
    Popup menu;
    Route route;
    bool left_monitor; // the bar and its menu on a monitor left of the primary
};

void PrintTo(const Case& c, std::ostream* os);
void PrintTo(const Case& c, std::ostream* os) {
    const char* const routes[] = {"pointer", "keys then pointer", "pointer then keys"};
    *os << (c.menu == PIN_MENU ? "pin menu, " : "button menu, ") << routes[c.route]
        << (c.left_monitor ? ", left monitor" : "");
}

// The monitor left of the primary one.
constexpr int LEFT_X = -1280, LEFT_W = 1280, LEFT_H = 1024;

class MenuHover : public bartest::Bar, public ::testing::WithParamInterface<Case> {
  protected:
    void TearDown() override {
        taskbar::menu_dismiss();
        host::wserver::release(0, 0, 1);
        if (monitors_) host::screen::reset();
        taskbar::g.screens = {};
        screen::set_override(0, 0, 0, 0);
        Bar::TearDown();
    }

    // The bar on its monitor with the menu open and shown.
    void boot(const Case& c) {
        if (c.left_monitor) {
            monitors_ = true;
            ASSERT_TRUE(host::screen::add_monitor(0, 0, 1920, 1080));
            ASSERT_TRUE(host::screen::add_monitor(LEFT_X, 0, LEFT_W, LEFT_H));
            taskbar::set_head_rect({LEFT_X, 0, LEFT_W, LEFT_H});
        }
        bar_at(taskbar::EDGE_BOTTOM);
        ASSERT_TRUE(open_bar());
        open_menu(c.menu);
        slot_ = wlib::menu_window();
        ASSERT_LT(slot_, wlib::MAXWIN) << "no menu";
        id_ = wlib::window_server_id(slot_);
        info_ = host::wserver::info(id_);
        ASSERT_GT(info_.w, 0);
        if (c.left_monitor) {
            ASSERT_LT(info_.x, 0) << "the menu on the left monitor";
        }
        turn();
        unlit_ = picture();
    }

    // One turn of the bar while its menu waits.
    static void turn() {
        testing::internal::CaptureStdout();
        taskbar::context_result();
        testing::internal::GetCapturedStdout();
    }
    std::vector<std::uint32_t> picture() const {
        std::vector<std::uint32_t> p;
        for (int y = 0; y < info_.h; ++y)
            for (int x = 0; x < info_.w; ++x)
                p.push_back(host::wserver::pixel(id_, x, y));
        return p;
    }
    // The window's rows where the picture differs from the unlit one, as
    // first and one past the last; {0, 0} when none does.
    std::pair<int, int> lit_rows(const std::vector<std::uint32_t>& p) const {
        int first = -1, last = -1;
        for (int y = 0; y < info_.h; ++y)
            for (int x = 0; x < info_.w; ++x)
                if (p[std::size_t(y * info_.w + x)] != unlit_[std::size_t(y * info_.w + x)]) {
                    if (first < 0) first = y;
                    last = y;
                }
        return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
    }
    // The middle of a row, in window and in screen coordinates.
    static int row_middle(u64 row) {
        return int(wlib::MENU_TOP + row * wlib::menu_row_pitch() + wlib::menu_row_pitch() / 2);
    }
    void point_at_row(u64 row) const {
        host::wserver::pointer_move(info_.x + info_.w / 2, info_.y + row_middle(row));
    }
    static void key_down() { host::wserver::key_bytes(host::wserver::key_sequence("Down")); }
    u64 rows() const { return wlib::win_get(slot_, wlib::W_MENU_COUNT); }

    // The picture shows that row lit and no other.
    void expect_lit(u64 row, const char* when) const {
        const auto [top, end] = lit_rows(picture());
        EXPECT_LT(top, end) << when << ": no row lit on screen";
        EXPECT_TRUE(top <= row_middle(row) && row_middle(row) < end)
            << when << ": row " << row << " is not the one lit (rows " << top << " to " << end << ")";
        EXPECT_LE(end - top, int(wlib::menu_row_pitch()) + 2) << when << ": more than one row lit";
    }
    void expect_unlit(const char* when) const {
        const auto [top, end] = lit_rows(picture());
        EXPECT_EQ(top, end) << when << ": rows " << top << " to " << end << " still lit on screen";
    }

    bool monitors_ = false;
    u64 slot_ = wlib::MAXWIN, id_ = 0;
    host::wserver::Info info_{};
    std::vector<std::uint32_t> unlit_;
};

TEST_P(MenuHover, TheScreenShowsTheRowThePointerOrTheKeysLit) {
    const Case c = GetParam();
    boot(c);
    if (HasFatalFailure()) return;
    const taskbar::Rect room = taskbar::head_less_bar(), bar = taskbar::bar_rect();
    const u64 last = rows() - 1;
    switch (c.route) {
    case POINTER:
        for (const bool to_bar : {false, true}) {
            point_at_row(last);
            turn();
            expect_lit(last, "the pointer over the last row");
            if (to_bar)
                host::wserver::pointer_move(int(bar.x + 2), int(bar.y + bar.h / 2));
            else
                host::wserver::pointer_move(int(room.x + 1), int(room.y + 1));
            turn();
            expect_unlit(to_bar ? "the pointer gone to the bar" : "the pointer gone to the desktop");
        }
        break;
    case KEYS_THEN_POINTER:
        key_down();
        turn();
        expect_lit(0, "the keys on the first row");
        point_at_row(last);
        turn();
        expect_lit(last, "the pointer over the last row after the keys");
        host::wserver::pointer_move(int(room.x + 1), int(room.y + 1));
        turn();
        expect_unlit("the pointer that took the row over gone");
        break;
    case POINTER_THEN_KEYS: {
        point_at_row(0);
        turn();
        expect_lit(0, "the pointer over the first row");
        key_down();
        turn();
        const u64 next = last > 0 ? 1 : 0; // a one-row menu keeps its row
        expect_lit(next, "the keys one row down");
        const std::vector<std::uint32_t> keys = picture();
        host::wserver::pointer_move(int(room.x + 1), int(room.y + 1));
        turn();
        EXPECT_TRUE(keys == picture()) << "the keys' row stays lit as it was with the pointer gone";
        break;
    }
    }
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const bool left : {false, true})
        for (const Popup m : {BUTTON_MENU, PIN_MENU})
            for (const Route r : {POINTER, KEYS_THEN_POINTER, POINTER_THEN_KEYS})
                all.push_back({m, r, left});
    return all;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    const char* const routes[] = {"Pointer", "KeysThenPointer", "PointerThenKeys"};
    const Case& c = info.param;
    return std::string(c.menu == PIN_MENU ? "Pin" : "Button") + routes[c.route] +
           (c.left_monitor ? "Left" : "");
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuHover, ::testing::ValuesIn(cases()), case_name);

} // namespace
