// The bar's painting checked by its pixels: bands of the strip's rows,
// buttons by state in both styles, the logo's size, the running pill,
// group dots, the badge, legibility plates and a hidden bar.
#include <gtest/gtest.h>

#include <string>

#include "host/screen.h"
#include "paint_fixture.h"
#include "wlib/icon.h"

namespace {

using namespace painttest;
using taskbar::Image;

// Checks drawing by reading colours back in two ways. The small drawing helpers paint straight
// into the strip, which a test first fills with a known colour and then reads with strip_px;
// paint_bar instead lays out the whole bar, paints it into the bar's buffer and leaves it to px.
// Positions and sizes come from the button records, which each drawing step updates and later
// steps build on, so a button is drawn before its pill and the pill before its dots. Settings and
// theme keys are changed after start(), which loads the defaults.
class Paint : public Bar {};

// Traced output of a piece of work.
template <typename F> std::string traced(F work) {
    // Tracing is on only while the work runs, so the returned text holds that work's lines alone.
    // GoogleTest allows one capture of stdout at a time, so the work must not capture by itself.
    taskbar::g.trace.on = true;
    testing::internal::CaptureStdout();
    work();
    std::string out = testing::internal::GetCapturedStdout();
    taskbar::g.trace.on = false;
    return out;
}

TEST_F(Paint, BandsOfTheStripsRowsAtMost80) {
    struct Case {
        int screen_w, screen_h;
        // A bar of 81 rows in bands of 80 leaves a single row for a second band at row 80. On the
        // wide screen the strip holds only 32 rows, so 100 rows start bands at 0, 32, 64 and 96,
        // the last with 4 rows.
        u64 band, last_origin;
    } cases[] = {{400, 81, 80, 80}, {8192, 100, 32, 96}};
    for (const Case& c : cases) {
        // Strip and buffer are sized once for a screen, so the second case needs both anew.
        // fresh() finds the buffer to unmap through taskbar::g.main and therefore runs before the
        // taskbar's own reset.
        fresh();
        taskbar::reset();
        start(c.screen_w, c.screen_h);
        taskbar::config().edge = taskbar::EDGE_LEFT;
        paint_bar();
        EXPECT_EQ(c.band, taskbar::band_rows()) << c.screen_w;
        EXPECT_EQ(i64(c.last_origin), screen::strip_origin_row()) << "the last band starts there";
        EXPECT_EQ(taskbar::WIDTH_DEFAULT * u64(c.screen_h), taskbar::copied_pixels());
        EXPECT_EQ(taskbar::copied_pixels(), taskbar::expected_pixels());
        EXPECT_EQ(0u, taskbar::empty_bands());
        // The edge line of a left bar runs down its right column in every band.
        for (u64 y : {u64(0), c.band - 1, c.band, u64(c.screen_h) - 1})
            EXPECT_EQ(slot(taskbar::SLOT_BORDER), px(taskbar::WIDTH_DEFAULT - 1, y)) << y;
    }
}

TEST_F(Paint, ButtonBackgroundByStateInBothStyles) {
    start(800, 600);
    const u64 X = 100, Y = 10, W = 120, H = 40;
    const u32 bar = slot(taskbar::SLOT_BAR);
    auto mix = [](int a, int b, u64 p) {
        return u32(theme::colour_mix(theme::colour(a), theme::colour(b), p));
    };
    // The ink is the label's colour and under is the colour the label is told it stands on, which
    // equals the fill in each case. Hidden takes ink slot 2 in both styles, even when focused or
    // under the pointer.
    struct Case {
        const char* style;
        bool focused, hidden, over, down;
        u32 fill, ink, under;
    } cases[] = {
        {"rounded", true, false, true, true, mix(5, 6, 65), slot(1), mix(5, 6, 65)},
        {"rounded", true, true, false, false, slot(5), slot(2), slot(5)},
        {"rounded", false, false, true, true, slot(6), slot(1), slot(6)},
        {"rounded", false, false, true, false, mix(3, 5, 55), slot(1), mix(3, 5, 55)},
        {"rounded", false, true, false, false, bar, slot(2), bar},
        {"bevelled", true, false, true, true, slot(8), slot(9), slot(8)},
        {"bevelled", false, true, true, false, slot(13), slot(2), slot(13)},
        {"bevelled", false, false, true, true, slot(4), slot(1), slot(4)},
    };
    for (const Case& c : cases) {
        const bool bevelled = c.style[0] == 'b';
        // The two keys choose the style together: with the divider at 60, radius 0 gives bevelled
        // and radius 8 rounded. The numbers 13, 7, 1 and 2 are the byte lengths of the keys and
        // values and must change with them.
        theme::apply_shape_key("radius_window", 13, bevelled ? "0" : "8", 1);
        theme::apply_shape_key("divider", 7, "60", 2);
        ASSERT_EQ(!bevelled, taskbar::rounded_style());
        host::screen::set_pointer(c.over ? int(X + 5) : 700, int(Y + 5));
        // Each case is a turn of its own, after one that polled the button up.
        host::screen::set_pointer_buttons(0);
        (void)screen::pointer_buttons();
        host::screen::program_waits();
        host::screen::set_pointer_buttons(c.down ? 1 : 0);
        strip_canvas(bar);
        // The label and both images are empty, so nothing covers the fill at the centre, x 160 and
        // y 30.
        taskbar::draw_button(X, Y, W, H, "", c.focused, c.hidden, Image{}, Image{});
        const std::string what = std::string(c.style) + (c.focused ? " focused" : "") +
                                 (c.hidden ? " hidden" : "") + (c.over ? " over" : "") +
                                 (c.down ? " down" : "");
        EXPECT_EQ(c.fill, strip_px(X + W / 2, Y + H / 2)) << what;
        EXPECT_EQ(c.ink, taskbar::button_records().label_ink) << what;
        EXPECT_EQ(c.under, taskbar::button_records().label_under) << what;
        if (bevelled) {
            // The bevel: light above, dark below; exchanged when sunken.
            const u32 light = slot(taskbar::SLOT_HOVER), dark = slot(taskbar::SLOT_BORDER);
            // Focus alone sinks the button here: the last case is pressed but not focused and
            // still has its light row on top.
            EXPECT_EQ(c.focused ? dark : light, strip_px(X + W / 2, Y)) << what;
            EXPECT_EQ(c.focused ? light : dark, strip_px(X + W / 2, Y + H - 1)) << what;
        }
    }
    // A radius of 0 with a style switch below 50 still draws rounded.
    theme::apply_shape_key("radius_window", 13, "0", 1);
    theme::apply_shape_key("divider", 7, "40", 2);
    EXPECT_TRUE(taskbar::rounded_style());
}

TEST_F(Paint, LogoSizeAndScaleForTheBox) {
    start(800, 600);
    struct Case {
        u64 box, size, k;
    } cases[] = {{100, 48, 2}, {52, 48, 1}, {36, 32, 1}, {28, 24, 1}, {20, 16, 1}, {72, 64, 1}};
    for (const Case& c : cases) {
        u64 size = 0, k = 0;
        // The choice gets the box less a margin of 2 px on each side and takes the largest drawn
        // size that fits. A box of 100 leaves 96, which is 48 at twice its size; a box of 72
        // leaves 68, so 64 at single size.
        taskbar::logo_choice(c.box - 4, &size, &k);
        EXPECT_EQ(c.size, size) << c.box;
        EXPECT_EQ(c.k, k) << c.box;
    }
    // Drawn centred: 100 x 100 gives 96 px from (x + 2, y + 2).
    strip_canvas(0);
    const std::string out = traced([] { EXPECT_TRUE(taskbar::draw_mark(10, 0, 100, 100, true)); });
    EXPECT_NE(std::string::npos, out.find("taskbar: marke n=96 x=12 y=2 ink=")) << out;
    EXPECT_GT(taskbar::button_records().logo_ink, 0u);
    // A box below 8 px draws no logo.
    EXPECT_FALSE(taskbar::draw_mark(0, 0, 7, 30, false));
}

TEST_F(Paint, PillUnderTheLabelDotsBesideIt) {
    start(800, 600);
    host::screen::set_pointer(700, 500);
    const u64 X = 100, Y = 0, W = 132, H = 40;
    strip_canvas(slot(taskbar::SLOT_BAR));
    taskbar::draw_button(X, Y, W, H, "Files", true, false, Image{}, Image{});
    // A copy, because the records change with the next drawing call. The reference r below is
    // meant to follow those changes.
    const taskbar::ButtonRecords label = taskbar::button_records();
    ASSERT_GT(label.label_w, 0u);
    taskbar::draw_running(X, Y, W, H, true);
    const taskbar::ButtonRecords& r = taskbar::button_records();
    EXPECT_EQ(label.label_x, r.pill_x) << "the accent pill lies under the label";
    EXPECT_EQ(label.label_w, r.pill_w);
    EXPECT_EQ(Y + H - 3, r.pill_y);
    EXPECT_EQ(slot(taskbar::SLOT_ACCENT), strip_px(r.pill_x + r.pill_w / 2, r.pill_y + 1));

    // Without a label: 45 % of the button, centred; group dots beside it.
    strip_canvas(slot(taskbar::SLOT_BAR));
    taskbar::draw_button(X, Y, W, H, "", true, false, Image{}, Image{});
    taskbar::draw_running(X, Y, W, H, true);
    // Whole-number division: 132 * 45 / 100 is 59, and half of the remaining 73 is 36, so the pill
    // starts at x 136.
    EXPECT_EQ(W * 45 / 100, r.pill_w);
    EXPECT_EQ(X + (W - r.pill_w) / 2, r.pill_x);
    const u32 muted = slot(taskbar::SLOT_MUTED), face = r.label_under;
    const u64 row = r.pill_y + 1;
    // With the pill at 136 and 59 wide, the left dot is read at x 131 and the right one at x 200.
    // Two windows come before three because the strip is not cleared between them: a right dot
    // already drawn would spoil the check for none.
    taskbar::draw_group_dots(2);
    EXPECT_EQ(muted, strip_px(r.pill_x - 7 + 2, row)) << "one dot left of the pill";
    EXPECT_EQ(face, strip_px(r.pill_x + r.pill_w + 3 + 2, row)) << "none right of it for two windows";
    taskbar::draw_group_dots(3);
    EXPECT_EQ(muted, strip_px(r.pill_x + r.pill_w + 3 + 2, row)) << "three windows: one on each side";

    // An idle pill is 10 long in the muted colour; at the top edge it is on the first row.
    taskbar::config().edge = taskbar::EDGE_TOP;
    taskbar::draw_running(X, Y, W, H, false);
    EXPECT_EQ(10u, r.pill_w);
    EXPECT_EQ(Y, r.pill_y);

    // The bevelled style draws neither pill nor dots.
    theme::apply_shape_key("radius_window", 13, "0", 1);
    theme::apply_shape_key("divider", 7, "60", 2);
    // The call before left a width of 10 in the records, so a 0 shows that this one overwrote it.
    taskbar::draw_running(X, Y, W, H, true);
    EXPECT_EQ(0u, r.pill_w);
}

TEST_F(Paint, BadgeShowsTheCountOrNinePlus) {
    start(800, 600);
    strip_canvas(slot(taskbar::SLOT_BAR));
    std::string out = traced([] { taskbar::draw_badge(100, 0, 40, 12, true); });
    EXPECT_NE(std::string::npos, out.find("taskbar: badge txt=9+ n=12 x=")) << out;
    out = traced([] { taskbar::draw_badge(100, 0, 40, 3, true); });
    EXPECT_NE(std::string::npos, out.find("taskbar: badge txt=3 n=3 x=")) << out;
    // The box ends 1 px inside the button's right edge, in the accent colour.
    const u64 bh = taskbar::button_size() / 2 + 2;
    // The button ends at x 140: column 138 still has the badge's colour and column 139 the bar's.
    // The row is the middle of the badge, whose height follows the button size.
    EXPECT_EQ(slot(taskbar::SLOT_ACCENT), strip_px(100 + 40 - 2, 1 + bh / 2));
    EXPECT_EQ(slot(taskbar::SLOT_BAR), strip_px(100 + 40 - 1, 1 + bh / 2));
}

TEST_F(Paint, PinnedAppBadgeOnlyWithTheSetting) {
    start(1920, 1080);
    pins({"files"});
    add_button("files", "Documents", false, 12);
    usual_tray();
    taskbar::config().badges = 2;
    std::string out = traced([&] { paint_bar(true); });
    EXPECT_NE(std::string::npos, out.find("taskbar: badge txt=9+ n=12")) << out;
    EXPECT_NE(std::string::npos, out.find("taskbar: pin files x=")) << out;
    EXPECT_EQ(std::string::npos, out.find("taskbar: btn i=0")) << "the button is merged into its pin";
    taskbar::config().badges = 0;
    // Only the setting has changed, so the bar is painted again on the layout and buffer that
    // paint_bar left.
    out = traced([&] { taskbar::paint(true); });
    EXPECT_EQ(std::string::npos, out.find("badge")) << out;
}

TEST_F(Paint, ContrastColourByLuma) {
    // In these cases each channel moves by 0x20 on its own, low ones up and high ones down.
    // 0xF01010 shows it: red falls to 0xD0 while green and blue rise to 0x30.
    struct Case {
        u32 bg, contrast;
    } cases[] = {{0x202020, 0x404040}, {0xF0F0F0, 0xD0D0D0}, {0xF01010, 0xD03030}, {0x101010, 0x303030}};
    for (const Case& c : cases)
        EXPECT_EQ(c.contrast, taskbar::contrast_colour(c.bg)) << std::hex << c.bg;
}

TEST_F(Paint, PlatesOnATranslucentBar) {
    start(800, 600);
    host::screen::set_pointer(700, 500);
    const u32 bar = slot(taskbar::SLOT_BAR);
    struct Case {
        const char* transparency;
        const char* alpha;
        u64 tray_plates, label_plates;
    } cases[] = {{"off", "74", 0, 0}, {"strong", "80", 0, 1}, {"strong", "74", 1, 1}};
    for (const Case& c : cases) {
        theme::apply_style_key("transparency", 12, c.transparency, std::strlen(c.transparency));
        theme::apply_style_key("taskbar_alpha", 13, c.alpha, 2);
        // The counter adds up over drawing calls, so it is zeroed before each count. Further down
        // it is deliberately kept between the two buttons: an unchanged number means the focused
        // one added no plate.
        taskbar::g.paint.plates = 0;
        strip_canvas(bar);
        // The flag marks what is drawn next as tray text, which has its own limit: at alpha 80 a
        // label gets a plate and tray text does not, at 74 both do. It is cleared before the
        // button is drawn.
        taskbar::set_tray_text(true);
        taskbar::draw_text(300, 30, "14:05", 5, slot(1), theme::TEXT_BODY, bar);
        taskbar::set_tray_text(false);
        EXPECT_EQ(c.tray_plates, taskbar::plate_count()) << c.transparency << " " << c.alpha;
        if (c.tray_plates) {
            EXPECT_EQ(taskbar::contrast_colour(bar), strip_px(298, 30 - 2)) << "the plate's margin";
        }
        // A button drawing no background gets one for its label; a focused one does not.
        taskbar::g.paint.plates = 0;
        taskbar::draw_button(100, 0, 132, 40, "Files", false, false, Image{}, Image{});
        EXPECT_EQ(c.label_plates, taskbar::plate_count()) << c.transparency << " " << c.alpha;
        taskbar::draw_button(100, 0, 132, 40, "Files", true, false, Image{}, Image{});
        EXPECT_EQ(c.label_plates, taskbar::plate_count()) << "the focused face is no bar background";
    }
    // A text at x 2 gets a plate from 0, 6 px wider than the text.
    taskbar::g.paint.plates = 0;
    strip_canvas(0x000000);
    // With half of the 6 px on its left the plate would start at -1, so it begins at 0 and keeps
    // its full width. Columns 3 and tw + 3 lie inside it; column tw + 7 is still the black just
    // filled in.
    taskbar::draw_plate(2, 30, "ab", 2, theme::TEXT_BODY, bar);
    const u64 tw = wlib::text_width_sized("ab", 2, theme::TEXT_BODY);
    EXPECT_EQ(taskbar::contrast_colour(bar), strip_px(0 + 3, 30 - 3));
    EXPECT_EQ(taskbar::contrast_colour(bar), strip_px(tw + 6 - 3, 30 - 3));
    EXPECT_EQ(0x000000u, strip_px(tw + 6 + 1, 30 - 3));
}

TEST_F(Paint, HiddenBarShowsBackgroundAndEdgeOnly) {
    start(1920, 1080);
    usual_tray();
    add_button("files", "Documents", true);
    // Set before paint_bar, whose geometry update then gives the bar its 2 rows. The tray and the
    // focused button are there so that anything still drawn for them would show in row 1.
    taskbar::set_shown(false);
    paint_bar();
    ASSERT_EQ(2u, bar_h());
    EXPECT_EQ(slot(taskbar::SLOT_BORDER), px(500, 0));
    EXPECT_EQ(0u, count_not(0, 1, bar_w(), 1, slot(taskbar::SLOT_BAR)));
}

} // namespace
