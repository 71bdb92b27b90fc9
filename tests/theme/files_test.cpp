// The theme file line format, value parsers and the keys of every file type.
#include <cstring>
#include <string>

#include "fixture.h"

namespace {

using namespace theme;
using themetest::Root;

// Feeds small pieces of theme text to the parser and checks two things: the number of lines it
// reports as applied, and what the getters then return. Text goes in from memory through apply, or
// as a file in the test's own root through read_conf when the read buffer matters. The settings
// live in one state shared by the whole theme module, which the fixture resets before a test but
// not between table rows. Several expected values therefore come from an earlier row, so
// reordering or removing rows can change the results below them.
std::uint64_t apply(const std::string& text, int type) {
    return apply_conf_text(text.data(), text.size(), type);
}

TEST(ValueParsers, Table) {
    // Each string goes through all three parsers, and NONE means refused. A time gives minutes of
    // the day: "7:5" is 7 * 60 + 5 = 425. An empty hour counts as 0, but an empty minute is
    // refused. The last row's hour is 2^64 + 7, which would pass as 7:00 if the hour were allowed
    // to wrap.
    struct {
        const char* s;
        std::uint64_t hex, dec, hhmm;
    } rows[] = {
        {"2563eb", 0x2563EB, NONE, NONE},
        {"2563EB", 0x2563EB, NONE, NONE},
        {"000000", 0, 0, NONE},
        {"#2563eb", NONE, NONE, NONE},
        {"2563e", NONE, NONE, NONE},
        {"2563ebb", NONE, NONE, NONE},
        {"25 3eb", NONE, NONE, NONE},
        {"", NONE, NONE, NONE},
        {"42", NONE, 42, NONE},
        {"4294967295", NONE, NONE, NONE}, // equals none
        {"4294967296", NONE, 4294967296u, NONE},
        {"18446744073709551617", NONE, 1, NONE}, // wraps at 64 bits
        {"-1", NONE, NONE, NONE},
        {"+1", NONE, NONE, NONE},
        {"7:5", NONE, NONE, 425},
        {"07:05", NONE, NONE, 425},
        {":30", NONE, NONE, 30},
        {"23:59", NONE, NONE, 1439},
        {"24:00", NONE, NONE, NONE},
        {"12:60", NONE, NONE, NONE},
        {"12", NONE, 12, NONE},
        {"1:2:3", NONE, NONE, NONE},
        {"12:", NONE, NONE, NONE},
        {"1 :30", NONE, NONE, NONE},
        {"18446744073709551623:00", NONE, NONE, NONE}, // no wrap into range
    };
    for (auto& r : rows) {
        std::size_t n = std::strlen(r.s);
        EXPECT_EQ(r.hex, parse_hex_rgb(r.s, n)) << r.s;
        EXPECT_EQ(r.dec, parse_decimal(r.s, n)) << r.s;
        EXPECT_EQ(r.hhmm, parse_hhmm(r.s, n)) << r.s;
    }
    EXPECT_EQ(10u, hex_digit('a'));
    EXPECT_EQ(15u, hex_digit('F'));
    // 16, one past the largest digit value, is the answer for a character that is no hex digit.
    EXPECT_EQ(16u, hex_digit('g'));
    EXPECT_EQ(11, shade_index(950));
    // 42 is not a shade number and gives 13, outside the indexes 0 to 11 that neutral0 and
    // neutral950 use below.
    EXPECT_EQ(13, shade_index(42));
    char name[NAME_CAP];
    // Longer than the name buffer on purpose: the copy must stop at 31 characters and leave room
    // for the terminator.
    std::string forty(40, 'x');
    copy_name(name, forty.data(), forty.size(), sizeof name);
    EXPECT_EQ(std::string(31, 'x'), name);
}

class ThemeFiles : public Root {
  protected:
    void SetUp() override {
        // The base goes first because it resets the theme state and creates the root; a load done
        // before it would be wiped.
        Root::SetUp();
        load_default();
    }
};

TEST_F(ThemeFiles, LineFormat) {
    // The count is of lines, not of distinct keys, so setting mode twice gives 2 and the later
    // line wins. A mode value that is not recognised, such as " dark" or an empty one, still
    // counts and selects MODE_AUTO.
    struct {
        const char* text;
        std::uint64_t applied, mode;
    } rows[] = {
        {"mode=dark\n", 1, MODE_DARK},
        {"mode=dark   \n", 1, MODE_DARK}, // trailing blanks go
        {"mode= dark\n", 1, MODE_AUTO},   // leading blanks stay
        {"mode =dark\n", 0, MODE_LIGHT},  // the blank joins the key
        {"mode=light # the day\n", 1, MODE_LIGHT},
        {"mode=#dark\n", 1, MODE_AUTO}, // '#' starts a comment in the value
        {"# mode=dark\n", 0, MODE_LIGHT},
        {"\n\n\nmode=dark", 1, MODE_DARK}, // the last line needs no newline
        {"mode=dark\r\nscheme=x\r\n", 2, MODE_DARK},
        {"modedark\n", 0, MODE_LIGHT},
        {"=dark\n", 0, MODE_LIGHT},
        {"mode=dark\nmode=light\n", 2, MODE_LIGHT},
        {"colour=1\nmode=dark\n", 1, MODE_DARK},
    };
    for (auto& r : rows) {
        // Starting from light makes a row that applies nothing visible: the mode must still be
        // light afterwards.
        set_scheme(MODE_LIGHT);
        EXPECT_EQ(r.applied, apply(r.text, FILE_STYLE)) << r.text;
        EXPECT_EQ(r.mode, mode()) << r.text;
    }
    // Left over from the "\r\n" row, as no later row sets a scheme; the carriage return must not
    // end up in the name.
    EXPECT_STREQ("x", scheme_file());
    EXPECT_EQ(0u, apply("mode=dark\n", 9)); // unknown file type
}

TEST_F(ThemeFiles, StyleKeys) {
    // An applied line is not always a stored value: "tilt=abc" and "lift=121" count, yet store
    // nothing new. Keys are case-sensitive, so "Shadow" is unknown. The checks after the loop read
    // what all the rows together left behind.
    struct {
        const char* line;
        bool applied;
    } rows[] = {
        {"shadow=on", true},      {"scheme=ocean", true},     {"dark_scheme=night", true},
        {"shape=round", true},    {"lift=120", true},         {"lift=121", true},
        {"tilt=abc", true},       {"blur=16", true},          {"transparency=loud", true},
        {"accent=", true},        {"accent=#123456", true},   {"accent=12345", false},
        {"accent=000000", true},  {"light_start=6:30", true}, {"dark_start=24:00", false},
        {"radius=x", false},      {"radius=99", true},        {"taskbar_alpha=150", true},
        {"window_alpha=", false}, {"aa_old=3", true},         {"aa_old=yes", false},
        {"unknown=1", false},     {"Shadow=on", false},
    };
    for (auto& r : rows)
        EXPECT_EQ(r.applied ? 1u : 0u, apply(r.line, FILE_STYLE)) << r.line;
    EXPECT_TRUE(shadow_on());
    EXPECT_STREQ("ocean", scheme_file());
    EXPECT_STREQ("night", dark_scheme_file());
    EXPECT_STREQ("round", shape_name());
    EXPECT_EQ(121u, style_stored(S_LIFT)); // 120 + 1; 121 was ignored
    EXPECT_EQ(0u, style_stored(S_TILT));
    EXPECT_EQ(17u, style_stored(S_BLUR));
    EXPECT_EQ(TRANSP_SUBTLE, transparency());
    // Black has its own marker because a plain 0 from accent_override means that no override is
    // set.
    EXPECT_EQ(ACCENT_BLACK, accent_override());
    EXPECT_EQ(390u, light_start());
    // 19:00, the value from before the rows, since "24:00" was refused.
    EXPECT_EQ(1140u, dark_start());
    // One radius key sets the window and input radii alike, with 99 limited to 24.
    EXPECT_EQ(24u, metric_stored(M_RADIUS_WINDOW));
    EXPECT_EQ(24u, metric_stored(M_RADIUS_INPUT));
    EXPECT_EQ(100u, metric_stored(M_TASKBAR_ALPHA));
    EXPECT_EQ(1u, aa_old());
    apply("shadow=off\naccent=12ab3f\n", FILE_STYLE);
    EXPECT_FALSE(shadow_on());
    EXPECT_EQ(0x12AB3Fu, accent_override());
    apply("accent=#000000\n", FILE_STYLE); // a comment: no override
    EXPECT_EQ(0u, accent_override());
}

TEST_F(ThemeFiles, NamesThatWouldLeaveTheirFolderAreNotSet) {
    // A refused name still counts as an applied line, and it empties the setting instead of
    // keeping the previous "ocean". A dot is refused at the start but accepted inside, as in
    // "a.b". The 40-digit name is cut to 31 characters.
    struct {
        const char* line;
        const char* name;
    } rows[] = {{"scheme=ocean", "ocean"},
                {"scheme=../../etc/passwd", ""},
                {"scheme=a/b", ""},
                {"scheme=.hidden", ""},
                {"scheme=", ""},
                {"scheme=a.b", "a.b"},
                {"scheme=0123456789012345678901234567890123456789", "0123456789012345678901234567890"}};
    for (auto& r : rows) {
        EXPECT_EQ(1u, apply(r.line, FILE_STYLE)) << r.line;
        EXPECT_STREQ(r.name, scheme_file()) << r.line;
    }
    apply("shape=/etc/x\ndark_scheme=..\n", FILE_STYLE);
    EXPECT_STREQ("", shape_name());
    EXPECT_STREQ("", dark_scheme_file());
}

TEST_F(ThemeFiles, SchemeKeys) {
    // Unlike in the style file, "accent=#0a84ff" is refused here: the '#' leaves an empty value,
    // and a scheme needs a real colour. The accent set one row earlier must survive that.
    struct {
        const char* line;
        bool applied;
    } rows[] = {
        {"name=Ocean", true},        {"shadow=1", true},        {"mode=light", true},
        {"contrast=high", true},     {"accent=0a84ff", true},   {"accent=#0a84ff", false},
        {"danger=ff0000", true},     {"warning=xyz", false},    {"success=00aa00", true},
        {"neutral950=010203", true}, {"neutral=010203", false}, {"neutral42=010203", false},
        {"neutralx=010203", false},  {"neutral500=zz", false},  {"neutral0=fefefe", true},
        {"other=1", false},
    };
    for (auto& r : rows)
        EXPECT_EQ(r.applied ? 1u : 0u, apply(r.line, FILE_SCHEME)) << r.line;
    EXPECT_TRUE(shadow_on());
    EXPECT_TRUE(contrast_flag());
    EXPECT_EQ(0x0A84FFu, scheme_accent());
    // Index 11 is neutral950 and index 0 is neutral0; the refused neutral lines must not have
    // touched them.
    EXPECT_EQ(0x010203u, neutral_shade(11));
    EXPECT_EQ(0xFEFEFEu, neutral_shade(0));
}

TEST_F(ThemeFiles, ShapeKeys) {
    // Numbers outside a metric's range are pulled to its limit and still count: font 4 becomes 10
    // and 99 becomes 32. Text that is no number is refused, so "row=thirty" leaves the 30 from the
    // row before. taskbar_alpha is a style key, not a shape key, and stays at 100.
    struct {
        const char* line;
        bool applied;
        int metric;
        std::uint64_t value;
    } rows[] = {
        {"font=4", true, M_FONT, 10},
        {"font=99", true, M_FONT, 32},
        {"caption=7", true, M_CAPTION, 1},
        {"row=30", true, M_ROW, 30},
        {"row=thirty", false, M_ROW, 30},
        {"frame=2", true, M_FRAME, 2},
        {"title_bar=100", true, M_TITLE_BAR, 64},
        {"taskbar_alpha=50", false, M_TASKBAR_ALPHA, 100},
        {"radius_button=6", true, M_RADIUS_BUTTON, 6},
        {"blur_noise=3", true, M_BLUR_NOISE, 3},
    };
    for (auto& r : rows) {
        EXPECT_EQ(r.applied ? 1u : 0u, apply(r.line, FILE_SHAPE)) << r.line;
        EXPECT_EQ(r.value, metric_stored(r.metric)) << r.line;
    }
    // The blank inside the title stays, while the one before the comment is dropped.
    EXPECT_EQ(1u, apply("name=Soft corners # comment\n", FILE_SHAPE));
    EXPECT_STREQ("Soft corners", shape_title());
}

TEST_F(ThemeFiles, OverrideAndClockKeys) {
    // Three of the six lines count. In the last two, the '#' leaves bg without a value and menu-bg
    // has five digits instead of six.
    EXPECT_EQ(3u, apply("bg=101010\nwindow-text=202020\naccent=303030\nsurface=404040\nbg=#505050\n"
                        "menu-bg=12345\n",
                        FILE_OVERRIDES));
    // 1440 minutes, a full day, is the largest offset accepted. The second row sets it, and every
    // later row, applied or refused, must still read it.
    struct {
        const char* line;
        bool applied;
        std::uint64_t offset;
    } rows[] = {{"offset=60", true, 60},    {"offset=1440", true, 1440},   {"offset=1441", false, 1440},
                {"offset=-30", true, 1440}, {"offset=-2000", false, 1440}, {"offset=", false, 1440},
                {"rule=eu", true, 1440},    {"rule=mars", false, 1440},    {"zone=anything", true, 1440},
                {"zone=", true, 1440},      {"tz=1", false, 1440}};
    for (auto& r : rows) {
        EXPECT_EQ(r.applied ? 1u : 0u, apply(r.line, FILE_CLOCK)) << r.line;
        EXPECT_EQ(r.offset, clock_offset()) << r.line;
    }
}

TEST_F(ThemeFiles, LongLinesAreReadInBufferPieces) {
    // A comment far longer than the read buffer, whose tail looks like a
    // setting: the tail must not apply, the next real line must.
    std::string comment = "#" + std::string(5000, 'c') + " mode=dark";
    put("/etc/style-test", comment + "\nscheme=after\n" + std::string(4200, 'z') + "\nshape=last");
    set_scheme(MODE_LIGHT);
    // The two applied lines are scheme and shape; the long run of 'z' has no '=' and adds nothing,
    // and the last line ends without a newline.
    EXPECT_EQ(2u, read_conf("/etc/style-test", FILE_STYLE));
    EXPECT_EQ(MODE_LIGHT, mode());
    EXPECT_STREQ("after", scheme_file());
    EXPECT_STREQ("last", shape_name());
    // An overlong value: the first piece applies, cut to the name size.
    put("/etc/style-test", "scheme=" + std::string(6000, 'n') + "\n");
    // One line counts once, however many reads it takes: the pieces after the first must neither
    // count nor change the name.
    EXPECT_EQ(1u, read_conf("/etc/style-test", FILE_STYLE));
    EXPECT_EQ(std::string(31, 'n'), scheme_file());
    EXPECT_EQ(0u, read_conf("/etc/missing", FILE_STYLE));
}

TEST_F(ThemeFiles, LinesThatMeetTheBufferEdge) {
    // The buffer holds EDGE bytes a read; lines ending just before, at and
    // just after it, a setting cut in two by it, and a setting that an
    // overlong comment carries across it.
    constexpr std::size_t EDGE = CONF_CAP - 1;
    // Builds a comment of exactly n bytes, '#' included, so that the rows can place the next byte
    // precisely.
    auto comment = [](std::size_t n) { return "#" + std::string(n - 1, 'c'); };
    // With EDGE - 5 comment bytes and a newline, four bytes are left in the first read: it ends
    // after "mode" and the next starts at "=dark". In the last two rows "mode=dark" still belongs
    // to the comment, so only the scheme line counts.
    struct {
        const char* what;
        std::string text;
        std::uint64_t applied;
        std::uint64_t mode;
    } rows[] = {
        {"newline is the buffer's last byte", comment(EDGE - 1) + "\nmode=dark\n", 1, MODE_DARK},
        {"newline is the next read's first byte", comment(EDGE) + "\nmode=dark\n", 1, MODE_DARK},
        {"newline is the next read's second byte", comment(EDGE + 1) + "\nmode=dark\n", 1, MODE_DARK},
        {"a setting cut by the edge", comment(EDGE - 5) + "\nmode=dark\n", 1, MODE_DARK},
        {"a comment's tail past the edge", comment(EDGE) + "mode=dark\nscheme=after\n", 1, MODE_LIGHT},
        {"a comment's tail one past the edge", comment(EDGE + 1) + "mode=dark\nscheme=after\n", 1,
         MODE_LIGHT},
    };
    for (auto& r : rows) {
        put("/etc/style-test", r.text);
        set_scheme(MODE_LIGHT);
        // Failures print the row's label, because the text itself is about a whole buffer long.
        EXPECT_EQ(r.applied, read_conf("/etc/style-test", FILE_STYLE)) << r.what;
        EXPECT_EQ(r.mode, mode()) << r.what;
    }
}

} // namespace
