// Line ends, line counts, wrapped drawing and the ellipsis.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text_fixture.h"

namespace {

using namespace texttest;
using Wrap = Fonts;

// A line covers the bytes before end, and the following line starts at next. The bytes between
// them are the blanks or line feed that the break swallows; with end equal to next nothing is
// dropped.
struct Line {
    std::uint64_t end, next;
    bool operator==(const Line& o) const { return end == o.end && next == o.next; }
};
// Lets a failed comparison print both offsets instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << "{" << l.end << ", " << l.next << "}";
}

TEST_F(Wrap, WhereTheFirstLineEnds) {
    Canvas c(8, 8, face());
    painter::Painter* p = &c.p;
    const text::TextStyle st = text::style_init(16);
    auto w = [&](const char* s) { return text::width(p, &st, s, std::strlen(s)); };
    auto line = [&](const std::string& s, double width) {
        Line l{0, 0};
        l.end = text::line_end(p, &st, s.data(), s.size(), &l.next, width);
        return l;
    };
    // The expected cut inside a long word is the hit test at the same width: the characters that
    // fit whole before 40 px.
    const std::uint64_t notif_cut = text::index_at(p, &st, "Notifications", 13, 40);
    // More than one character must fit, or this case would only repeat the one-character minimum
    // tested below it.
    ASSERT_GT(notif_cut, 1u);
    // In "hello world" the space at byte 5 is dropped, giving {5, 6}. In "one two\r\n three" the
    // text ends at 7 and the break takes bytes 7 and 8, so the next line starts at 9 and keeps its
    // leading space.
    struct Case {
        const char* what;
        std::string s;
        double width;
        Line want;
    } cases[] = {
        {"at the space", "hello world", w("hello wo"), {5, 6}},
        {"a word longer than the line", "Notifications", 40, {notif_cut, notif_cut}},
        {"one character at least", "\xCE\xA9mega", 1, {2, 2}},
        {"spaces never overflow", "a  b", w("a ") + 1, {1, 3}},
        {"all fits", "a b c", 1000, {5, 5}},
        {"a line feed ends the line", "A\nB", 1000, {1, 2}},
        {"a second line feed starts the next line", "A\n\nB", 1000, {1, 2}},
        {"which then holds it", "\nB", 1000, {2, 2}},
        {"leading spaces make no break", "   wide", w("   wi"), {5, 5}},
        {"trailing blanks are trimmed", "one two\r\n three", 1000, {7, 9}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.want, line(k.s, k.width)) << k.what;

    // Break opportunities are looked for in the first 8192 bytes only.
    const std::string fits(9000, 'i');
    // The search limit does not shorten a line: a text of more than 8192 bytes that fits is
    // returned whole.
    EXPECT_EQ((Line{9000, 9000}), line(fits, 1e9));
    const std::string late = std::string(8300, 'i') + " " + std::string(10, 'i');
    // The room reaches past the space at byte 8300. Were that space taken as a break, the result
    // would be {8300, 8301}; instead the line is cut between characters and nothing is skipped.
    const Line l = line(late, text::width(p, &st, late.data(), 8305));
    EXPECT_GT(l.end, 8301u);
    EXPECT_EQ(l.end, l.next);
    const std::string early = std::string(8000, 'i') + " " + std::string(300, 'i');
    // The space at byte 8000 lies inside the searched part, so the line goes back to it although
    // about 8100 bytes would fit.
    EXPECT_EQ((Line{8000, 8001}), line(early, text::width(p, &st, early.data(), 8100)));
}

TEST_F(Wrap, CountingLines) {
    Canvas c(8, 8, face());
    painter::Painter* p = &c.p;
    const text::TextStyle st = text::style_init(12);
    auto count = [&](const char* s, double width, std::uint64_t max = 100) {
        return text::count_lines(p, &st, s, std::strlen(s), max, width);
    };
    const char* para = "Quick settings show the network, the volume and the battery at a glance";
    EXPECT_EQ(1u, count(para, 1e6));
    const std::uint64_t n = count(para, 120);
    // More than three lines are needed here for the limit of 3 below to have an effect.
    EXPECT_GT(n, 3u);
    EXPECT_EQ(3u, count(para, 120, 3));
    EXPECT_EQ(0u, count(para, 120, 0));
    EXPECT_EQ(0u, count(para, 0));
    EXPECT_EQ(0u, count("     ", 100));
    EXPECT_EQ(0u, count("", 100));
    // The first line feed ends line one. The second belongs to the start of line two, which also
    // holds B, so the count is 2 and not 3.
    EXPECT_EQ(2u, count("A\n\nB", 100));
    EXPECT_EQ(2u, count("A\nB", 100));
    // Without a face a non-blank text is one line.
    painter::set_font(p, nullptr);
    EXPECT_EQ(1u, count(para, 120));
}

TEST_F(Wrap, DrawingWrappedTextEllipsizesTheLastAllowedLine) {
    const text::TextStyle st = text::style_init(14);
    const char* five = "one two three four five six seven eight nine ten";
    const std::uint64_t n = std::strlen(five);
    Canvas a(200, 120, face());
    const double step = text::line_height(&a.p, &st);
    const double width = text::width(&a.p, &st, "three four", 10) + 1;
    // The text must need more lines than the two allowed below, or no ellipsis would appear.
    ASSERT_GT(text::count_lines(&a.p, &st, five, n, 100, width), 3u);
    EXPECT_EQ(2u, text::draw_wrapped(&a.p, &st, 0xFFFFFFFFu, five, n, 0, 10, 20, width, step, 2));

    // The same by hand: line 1, then the rest cut with "..." at the next baseline.
    Canvas b(200, 120, face());
    std::uint64_t next = 0;
    const std::uint64_t e = text::line_end(&b.p, &st, five, n, &next, width);
    text::draw(&b.p, &st, 0xFFFFFFFFu, five, e, 0, 10, 20, width);
    // The last allowed line is given all the remaining text, not just its own wrapped part. That
    // is what makes it too long and brings in the dots.
    text::draw_ellipsized(&b.p, &st, 0xFFFFFFFFu, five + next, n - next, 0, 10, 20 + step, width);
    EXPECT_EQ(b.bytes(), a.bytes());
    // At 14 px the step is 13 + 3 = 16, so the second baseline is at 36 and a third would be at
    // 52. Ink ending above 42 rules out a third line.
    EXPECT_LT(ink_of(a).y1, int(20 + step + 6));

    // All lines when they fit the count; blank text draws nothing.
    Canvas d(200, 120, face());
    EXPECT_EQ(text::count_lines(&d.p, &st, five, n, 100, width),
              text::draw_wrapped(&d.p, &st, 0xFFFFFFFFu, five, n, 0, 10, 20, width, step, 9));
    // Three steps below the first baseline is the fourth line's baseline, so the ink must reach at
    // least that line.
    EXPECT_GT(ink_of(d).y1, int(20 + 3 * step));
    Canvas z(200, 120, face());
    EXPECT_EQ(0u, text::draw_wrapped(&z.p, &st, 0xFFFFFFFFu, "    ", 4, 0, 10, 20, width, step, 9));
    EXPECT_EQ(0u, text::draw_wrapped(&z.p, &st, 0xFFFFFFFFu, five, n, 0, 10, 20, 0, step, 9));
    // Covers both calls above: blank text and a width of 0 each draw nothing.
    EXPECT_EQ(0u, ink_of(z).sum);
    painter::set_font(&z.p, nullptr);
    // Without a face no line is drawn, although count_lines still reports one for the same text.
    EXPECT_EQ(0u, text::draw_wrapped(&z.p, &st, 0xFFFFFFFFu, five, n, 0, 10, 20, width, step, 9));
}

TEST_F(Wrap, TheEllipsis) {
    const text::TextStyle st = text::style_init(14);
    const char* s = "Bluetooth devices nearby";
    const std::uint64_t n = std::strlen(s);
    Canvas a(240, 40, face());
    const double full = text::width(&a.p, &st, s, n), dots = text::ellipsis_width(&a.p, &st);

    // Fits: drawn as it is.
    Canvas plain(240, 40, face());
    // Given exactly its full width, the text is not cut, and the returned pen position matches a
    // plain draw.
    EXPECT_DOUBLE_EQ(plain.draw(st, s, 10, 28),
                     text::draw_ellipsized(&a.p, &st, 0xFFFFFFFFu, s, n, 0, 10, 28, full));
    EXPECT_EQ(plain.bytes(), a.bytes());

    // Cut: the characters that fit before the dots, then the dots.
    Canvas cut(240, 40, face()), by_hand(240, 40, face());
    const double room = full / 2;
    bool needed = false;
    const std::uint64_t k = text::fit(&cut.p, &st, s, n, &needed, room);
    ASSERT_TRUE(needed);
    const double end = text::draw_ellipsized(&cut.p, &st, 0xFFFFFFFFu, s, n, 0, 10, 28, room);
    // The draw returns the pen after the kept characters, and the dots start from there.
    const double pen = by_hand.draw(st, std::string(s, k).c_str(), 10, 28);
    EXPECT_DOUBLE_EQ(by_hand.draw(st, "...", pen, 28), end);
    EXPECT_EQ(by_hand.bytes(), cut.bytes());
    // The extra pixel allows for rounding of the pen.
    EXPECT_LE(end, 10 + room + 1);

    // Right-aligned: the dots end at x + max width (up to whole pixels).
    Canvas right(240, 40, face());
    const double r_end =
        text::draw_ellipsized(&right.p, &st, 0xFFFFFFFFu, s, n, text::ALIGN_RIGHT, 10, 28, room);
    EXPECT_NEAR(10 + room, r_end, 1.0);

    // Narrower than the dots, or no character fits before them: nothing.
    Canvas none(240, 40, face());
    // Returning the starting x of 10 tells the caller that nothing was drawn.
    EXPECT_EQ(10.0, text::draw_ellipsized(&none.p, &st, 0xFFFFFFFFu, s, n, 0, 10, 28, dots - 0.5));
    const double b_only = text::advance(&none.p, &st, 'B', 'l');
    // There is room for the dots and half of the B, so no character fits. The dots are not drawn
    // on their own.
    EXPECT_EQ(10.0, text::draw_ellipsized(&none.p, &st, 0xFFFFFFFFu, s, n, 0, 10, 28, dots + b_only / 2));
    EXPECT_EQ(0u, ink_of(none).sum);
    // No limit: the whole text.
    Canvas all(240, 40, face());
    // Here a maximum width of 0 means no limit, whereas draw_wrapped draws nothing for a width of
    // 0.
    text::draw_ellipsized(&all.p, &st, 0xFFFFFFFFu, s, n, 0, 10, 28, 0);
    EXPECT_EQ(plain.bytes(), all.bytes());
}

TEST(TextTrim, BlankBytes) {
    EXPECT_EQ(3u, text::trim_end("abc \n\r\t", 6)); // the first 6 bytes only
    // Vertical tab and form feed are trimmed too, and a text of blanks alone trims to 0.
    EXPECT_EQ(0u, text::trim_end(" \x0b\x0c", 3));
    EXPECT_EQ(2u, text::trim_end("ab\t", 2));
    EXPECT_TRUE(text::is_blank("   ", 3));
    EXPECT_TRUE(text::is_blank("", 0));
    // A line feed makes a text not blank, although trim_end removes it, so the two functions
    // differ on what they skip.
    EXPECT_FALSE(text::is_blank(" \n", 2));
}

} // namespace
