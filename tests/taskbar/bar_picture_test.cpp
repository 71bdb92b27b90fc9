// Pictures of whole bars for people to look at (build/bar-*.png), each with
// a few of its pixels checked: the demo bar, labels never, a left bar, a
// top bar in the dark scheme, scale 2, Arabic titles and catalogue, high
// contrast, and a 1366-wide screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "button_rows.h"
#include "host/wserver.h"
#include "paint_fixture.h"
#include "sys/theme_internal.h"
#include "sys/utf8.h"
#include "zel/text/text.h"

namespace {

using namespace painttest;

class BarPicture : public Bar {
  protected:
    // The demo's bar: pins, four running apps (one minimised, one focused,
    // one grouped), a plug and the usual tray.
    void demo_bar() {
        pins({"files", "terminal"});
        add_button("files", "Documents", false, 2);
        add_button("editor", "notes.txt - Editor", true);
        add_button("browser", "Welcome page", false, 3);
        taskbar::TaskButton& t = add_button("terminal", "Terminal", false);
        t.minimised = 1;
        add_button("viewer", "holiday.png", false);
        usual_tray();
        plug(0, "VPN");
    }
    const taskbar::TaskButton& button(u64 i) { return *taskbar::task_button(i); }
    // Both lines of a two-line clock inside its field: ink in its upper and
    // lower half, none in the bar's rows below it (the last row of the
    // screen cut the date's digits).
    void expect_clock_inside(const taskbar::TrayField& clock) {
        const u64 x = u64(clock.x), y = u64(clock.y), w = u64(clock.w), h = u64(clock.h);
        const u32 bg = slot(taskbar::SLOT_BAR);
        EXPECT_GT(count_not(x, y, w, h / 2, bg), 20u) << "the time";
        EXPECT_GT(count_not(x, y + h / 2, w, h - h / 2, bg), 20u) << "the date";
        EXPECT_EQ(0u, count_not(x, y + h, w, bar_h() - y - h, bg)) << "nothing below the field";
    }
    void expect_buttons_painted_inside(const std::string& what);
    // A shown button's centre row, just inside its left edge: its face.
    u32 face_of(u64 i) { return px(button(i).x + 2, button(i).y + button(i).h / 2); }
};

TEST_F(BarPicture, DemoBar) {
    start(1920, 1080);
    demo_bar();
    paint_bar();
    write_png("bar-default.png");
    ASSERT_EQ(1920u, bar_w());
    EXPECT_EQ(slot(taskbar::SLOT_BORDER), px(900, 0)) << "the edge line along the top";
    EXPECT_EQ(slot(taskbar::SLOT_BAR), px(1000, 2));
    // The focused button's face and its accent pill; the others draw no face.
    EXPECT_EQ(slot(taskbar::SLOT_HOVER), face_of(1));
    EXPECT_EQ(slot(taskbar::SLOT_BAR), face_of(2));
    const taskbar::TaskButton& ed = button(1);
    EXPECT_GT(count_in(ed.x, ed.y + ed.h - 3, ed.w, 3, slot(taskbar::SLOT_ACCENT)), 20u);
    // The label is drawn (ink inside the button beyond its face).
    EXPECT_GT(count_not(ed.x, ed.y, ed.w, ed.h, slot(taskbar::SLOT_HOVER)), 100u);
    // The clock's two lines, right-aligned in their field.
    const taskbar::TrayField& clock = *taskbar::tray_field(taskbar::FIELD_CLOCK);
    ASSERT_EQ(2u, clock.line_count);
    EXPECT_GT(count_not(u64(clock.x), u64(clock.y), u64(clock.w), u64(clock.h), slot(taskbar::SLOT_BAR)),
              50u);
    expect_clock_inside(clock);
}

TEST_F(BarPicture, LabelsNever) {
    start(1920, 1080);
    demo_bar();
    taskbar::config().labels = taskbar::LABELS_NEVER;
    paint_bar();
    write_png("bar-labels-never.png");
    // The start button shows the logo: some of its pixels are the logo's colours.
    const taskbar::Box st = taskbar::start_rect();
    EXPECT_GT(count_not(st.x, st.y, st.w, st.h, slot(taskbar::SLOT_BAR)), 100u);
    EXPECT_EQ(st.w, taskbar::button_size() + 8);
    // Buttons without labels: an active pill 45 % of the button.
    const taskbar::TaskButton& ed = button(1);
    EXPECT_EQ(0, ed.fitted[0]);
    EXPECT_NEAR(double(ed.w * 45 / 100),
                double(count_in(ed.x, ed.y + ed.h - 2, ed.w, 1, slot(taskbar::SLOT_ACCENT))), 2.0)
        << "the pill's middle row";
    // The viewer has no symbol: its button shows the app's initial above
    // the pill, not an empty face.
    const taskbar::TaskButton& viewer = button(4);
    ASSERT_NE(0u, viewer.w);
    EXPECT_GT(count_not(viewer.x, viewer.y, viewer.w, viewer.h - 4, slot(taskbar::SLOT_BAR)), 20u);
}

// With labels never, a button whose title (it has no app name) starts with
// a character that shows no ink shows the first one that does, and one
// whose names show none the generic symbol; a pin of an app without a
// symbol shows its initial too, running or not: no button is empty.
TEST_F(BarPicture, LabelsNeverLeavesNoButtonEmpty) {
    start(1920, 1080);
    pins({"alpha", "gamma"});
    const char* titles[] = {"\u200BZero", "\uFEFFBom", "\u200FRtl",
                            "\u00ADSoft", "\u2066Iso", "\u200B \u00AD"};
    for (const char* t : titles)
        add_button("", t, false);
    add_button("alpha", "Alpha at work", false); // runs on its pin
    usual_tray();
    taskbar::config().labels = taskbar::LABELS_NEVER;
    paint_bar();
    write_png("bar-labels-never-initials.png");
    const u32 bar = slot(taskbar::SLOT_BAR);
    for (u64 i = 0; i < std::size(titles); ++i) {
        const taskbar::TaskButton& b = button(i);
        ASSERT_NE(0u, b.w) << i;
        EXPECT_GT(count_not(b.x, b.y, b.w, b.h - 4, bar), 20u) << "button " << i << " shows nothing";
    }
    for (u64 p = 0; p < 2; ++p) {
        const taskbar::Pin& pn = *taskbar::pin(p);
        ASSERT_NE(0u, pn.w) << p;
        EXPECT_GT(count_not(pn.x, pn.y, pn.w, pn.h - 4, bar), 20u) << "pin " << pn.name << " shows nothing";
    }
}

TEST_F(BarPicture, VerticalLeft) {
    start(1920, 1080);
    demo_bar();
    taskbar::config().edge = taskbar::EDGE_LEFT;
    paint_bar();
    write_png("bar-vertical-left.png");
    ASSERT_EQ(taskbar::WIDTH_DEFAULT, bar_w());
    ASSERT_EQ(1080u, bar_h());
    EXPECT_EQ(slot(taskbar::SLOT_BORDER), px(bar_w() - 1, 700)) << "the edge line down the right column";
    EXPECT_EQ(slot(taskbar::SLOT_HOVER), face_of(1));
    // The clock sits at the bottom.
    const taskbar::TrayField& clock = *taskbar::tray_field(taskbar::FIELD_CLOCK);
    EXPECT_GT(u64(clock.y), 1000u);
    EXPECT_GT(count_not(u64(clock.x), u64(clock.y), u64(clock.w), u64(clock.h), slot(taskbar::SLOT_BAR)),
              30u);
}

TEST_F(BarPicture, TopDark) {
    root_.put("/etc/theme.conf", "mode=dark\nscheme=slate\nshape=rounded\ntransparency=off\n");
    start(1920, 1080);
    ASSERT_TRUE(theme::dark_active());
    demo_bar();
    taskbar::config().edge = taskbar::EDGE_TOP;
    paint_bar();
    write_png("bar-top-dark.png");
    const u32 bg = slot(taskbar::SLOT_BAR);
    EXPECT_LT((bg >> 16 & 0xFF) + (bg >> 8 & 0xFF) + (bg & 0xFF), 3u * 96) << "a dark bar";
    EXPECT_EQ(slot(taskbar::SLOT_BORDER), px(900, bar_h() - 1)) << "the edge line along the bottom";
    EXPECT_EQ(bg, px(900, 0));
    // At the top edge the pill runs along the button's first rows.
    const taskbar::TaskButton& ed = button(1);
    EXPECT_GT(count_in(ed.x, ed.y, ed.w, 3, slot(taskbar::SLOT_ACCENT)), 20u);
    EXPECT_EQ(0u, count_in(ed.x, ed.y + ed.h - 3, ed.w, 3, slot(taskbar::SLOT_ACCENT)));
}

TEST_F(BarPicture, ScaleTwo) {
    start(3840, 2160, 2);
    demo_bar();
    taskbar::config().height = 48 * 2;
    paint_bar();
    write_png("bar-scale2.png");
    ASSERT_EQ(96u, bar_h());
    EXPECT_GT(taskbar::band_rows(), 0u);
    EXPECT_EQ(taskbar::copied_pixels(), 3840u * 96u) << "every band stored";
    EXPECT_EQ(slot(taskbar::SLOT_HOVER), face_of(1));
    const taskbar::TaskButton& ed = button(1);
    EXPECT_GT(ed.h, 70u);
    // The widest slot grows with the scale: the labels keep their words.
    EXPECT_EQ(132u * 2, ed.w);
    EXPECT_EQ(0u, std::string("notes.txt - Editor").find(ed.fitted));
    EXPECT_GE(std::strlen(ed.fitted), 9u) << ed.fitted;
    EXPECT_GE(std::strlen(button(2).fitted), 7u) << button(2).fitted;
}

TEST_F(BarPicture, HighContrast) {
    root_.put("/etc/schemas/contrast", "name=Contrast\nmode=dark\ncontrast=high\n");
    root_.put("/etc/theme.conf", "mode=dark\nscheme=contrast\nshape=rounded\ntransparency=off\n");
    start(1920, 1080);
    ASSERT_TRUE(theme::contrast_flag());
    demo_bar();
    paint_bar();
    write_png("bar-high-contrast.png");
    // The texts stand out: their colour is far from the bar's background.
    const u32 bg = slot(taskbar::SLOT_BAR), ink = slot(taskbar::SLOT_TEXT);
    EXPECT_GE(theme::contrast_ratio(bg, ink), 700u) << "7:1 at least";
    const taskbar::TaskButton& b = button(2);
    EXPECT_GT(count_in(b.x, b.y, b.w, b.h, ink), 10u) << "the label in the text colour";
}

TEST_F(BarPicture, Screen1366) {
    start(1366, 768);
    demo_bar();
    add_button("music", "Playlist", false);
    add_button("mail", "Inbox (3)", false);
    paint_bar();
    write_png("bar-1366.png");
    ASSERT_EQ(1366u, bar_w());
    // Every shown button lies inside the bar and before the tray.
    for (u64 i = 0; i < taskbar::task_count(); ++i) {
        const taskbar::TaskButton& b = button(i);
        if (b.w == 0) continue;
        EXPECT_LE(b.x + b.w, taskbar::tray_start()) << i;
    }
    EXPECT_EQ(slot(taskbar::SLOT_HOVER), face_of(1));
    expect_clock_inside(*taskbar::tray_field(taskbar::FIELD_CLOCK));
}

// Painted, every shown task button keeps its label or initial inside its
// own rectangle: the gaps between the buttons and up to the tray stay the
// bar's ground, and the focused window's button is marked.
void BarPicture::expect_buttons_painted_inside(const std::string& what) {
    SCOPED_TRACE(what);
    const bool vert = taskbar::vertical();
    const u32 bg = slot(taskbar::SLOT_BAR);
    const u64 tray = u64(buttonrows::tray_start());
    u64 from = 0;
    bool any = false;
    for (u64 i = 0; i < taskbar::task_count(); ++i) {
        const taskbar::TaskButton& b = button(i);
        if (b.w == 0) continue;
        // The gap before this button, across the button's own band.
        if (any) {
            const u64 at = vert ? b.y : b.x;
            if (vert)
                EXPECT_EQ(0u, count_not(b.x, from, b.w, at - from, bg)) << "ink above button " << i;
            else
                EXPECT_EQ(0u, count_not(from, b.y, at - from, b.h, bg)) << "ink left of button " << i;
        }
        any = true;
        from = vert ? b.y + b.h : b.x + b.w;
        if (b.focused) {
            EXPECT_GT(count_in(b.x, b.y, b.w, b.h, slot(taskbar::SLOT_HOVER)), 0u) << "focus " << i;
        }
        EXPECT_GT(count_not(b.x, b.y, b.w, b.h, bg), 0u) << "button " << i << " shows nothing";
    }
    if (!any) return;
    const taskbar::TaskButton& last = button(taskbar::task_count() - 1);
    if (vert)
        EXPECT_EQ(0u, count_not(last.x, from, last.w, tray - from, bg)) << "ink below the last button";
    else
        EXPECT_EQ(0u, count_not(from, last.y, tray - from, last.h, bg)) << "ink right of the last button";
}

TEST_F(BarPicture, EveryButtonsInkStaysInsideIt) {
    for (const buttonrows::Row& c : buttonrows::ROWS) {
        start(c.w, c.h, c.scale);
        buttonrows::load(c);
        taskbar::config().edge = c.edge;
        taskbar::set_shown(true);
        paint_bar();
        expect_buttons_painted_inside(buttonrows::name(c));
        fresh();
    }
}

// Ink darker than this in every channel is a glyph's or a symbol's.
constexpr u32 DARK = 0x90;

// Side bars full of windows, for people to look at: a left bar at 1366x768
// scale 2 with ten windows, a right one at 1600x900 scale 2 with fifteen,
// and the left one again with thirteen (buttons lower than their initials'
// line), every window's button in the column.
TEST_F(BarPicture, FullSideBars) {
    struct Picture {
        int w, h;
        u64 edge, windows;
        const char* file;
    };
    for (const Picture& p :
         {Picture{1366, 768, taskbar::EDGE_LEFT, 10, "bar-left-1366x768-scale2.png"},
          Picture{1600, 900, taskbar::EDGE_RIGHT, 15, "bar-right-1600x900-scale2.png"},
          Picture{1366, 768, taskbar::EDGE_LEFT, 13, "bar-left-1366x768-scale2-short.png"}}) {
        SCOPED_TRACE(p.file);
        start(p.w, p.h, 2);
        taskbar::g.tasks.count = 0;
        const char* apps[] = {"files", "editor", "browser", "terminal", "viewer", "music", "mail", "maps"};
        const char* titles[] = {"Documents",   "notes.txt - Editor", "Welcome page", "Terminal",
                                "holiday.png", "Playlist",           "Inbox (3)",    "Route"};
        for (u64 i = 0; i < p.windows; ++i)
            add_button(apps[i % 8], titles[i % 8], i + 1 == p.windows);
        usual_tray();
        taskbar::config().edge = p.edge;
        taskbar::set_shown(true);
        paint_bar();
        write_png(p.file);
        for (u64 i = 0; i < p.windows; ++i)
            EXPECT_NE(0u, button(i).w) << i;
        expect_buttons_painted_inside(p.file);
        // The row over each running pill holds no dark ink across the
        // button's middle: no initial or symbol runs into the pill, however
        // short the button (the light chip behind an initial may).
        const u64 foot = taskbar::running_foot();
        ASSERT_NE(0u, foot);
        for (u64 i = 0; i < p.windows; ++i) {
            const taskbar::TaskButton& b = button(i);
            if (b.fitted[0] != '\0') continue; // a label's descenders may pass over an idle pill
            const u64 row = b.y + b.h - foot;
            u64 dark = 0;
            for (u64 x = b.x + b.w / 4; x < b.x + 3 * b.w / 4; ++x) {
                const u32 c = px(x, row);
                dark += std::max({c >> 16, (c >> 8) & 0xFF, c & 0xFF}) < DARK;
            }
            EXPECT_EQ(0u, dark) << "button " << i;
        }
        fresh();
    }
}

// Eighteen apps on a left bar at 1920x1080, read from the window list, the
// newest focused: sixteen buttons, the focused app's among them in place of
// the sixteenth, and the task view under the start button for the two left
// without one.
TEST_F(BarPicture, LeftBarPastTheButtonCap) {
    start(1920, 1080, 1);
    host::wserver::reset();
    const char* apps[] = {"files", "editor", "browser", "terminal", "viewer", "music",
                          "mail",  "maps",   "calc",    "photos",   "notes",  "chat",
                          "paint", "clock",  "books",   "video",    "games",  "weather"};
    constexpr u64 APPS = sizeof apps / sizeof apps[0];
    for (u64 i = 0; i < APPS; ++i) {
        host::wserver::Other o;
        o.app = apps[i];
        o.title = std::string(apps[i]) + " - window";
        o.w = o.h = 1;
        o.focus = i + 1 == APPS;
        host::wserver::open_other(o);
    }
    taskbar::windows_update();
    ASSERT_EQ(taskbar::MAX_BUTTONS, taskbar::task_count());
    ASSERT_EQ(2u, taskbar::windows_without_button());
    usual_tray();
    taskbar::config().edge = taskbar::EDGE_LEFT;
    taskbar::set_shown(true);
    paint_bar();
    write_png("bar-left-1920x1080-18-apps.png");

    const taskbar::Box tv = taskbar::taskview_rect();
    ASSERT_NE(0u, tv.w) << "the task view stands on the bar";
    const taskbar::Box st = taskbar::start_rect();
    EXPECT_EQ(st.y + st.h + taskbar::gap(), tv.y);
    EXPECT_GT(count_not(tv.x, tv.y, tv.w, tv.h, slot(taskbar::SLOT_BAR)), 0u) << "the task view is drawn";
    const taskbar::TaskButton& last = button(taskbar::MAX_BUTTONS - 1);
    EXPECT_STREQ("weather", last.app);
    EXPECT_NE(0u, last.w);
    for (u64 i = 0; i < taskbar::task_count(); ++i)
        EXPECT_NE(0u, button(i).w) << i;
    expect_buttons_painted_inside("18 apps");
}

// Over the generated grid of bars, on a translucent bar, the first four
// apps with their symbols and every title reaching below the line: each
// legibility plate lies behind a label drawn on its button (none where the
// label has no room and would stand past the content, over the symbol),
// and no label's ink, descenders included, reaches the running pill's rows
// or the clear row above them on a side bar, unless the button is lower
// than the label and the pill. A label's ink is what changes when the text
// colour changes. Each failure is counted by its class.
TEST_F(BarPicture, PlatesStayBehindLabelsAndLabelsClearThePill) {
    constexpr u64 PER_EDGE = 3;
    // The pill's rows and the clear row above it.
    constexpr u64 FOOT_ROWS = 4, PLATE_REACH = 10;
    constexpr u32 INK_TEST = 0xFF00FF;
    const char* const SYMBOLED[] = {"files", "editor", "browser", "terminal"};
    const std::vector<buttonrows::Grid> cases = buttonrows::grid(PER_EDGE, 20261217);
    std::map<std::string, int> fails;
    std::map<std::string, std::string> first;
    const auto fail = [&](const char* kind, const std::string& what) {
        if (fails[kind]++ == 0) first[kind] = what;
    };
    u64 labels = 0, plates = 0, footed = 0;
    for (const buttonrows::Grid& c : cases) {
        start(c.w, c.h, c.scale);
        theme::apply_style_key("transparency", 12, "strong", 6);
        theme::apply_style_key("taskbar_alpha", 13, "74", 2);
        buttonrows::load(c);
        for (u64 i = 0; i < taskbar::task_count(); ++i) {
            taskbar::TaskButton& b = taskbar::g.tasks.button[i];
            for (std::size_t k = 0; k < std::size(SYMBOLED); ++k)
                if (std::string(b.app) == "app" + std::to_string(k)) std::strcpy(b.app, SYMBOLED[k]);
            std::snprintf(b.title, sizeof b.title, "Typing query page %llu",
                          static_cast<unsigned long long>(i));
        }
        taskbar::config().edge = c.edge;
        taskbar::set_shown(true);
        paint_bar();
        const std::vector<u32> before(taskbar::pixels(), taskbar::pixels() + bar_w() * bar_h());
        theme::detail::State& th = theme::detail::g;
        const u64 text = th.bank[th.read_bank][taskbar::SLOT_TEXT];
        th.bank[th.read_bank][taskbar::SLOT_TEXT] = INK_TEST;
        paint_bar();
        th.bank[th.read_bank][taskbar::SLOT_TEXT] = text;
        const u32 plate = taskbar::contrast_colour(slot(taskbar::SLOT_BAR));
        // A plate reaches past its label's ink by its margin, the glyphs'
        // bearings and, after a cut at a blank, the blank's width.
        const u64 reach = PLATE_REACH * u64(c.scale), foot = taskbar::vertical() ? FOOT_ROWS : 0;
        for (u64 i = 0; i < taskbar::task_count(); ++i) {
            const taskbar::TaskButton& b = button(i);
            if (b.w == 0) continue;
            const std::string what = buttonrows::name(c) + ", button " + std::to_string(i);
            labels += b.fitted[0] != '\0';
            std::vector<bool> ink_col(b.w, false), plate_col(b.w, false);
            u64 ink_in_foot = 0, ink_top = b.y + b.h;
            for (u64 y = b.y; y < b.y + b.h; ++y)
                for (u64 x = b.x; x < b.x + b.w; ++x) {
                    const u32 was = before[y * bar_w() + x] & 0xFFFFFF;
                    const bool ink = was != px(x, y);
                    ink_col[x - b.x] = ink_col[x - b.x] || ink;
                    plate_col[x - b.x] = plate_col[x - b.x] || was == plate;
                    ink_in_foot += ink && y + foot >= b.y + b.h;
                    if (ink && y < ink_top) ink_top = y;
                }
            bool plated = false, lone = false;
            for (u64 x = 0; x < b.w; ++x) {
                if (!plate_col[x]) continue;
                plated = true;
                bool near = false;
                for (u64 k = x > reach ? x - reach : 0; k <= x + reach && k < b.w; ++k)
                    near = near || ink_col[k];
                lone = lone || !near;
            }
            plates += plated;
            if (lone) fail("[plate] a plate where no label is drawn", what);
            if (foot == 0) continue;
            ++footed;
            // Unless the button is lower than the label and the pill: its
            // ink already at the button's top.
            if (ink_in_foot != 0 && ink_top > b.y) fail("[pill] a label's ink in the pill's rows", what);
        }
        fresh();
    }
    for (const auto& [kind, n] : fails)
        ADD_FAILURE() << n << " buttons: " << kind << ", first " << first[kind];
    // The grid reaches what it is for: labels, plates, side bars' buttons.
    EXPECT_GT(labels, 200u);
    EXPECT_GT(plates, 200u);
    EXPECT_GT(footed, 200u);
}

// Arabic: a catalogue of our own and Arabic window titles. Every label is
// shaped (joined forms, not the isolated letters) and runs right to left
// inside its box.
TEST_F(BarPicture, Arabic) {
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/taskbar/fixtures/ar.messages", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::filesystem::create_directories(root_.dir() + "/usr/share/locale/ar");
    root_.put("/usr/share/locale/ar/messages", std::string(std::istreambuf_iterator<char>(in), {}));
    root_.put("/etc/locale.conf", "lang=ar\n");
    start(1920, 1080);
    ASSERT_STREQ("ar", i18n::current_lang());
    const char* start_text = taskbar::tr_or("taskbar.start", "Start");
    ASSERT_STRNE("Start", start_text);
    pins({"files"});
    add_button("editor", "\xd9\x85\xd9\x84\xd8\xa7\xd8\xad\xd8\xb8\xd8\xa7\xd8\xaa", true); // ملاحظات
    add_button("browser", "\xd8\xa7\xd9\x84\xd8\xb5\xd9\x81\xd8\xad\xd8\xa9", false);       // الصفحة
    add_button("viewer",
               "\xd8\xb5\xd9\x88\xd8\xb1 \xd8\xa7\xd9\x84\xd9\x85\xd9\x87\xd8\xb1\xd8\xac\xd8\xa7\xd9\x86",
               false); // صور المهرجان
    usual_tray();
    paint_bar();
    write_png("bar-arabic.png");

    // Shaped: the bar measures each label as the toolkit's shaper lays it
    // out, narrower than its letters side by side in their isolated forms.
    for (u64 i = 0; i < 3; ++i) {
        const taskbar::TaskButton& b = button(i);
        ASSERT_NE(0, b.fitted[0]) << i;
        const u64 shaped = taskbar::text_width(b.fitted);
        u64 isolated = 0;
        for (std::size_t p = 0, n = std::strlen(b.fitted); p < n;) {
            std::uint64_t len = 1;
            utf8::decode(reinterpret_cast<const std::uint8_t*>(b.fitted), n, p, &len);
            char one[8] = {};
            std::memcpy(one, b.fitted + p, len);
            isolated += taskbar::text_width(one);
            p += len;
        }
        EXPECT_LT(shaped, isolated) << "label " << i << " is joined";
    }
    // Right to left: in "صور المهرجان" the first word stands right of the
    // blank, so the blank lies one second word's width from the left end
    // (and not one first word's width, as left to right would put it).
    const char* first = "\xd8\xb5\xd9\x88\xd8\xb1";                                          // صور
    const char* second = "\xd8\xa7\xd9\x84\xd9\x85\xd9\x87\xd8\xb1\xd8\xac\xd8\xa7\xd9\x86"; // المهرجان
    const char* phrase = button(2).fitted;
    ASSERT_EQ(std::string(first) + " " + second, phrase);
    const u64 w1 = taskbar::text_width(first), w2 = taskbar::text_width(second);
    ASSERT_GT(w1 > w2 ? w1 - w2 : w2 - w1, 4u) << "words of clearly different widths";
    strip_canvas(0xFFFFFF);
    const u64 x = 10, base = 40;
    const u64 end = wlib::draw_text_sized(x, base, phrase, std::strlen(phrase), 0x000000, theme::TEXT_BODY);
    ASSERT_GT(end, x + w1 + w2);
    // The widest run of blank columns inside the phrase is the space.
    u64 run = 0, best = 0, best_mid = 0;
    for (u64 xx = x + 2; xx + 2 < end; ++xx) {
        bool blank = true;
        for (u64 yy = base - 20; yy < base + 8 && blank; ++yy)
            blank = strip_px(xx, yy) == 0xFFFFFF;
        run = blank ? run + 1 : 0;
        if (run > best) {
            best = run;
            best_mid = xx - run / 2;
        }
    }
    ASSERT_GT(best, 1u);
    const u64 rtl_gap = x + w2, ltr_gap = x + w1;
    EXPECT_LT(best_mid > rtl_gap ? best_mid - rtl_gap : rtl_gap - best_mid,
              best_mid > ltr_gap ? best_mid - ltr_gap : ltr_gap - best_mid)
        << "the second word is drawn on the left";
    // Every label fits its button.
    for (u64 i = 0; i < 3; ++i)
        EXPECT_LE(taskbar::text_width(button(i).fitted) + 8, button(i).w) << i;
    // The start box holds its translated label beside the symbol.
    EXPECT_LT(taskbar::text_width(start_text) + taskbar::button_size(), taskbar::start_rect().w);
}

} // namespace
