// Text fitting on Latin, Arabic and CJK texts, measured by the bar's own
// text width: DejaVu Sans of the demo root (Latin, Arabic), and the font
// service's synthetic face where DejaVu has no glyphs (CJK). Every cut
// falls at a character's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "../support/temp_root.h"
#include "host/fontsvc.h"
#include "sys/screen.h"
#include "sys/utf8.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/wlib.h"
#include "zel/text/text.h"

namespace {

using taskbar::u64;

const std::string LATIN = "Hello, world";
const std::string ARABIC = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd9\x83"; // مرحبا بك
const std::string CJK = "\xe4\xb8\xad\xe6\x96\x87\xe6\xa0\x87\xe9\xa2\x98";             // 中文标题

u64 width_of(const std::string& s) {
    return taskbar::text_width(s.c_str());
}

// The character ends of a text, without 0.
std::vector<std::size_t> ends_of(const std::string& s) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= s.size(); ++i)
        if (i == s.size() || !utf8::is_continuation(std::uint8_t(s[i]))) ends.push_back(i);
    return ends;
}

class Fitting : public ::testing::Test {
  protected:
    void TearDown() override {
        host::fontsvc::set_synthetic(false);
        wlib::glyph_reset();
    }
    // Real DejaVu, except for CJK, which DejaVu lacks.
    void font_for(const std::string& text) {
        host::fontsvc::set_synthetic(text == CJK);
        wlib::glyph_reset();
        ASSERT_GT(width_of(text), 0u) << "no glyphs: run scripts/link-fonts";
    }
    // A cut of text to width, checked: a prefix ending at a character that
    // keeps the first character, fits with pad unless it is that first
    // character, and would not fit one character longer.
    void check_cut(const std::string& text, const std::string& fitted, u64 width, u64 pad) {
        // A cut through a joined word ends in a joiner, and only such a cut.
        const std::string joiner = text::JOINER;
        const bool joined = fitted.ends_with(joiner);
        const std::string cut = joined ? fitted.substr(0, fitted.size() - joiner.size()) : fitted;
        EXPECT_EQ(text::joins_at(text.c_str(), text.size(), cut.size()), joined) << fitted;
        const std::vector<std::size_t> ends = ends_of(text);
        ASSERT_EQ(text.substr(0, cut.size()), cut);
        ASSERT_NE(std::find(ends.begin(), ends.end(), cut.size()), ends.end()) << "cut inside a character";
        if (cut.size() > ends[0]) {
            EXPECT_LE(width_of(cut) + pad, width);
        }
        auto next = std::upper_bound(ends.begin(), ends.end(), cut.size());
        if (next != ends.end()) {
            EXPECT_GT(width_of(text.substr(0, *next)) + pad, width);
        }
    }
};

TEST_F(Fitting, FitTextOnEveryWidth) {
    for (const std::string& text : {LATIN, ARABIC, CJK}) {
        SCOPED_TRACE(text);
        font_for(text);
        for (u64 w = 0; w <= width_of(text) + 1; ++w) {
            char buf[taskbar::FIELD_BYTES] = {};
            std::memcpy(buf, text.data(), text.size());
            taskbar::fit_text(buf, sizeof buf, w);
            check_cut(text, buf, w, 0);
        }
        // Not even the first character fits: it stays.
        char buf[taskbar::FIELD_BYTES] = {};
        std::memcpy(buf, text.data(), text.size());
        taskbar::fit_text(buf, sizeof buf, 0);
        const std::size_t first = ends_of(text)[0];
        const bool joined = text::joins_at(text.c_str(), text.size(), first);
        EXPECT_EQ(text.substr(0, first) + (joined ? text::JOINER : ""), buf);
    }
    char empty[1] = {};
    taskbar::fit_text(empty, sizeof empty, 0);
    EXPECT_STREQ("", empty);
}

TEST_F(Fitting, BreakPositions) {
    const struct {
        const char* text;
        std::size_t at;
    } cases[] = {
        {"Akku 45%. Laden", 9}, // after the '.', which stays on line 0
        {"Netz aus.", 5},       // a '.' at the very end does not count
        {"a. b c", 2},          // a '.' wins over a later ' '
        {"a b c", 4},           // the last ' '
        {"word", 0},
        {"word ", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.at, taskbar::break_at(c.text)) << c.text;
}

TEST_F(Fitting, FieldLinesTable) {
    font_for(LATIN);
    const u64 room = width_of("Akku 45%.");
    const struct {
        std::size_t field;
        std::string text;
        u64 room;
        u64 count;
        std::string line0, line1;
    } cases[] = {
        {taskbar::FIELD_NETWORK, "online", 1000, 0, "", ""},
        {taskbar::FIELD_LANGUAGE, "DE-CH", 0, 1, "DEU", ""},
        {taskbar::FIELD_LANGUAGE, "EN", 0, 1, "ENG", ""},
        {taskbar::FIELD_LANGUAGE, "FR", 0, 1, "FR", ""},
        {taskbar::FIELD_LANGUAGE, "NLD", 0, 1, "NL", ""},
        {taskbar::FIELD_LANGUAGE, "\xce\x95\xce\xbb", 0, 1, "\xce\x95", ""}, // Greek: one whole letter
        {taskbar::FIELD_BATTERY, "45%", room, 1, "45%", ""},
        // Line 1 is the rest, its blank included.
        {taskbar::FIELD_BATTERY, "Akku 45%. Laden", room, 2, "Akku 45%.", " Laden"},
        {taskbar::FIELD_BATTERY, "Akku 45%. Laden", 0, 2, "A", " "},
        {taskbar::FIELD_NOTIFY, "Netz aus.", std::max(width_of("Netz "), width_of("aus.")), 2, "Netz ",
         "aus."},
        {taskbar::FIELD_NOTIFY, "Benachrichtigungen", width_of("Bena"), 1, "Bena", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::strcpy(taskbar::field_text(c.field), c.text.c_str());
        std::strcpy(taskbar::field_line(c.field, 1), "stale");
        taskbar::field_lines(c.field, c.room);
        EXPECT_EQ(c.count, taskbar::tray_field(c.field)->line_count);
        EXPECT_EQ(c.line0, taskbar::field_line(c.field, 0));
        EXPECT_EQ(c.line1, taskbar::field_line(c.field, 1));
    }
}

TEST_F(Fitting, TwoLineClockKeepsBothLines) {
    font_for(LATIN);
    std::strcpy(taskbar::field_text(taskbar::FIELD_CLOCK), "12:30");
    taskbar::g.fields.clock_two_lines = true;
    std::strcpy(taskbar::g.fields.clock_line2, "Mi 03.07.");
    taskbar::field_lines(taskbar::FIELD_CLOCK, 0);
    EXPECT_EQ(2u, taskbar::tray_field(taskbar::FIELD_CLOCK)->line_count);
    EXPECT_STREQ("12:30", taskbar::field_line(taskbar::FIELD_CLOCK, 0));
    EXPECT_STREQ("Mi 03.07.", taskbar::field_line(taskbar::FIELD_CLOCK, 1));
}

// ---- Task-button titles ---------------------------------------------------

taskbar::Image g_mark;
taskbar::Image mark_image(u64 mark) {
    return mark == 1 ? g_mark : taskbar::Image{};
}
u64 symbol_width_20(taskbar::Image, u64) {
    return 20;
}

void set_title(const std::string& title, const char* app = "", u64 mark = 0) {
    taskbar::TaskButton& b = *taskbar::task_button(0);
    std::memset(b.title, 0, sizeof b.title);
    std::memcpy(b.title, title.data(), std::min(title.size(), sizeof b.title - 1));
    std::strcpy(b.app, app);
    b.net_mark = mark;
    b.h = 30;
}

TEST_F(Fitting, TitlesOnEveryWidth) {
    for (const std::string& text : {LATIN, ARABIC, CJK}) {
        SCOPED_TRACE(text);
        font_for(text);
        set_title(text);
        for (u64 w = 0; w <= width_of(text) + 12; ++w) {
            taskbar::fit_title(0, w);
            check_cut(text, taskbar::task_button(0)->fitted, w, 10);
        }
        taskbar::fit_title(0, width_of(text) + 10);
        EXPECT_EQ(text, taskbar::task_button(0)->fitted);
    }
}

TEST_F(Fitting, TitleRoomBesideSymbolAndMark) {
    font_for(LATIN);
    testsupport::TempRoot root;
    ASSERT_TRUE(root.make("taskbar_fit", {"/apps/files.apb"}));
    // A 16 x 16 symbol, 16 x scale wide until the button painter says otherwise.
    std::string sym =
        std::string("ZIMG") + std::string("\x10\0\0\0\x10\0\0\0", 8) + std::string(16 * 16 * 4, '\xff');
    root.put("/apps/files.apb/symbol", sym);
    const u64 s = u64(screen::ui_scale());
    static std::vector<std::uint8_t> mark(12 + 4, 0); // any image: only whether it exists counts
    g_mark = {mark.data(), mark.size()};

    set_title(std::string(39, 'x'), "files", 1);
    EXPECT_EQ(16 * s + 3, taskbar::button_content_width(0));
    taskbar::set_mark_image(mark_image);
    EXPECT_EQ(16 * s + 3 + 12 * s + 3, taskbar::button_content_width(0));
    taskbar::set_symbol_width(symbol_width_20);
    const u64 content = 20 + 3 + 12 * s + 3;
    EXPECT_EQ(content, taskbar::button_content_width(0));

    // A 39-byte title is never fitted longer than 31 bytes.
    taskbar::fit_title(0, 10000);
    EXPECT_EQ(std::string(31, 'x'), taskbar::task_button(0)->fitted);
    // The room is what the symbol and the mark leave.
    const u64 five = width_of("xxxxx");
    taskbar::fit_title(0, content + five + 10);
    EXPECT_STREQ("xxxxx", taskbar::task_button(0)->fitted);
    // A button narrower than its symbol keeps the first character.
    taskbar::fit_title(0, 10);
    EXPECT_STREQ("x", taskbar::task_button(0)->fitted);
    set_title("");
    taskbar::fit_title(0, 10000);
    EXPECT_STREQ("", taskbar::task_button(0)->fitted);
}

} // namespace
