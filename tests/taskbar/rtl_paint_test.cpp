// Arabic texts in the popups that draw through the toolkit's text call: the
// quick-settings tiles and media card, the tooltip and the toast, at scales
// 1 and 2, with the demo root's fonts. Each painter sizes a box from the
// text's measured width; the ink drawn must fill that box (a text cut short
// or set letter by letter does not) and stay inside it, at the box's right
// where the text reads right to left. The panels, tips and toasts go into
// build/popup-rtl.png for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/joined_form.h"
#include "host/png.h"
#include "host/wserver.h"
#include "paint_fixture.h"
#include "sys/wm.h"
#include "taskbar/popups/qs.h"
#include "taskbar/popups/tooltip.h"
#include "taskbar/taskbar_click.h"
#include "taskbar/taskbar_tasks.h"
#include "wlib/frame.h"
#include "wlib/menu.h"
#include "wlib/window.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"

namespace {

using namespace painttest;

constexpr int GAP = 16;
constexpr u32 BACKDROP = 0x808080;
// Tip and toast sizes of the tips driver (logical units): a tip's gap on
// each side, the toast's insets beside its stripe.
constexpr i64 TIP_GAP = 6, TOAST_INSET = 10;
const char* const TIP_TEXT = "سلام عليكم";
const char* const TOAST_TEXT = "سلام";

std::string fixture(const char* name) {
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/taskbar/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Shot {
    int w = 0, h = 0;
    std::vector<u32> px;
    u32 at(i64 x, i64 y) const { return px[std::size_t(y * w + x)]; }
};

// First and last column of ink (pixels other than bg) in a box.
struct Ink {
    i64 left = -1, right = -1;
};
Ink ink(const Shot& s, i64 x0, i64 y0, i64 x1, i64 y1, u32 bg) {
    Ink k;
    for (i64 x = std::max<i64>(x0, 0); x < std::min<i64>(x1, s.w); ++x)
        for (i64 y = std::max<i64>(y0, 0); y < std::min<i64>(y1, s.h); ++y)
            if (s.at(x, y) != bg) {
                if (k.left < 0) k.left = x;
                k.right = x;
                break;
            }
    return k;
}

class RtlPaint : public Bar {
  protected:
    void TearDown() override {
        qs::reset();
        Bar::TearDown();
    }
    void arabic() {
        std::filesystem::create_directories(root_.dir() + "/usr/share/locale/ar");
        root_.put("/usr/share/locale/ar/messages", fixture("ar.messages") + fixture("qs-ar.messages"));
        root_.put("/etc/locale.conf", "lang=ar\n");
    }
    void boot(int scale) {
        qs::reset();
        fresh();
        start(1920, 1080, scale);
        bridge::load_palette();
        taskbar::set_head_rect({0, 0, 0, 0});
        taskbar::geometry_update();
        taskbar::set_shown(true);
        taskbar::visible_rect();
        const taskbar::Rect r = taskbar::window_rect();
        ASSERT_TRUE(
            zel::open_layer_window(0, 0, u64(r.w), u64(r.h), "bar", wm::LAYER_TOP, {[](void*) {}, nullptr}));
        taskbar::set_window_id(zel::window_handle());
        taskbar::layout();
    }
    static Shot window(u64 slot) {
        zel::select_window(slot);
        const u64 handle = zel::window_handle();
        zel::select_window(0);
        return shown(handle);
    }
    static Shot shown(u64 handle) {
        Shot s;
        const host::wserver::Info info = host::wserver::info(handle);
        s.w = info.w;
        s.h = info.h;
        s.px.resize(std::size_t(s.w * s.h));
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                s.px[std::size_t(y * s.w + x)] = host::wserver::pixel(handle, x, y) & 0xFFFFFF;
        return s;
    }
    static i64 width(const char* text, i64 size) {
        return i64(wlib::text_width(wlib::FONT_UI, u64(size), text, std::strlen(text)));
    }
    // The ink of a text measured w wide, drawn in the box [bx, bx + bw) on
    // the rows [y0, y1): all of it inside, as wide as measured, and at the
    // box's right (the text reads right to left).
    static void expect_fills(const Shot& s, const std::string& what, i64 w, i64 bx, i64 bw, i64 y0, i64 y1,
                             u32 bg, i64 scale) {
        const i64 slack = 2 * scale + 1; // side bearings and rounding
        const Ink k = ink(s, bx - slack, y0, bx + bw + slack, y1, bg);
        ASSERT_GE(k.left, 0) << what << ": no ink";
        EXPECT_GE(k.left, bx - slack) << what;
        EXPECT_LT(k.right, bx + bw + slack) << what;
        EXPECT_GE(k.right - k.left + 1, w - slack) << what << ": drawn narrower than measured " << w;
        EXPECT_GE(k.right, bx + bw - 1 - slack) << what << ": not at the right of its box";
    }
};

TEST_F(RtlPaint, EveryPainterDrawsTheWidthItMeasuredJoinedAndFromTheRight) {
    arabic();
    std::vector<Shot> shots;
    for (int scale = 1; scale <= 2; ++scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        boot(scale);
        const i64 font = screen::ui_font_px(), lh = i64(wlib::line_height(u64(font)));
        ASSERT_TRUE(qs::init());
        qs::set_anchor(0, 0, 0, 1920, 1032);
        qs::toggle();
        ASSERT_TRUE(qs::is_open());
        ASSERT_STRNE("Network", qs::tile_label(qs::TILE_NET));
        qs::select_window();
        const Shot panel = shown(zel::window_handle());
        shots.push_back(panel);

        // Each tile's label lines, centred on the tile and clipped to their
        // width and two pixels.
        for (u64 place = 0; place < qs::TILE_PLACES; ++place) {
            const u64 node = zel::find_node(qs::KEY_TILE0 + u32(place));
            ASSERT_NE(zel::NONE, node);
            const i64 x = zel::node_x(node), y = zel::node_y(node), w = zel::node_w(node);
            qs::wrap_label(qs::tile_text(qs::tile_type_at(place)), qs::tile_label_room());
            const std::string lines[2] = {qs::label_line(0), qs::label_line(1)};
            const i64 top = y + qs::tile_label_top();
            const u32 bg = panel.at(x, top);
            for (u64 i = 0; i < 2 && !lines[i].empty(); ++i) {
                const i64 lw = width(lines[i].c_str(), font);
                expect_fills(panel, "tile " + std::to_string(place) + " [" + lines[i] + "]", lw,
                             x + (w - lw) / 2, lw + 2, top + i64(i) * lh, top + i64(i + 1) * lh, bg, scale);
            }
        }
        // The media card's two lines in the text column beside its icon.
        const u64 media = zel::find_node(qs::KEY_MEDIA);
        ASSERT_NE(zel::NONE, media);
        {
            const i64 x = zel::node_x(media), y = zel::node_y(media), w = zel::node_w(media),
                      h = zel::node_h(media);
            const i64 tx = x + 44 * scale, clip = w - 52 * scale - 1;
            const i64 top = y + (h - 2 * lh - 1) / 2;
            const u32 bg = panel.at(tx, y + 2 * scale);
            const char* texts[2] = {i18n::tr("qs.media"), i18n::tr("qs.nomedia")};
            for (i64 i = 0; i < 2; ++i)
                expect_fills(panel, std::string("media [") + texts[i] + "]", width(texts[i], font), tx, clip,
                             top + i * lh, top + (i + 1) * lh, bg, scale);
        }
        qs::select_bar();
        qs::toggle();

        // The tip and the toast as the tips driver sizes them.
        ASSERT_TRUE(tooltip::init());
        taskbar::tip_show(TIP_TEXT, 400, 1070);
        ASSERT_TRUE(taskbar::tip_shown());
        const Shot tip = window(tooltip::tip_slot());
        shots.push_back(tip);
        const i64 tw = width(TIP_TEXT, font), inset = TIP_GAP * scale;
        expect_fills(tip, "tip", tw, inset, tip.w - 2 * inset, scale, tip.h - scale,
                     tip.at(tip.w / 2, scale + 1), scale);
        taskbar::toast_show(TOAST_TEXT, 2);
        ASSERT_TRUE(taskbar::toast_shown());
        const Shot toast = window(tooltip::toast_slot());
        shots.push_back(toast);
        const i64 room = toast.w - 2 * TOAST_INSET * scale;
        expect_fills(toast, "toast", width(TOAST_TEXT, font), TOAST_INSET * scale, room, scale,
                     toast.h - scale, toast.at(toast.w / 2, scale + 1), scale);
        taskbar::tip_hide();
        taskbar::toast_hide();
    }

    // One picture: each scale's panel, tip and toast side by side.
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
    const std::string path = std::string(TEST_BINARY_DIR) + "/popup-rtl.png";
    EXPECT_TRUE(host::png::write(path.c_str(), pic.data(), w, h, w));
}

// A label of one joined word wider than a tile breaks inside the word: the
// first line is the longest run of whole characters that fits the room as
// it is drawn, and its letters keep the forms they have in the whole word
// (it is as wide as they are there), the last one too.
TEST_F(RtlPaint, ACutThroughAJoinedWordFitsAsDrawnInTheWordsForms) {
    arabic();
    boot(1);
    const char* word = "الشبكةاللاسلكيةالمحلية";
    const i64 font = screen::ui_font_px(), room = qs::tile_label_room();
    qs::wrap_label(word, room);
    const std::string first = qs::label_line(0);
    const std::string joiner = "\u200D";
    const bool joined = first.size() >= joiner.size() && first.ends_with(joiner);
    const std::string letters = joined ? first.substr(0, first.size() - joiner.size()) : first;
    ASSERT_FALSE(letters.empty());
    ASSERT_EQ(0u, std::string(word).find(letters)) << "a prefix of the word";
    EXPECT_LE(width(first.c_str(), font), room);

    painter::Painter* p = bridge::app_painter();
    const text::TextStyle st = text::style_init(double(font));
    const u64 count = shape::shape_text(p, &st, word, std::strlen(word));
    ASSERT_GT(count, 0u);
    u64 k = 0;
    while (k < count && shape::byte_offset(p, k) < letters.size())
        ++k;
    ASSERT_LT(k, count) << "the word is cut";
    EXPECT_NEAR(shape::run_width(p, &st, 0, k), double(width(first.c_str(), font)), 1.0)
        << "the first line's letters as wide as in the whole word";
    // One more letter, in its form in the word, would not fit.
    EXPECT_GT(shape::run_width(p, &st, 0, k + 1), double(room) - 1.0);
}

} // namespace

namespace {

using namespace painttest;

// First and last column of ink in a row band of a window: pixels other
// than the one at (x0, y0).
struct Span {
    i64 left = -1, right = -1;
};
Span ink_span(u64 handle, i64 x0, i64 x1, i64 y0, i64 y1) {
    const u32 bg = host::wserver::pixel(handle, int(x0), int(y0)) & 0xFFFFFF;
    Span k;
    for (i64 x = x0; x < x1; ++x)
        for (i64 y = y0; y < y1; ++y)
            if ((host::wserver::pixel(handle, int(x), int(y)) & 0xFFFFFF) != bg) {
                if (k.left < 0) k.left = x;
                k.right = x;
                break;
            }
    return k;
}

class RtlPlace : public RtlPaint {};

// The window library's menu puts an entry that reads right to left at its
// right, as far in as one that reads left to right stands from the left.
TEST_F(RtlPlace, MenuEntriesStandWhereTheyStart) {
    const char* const items[] = {"Task manager", "מנהל המשימות", "مدير المهام", "Wi-Fi شبكة", "שלום world"};
    const bool rtl[] = {false, true, true, false, true};
    std::string list;
    for (const char* t : items)
        list += std::string(t) + "\n";
    list.pop_back();
    for (int scale = 1; scale <= 2; ++scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        boot(scale);
        const u64 slot = wlib::menu_open(0, 100, 100, list.c_str(), std::size(items));
        ASSERT_LT(slot, wlib::MAXWIN);
        wlib::run_frame();
        const u64 handle = wlib::window_server_id(slot);
        const host::wserver::Info info = host::wserver::info(handle);
        const i64 pitch = i64(wlib::menu_row_pitch()), in = i64(wlib::MENU_TEXT_X), slack = 2 * scale + 1;
        for (u64 i = 0; i < std::size(items); ++i) {
            SCOPED_TRACE(items[i]);
            const i64 top = i64(wlib::MENU_TOP) + i64(i) * pitch;
            const Span k = ink_span(handle, 2, info.w - 2, top + 2, top + pitch - 2);
            ASSERT_GE(k.left, 0) << "no ink";
            if (rtl[i])
                EXPECT_NEAR(double(info.w - in), double(k.right + 1), double(slack)) << "at the right";
            else
                EXPECT_NEAR(double(in), double(k.left), double(slack)) << "at the left";
        }
        wlib::menu_close();
    }
}

// A tooltip's text cut inside a joined word keeps its last letter's form:
// the letters that leave room for a joiner within its bytes, and the joiner.
TEST_F(RtlPlace, ATipCutInsideAJoinedWordEndsInAJoiner) {
    boot(1);
    ASSERT_TRUE(tooltip::init());
    std::string seen60, seen47;
    for (int i = 0; i < 60; ++i) {
        seen60 += "\xd8\xb3"; // seen, which joins both sides
        if (i < 47) seen47 += "\xd8\xb3";
    }
    taskbar::tip_show(seen60.c_str(), 400, 1070);
    ASSERT_TRUE(taskbar::tip_shown());
    EXPECT_EQ(seen47 + "\xe2\x80\x8d", std::string(tooltip::tip_text()));
}

// Every title whose 31 kept bytes end inside a word, at each byte offset of
// it: the task button and its tooltip draw the last kept letter in the form
// it has in the word, a joiner after it, whatever byte the cut falls on.
TEST_F(RtlPlace, ButtonsAndTipsCutInsideAWordKeepTheLastLettersForm) {
    boot(1);
    ASSERT_TRUE(tooltip::init());
    for (const std::string& title : joinedform::titles_cut_inside_words(taskbar::TITLE_KEEP)) {
        SCOPED_TRACE(title);
        host::wserver::Other w;
        w.app = "notes";
        w.title = title;
        const u64 id = host::wserver::open_other(w);
        taskbar::windows_update();
        ASSERT_EQ(1u, taskbar::task_count());
        EXPECT_TRUE(joinedform::last_letter_as_in_word(title, taskbar::task_button(0)->title)) << "button";
        const char* tip = taskbar::tip_text(1);
        ASSERT_NE(nullptr, tip);
        taskbar::tip_show(tip, 400, 1070);
        ASSERT_TRUE(taskbar::tip_shown());
        EXPECT_TRUE(joinedform::last_letter_as_in_word(title, tooltip::tip_text())) << "tooltip";
        taskbar::tip_hide();
        host::wserver::close_other(id);
    }
}

} // namespace
