// Wrapped and width-limited text: the line end of a text for a width (at
// UAX #14 break opportunities), line counting, drawing line by line with an
// ellipsis on the last allowed line, and a single line cut with "...".
#include "sys/utf8.h"
#include "zel/draw/painter.h"
#include "zel/text/linebreak.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/text_state.h"
#include "zel/text/ttf.h"

namespace text {
namespace {

// Splits text into lines that fit a width, and draws or counts them. line_end finds where one line
// stops and where the next starts; count_lines and draw_wrapped call it repeatedly on the
// remaining text, so both see the same breaks. draw_ellipsized cuts a single line and serves as
// the last line of draw_wrapped. Each of these tries shape_text first, and a count of zero sends
// it down the route that measures code point by code point.
bool loaded(const painter::Painter* p) {
    return ttf::face_is_loaded(painter::font(p));
}

// Tab is not in this set, so trim_end keeps it.
bool is_line_blank(char c) {
    return c == 0x20 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D;
}

} // namespace

// Only the length shrinks; the text is untouched. Text made of blanks alone gives 0.
std::uint64_t trim_end(const char* text, std::uint64_t n) {
    while (n > 0 && is_line_blank(text[n - 1]))
        --n;
    return n;
}

// Only spaces count here, so a lone newline is not blank although trim_end would drop it. Empty
// text is blank.
bool is_blank(const char* text, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i)
        if (text[i] != 0x20) return false;
    return true;
}

const linebreak::LineBreakTable* linebreak_table() {
    if (!g_text.breaks_tried) {
        // Set before the attempt, so a failed build is not repeated; line_end then breaks at
        // spaces only.
        g_text.breaks_tried = true;
        g_text.breaks_table = linebreak::table_create();
    }
    return g_text.breaks_table;
}

// Returns the pen after the last thing drawn, or x unchanged when the unshaped route draws
// nothing.
double draw_ellipsized(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                       std::uint64_t len, std::uint64_t align, double x, double y, double max_width) {
    if (!painter::is_ok(p) || !loaded(p) || len == 0) return x;
    // A width of zero or less means no limit here, unlike in draw_wrapped, where it draws nothing.
    if (max_width <= 0.0) return draw(p, s, colour, text, len, align, x, y, 0.0);
    if (std::uint64_t count = shape::shape_text(p, s, text, len))
        return shape::draw_ellipsized(p, s, colour, 0, count, align, x, y, max_width);
    bool cut_needed = false;
    const std::uint64_t cut = fit(p, s, text, len, &cut_needed, max_width);
    if (!cut_needed) return draw(p, s, colour, text, len, align, x, y, max_width);
    if (cut == 0) return x;
    // The kept text and the dots are aligned as one piece. If they take 80 of 100 pixels, centring
    // starts at x + 10 and right alignment at x + 20.
    const double both = width(p, s, text, cut) + ellipsis_width(p, s);
    double start = x;
    if (align == ALIGN_CENTRE)
        start += (max_width - both) / 2.0;
    else if (align == ALIGN_RIGHT)
        start += max_width - both;
    // Alignment is already in start, so both parts are drawn from the left, the dots beginning at
    // the pen the first draw returns.
    const double pen = draw(p, s, colour, text, cut, ALIGN_LEFT, start, y, 0.0);
    return draw(p, s, colour, ELLIPSIS, ELLIPSIS_BYTES, ALIGN_LEFT, pen, y, 0.0);
}

// Returns the end of what to draw and sets next to where the following line begins, both as byte
// offsets from text. For "ab cd" broken at the space, the end is 2 and next is 3.
std::uint64_t line_end(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                       std::uint64_t* next, double max_width) {
    *next = len;
    if (!loaded(p) || len == 0) return len;
    if (std::uint64_t count = shape::shape_text(p, s, text, len)) {
        std::uint64_t e = count, n = count;
        shape::line_break(p, s, 0, count, max_width, &e, &n);
        *next = shape::byte_offset(p, n);
        return shape::byte_offset(p, e);
    }
    // Break opportunities are analysed in the first window of the line only,
    // cut back to a character start.
    std::uint64_t limit = len;
    if (len > BREAK_WINDOW) {
        limit = BREAK_WINDOW;
        // The byte at limit would start the part left out, so stepping back from a continuation
        // byte keeps a character from being split.
        while (limit > 0 && utf8::is_continuation(std::uint8_t(text[limit])))
            --limit;
    }
    const std::uint8_t* breaks = nullptr;
    if (const linebreak::LineBreakTable* t = linebreak_table()) {
        linebreak::break_array(t, reinterpret_cast<const std::uint8_t*>(text), limit, g_text.breaks);
        breaks = g_text.breaks;
    }
    double w = 0.0;
    std::uint64_t last_break = 0;
    for (std::uint64_t pos = 0; pos < len;) {
        std::uint64_t n = 1;
        const std::uint32_t cp =
            painter::utf8_decode(reinterpret_cast<const std::uint8_t*>(text), len, pos, &n);
        if (breaks && pos > 0 && pos < limit && breaks[pos] != linebreak::BREAK_NONE) {
            // A break counts only after something other than blanks.
            const std::uint64_t kept = trim_end(text, pos);
            if (kept > 0) {
                last_break = pos;
                // A mandatory break ends the line whatever width is left. "ab\ncd" gives end 2 and
                // next 3, so the newline is neither drawn nor seen again.
                if (breaks[pos] == linebreak::BREAK_MANDATORY) {
                    *next = pos;
                    return kept;
                }
            }
        } else if (!breaks && cp == 0x20 && pos > 0) {
            // Without the table the break lies just after a space; a space at the very start
            // offers none.
            last_break = pos + n;
        }
        const double a = advance(p, s, cp, next_code_point(text, len, pos, n));
        // Spaces may hang past the edge, but their width is still added, so the next visible
        // character overflows.
        if (cp != 0x20 && w + a > max_width) {
            if (last_break > 0) {
                *next = last_break;
                return trim_end(text, last_break);
            }
            // A line holds at least one character; a longer word breaks
            // before the character that overflows.
            *next = pos == 0 ? n : pos;
            // Taking at least one character keeps the callers' loops moving. With a width of 10
            // and one-byte characters 4 wide, the third would reach 12, so the line ends at 2.
            return *next;
        }
        w += a;
        pos += n;
    }
    *next = len;
    return len;
}

std::uint64_t count_lines(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                          std::uint64_t max_lines, double width) {
    if (len == 0 || width <= 0.0) return 0;
    if (std::uint64_t count = shape::shape_text(p, s, text, len))
        return shape::draw_wrapped(p, s, 0, count, ALIGN_LEFT, max_lines, 0.0, 0.0, width, 0.0, false);
    std::uint64_t pos = 0, lines = 0;
    while (pos < len && lines < max_lines) {
        // Trailing spaces do not add a line.
        if (is_blank(text + pos, len - pos)) break;
        std::uint64_t next = 0;
        if (line_end(p, s, text + pos, len - pos, &next, width) == 0) return lines + 1;
        ++lines;
        // next is relative to the remaining text, so it is added to pos rather than assigned.
        pos += next;
    }
    return lines;
}

std::uint64_t draw_wrapped(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                           std::uint64_t len, std::uint64_t align, double x, double y, double width,
                           double line_step, std::uint64_t max_lines) {
    if (!painter::is_ok(p) || !loaded(p) || len == 0 || width <= 0.0 || max_lines == 0) return 0;
    if (std::uint64_t count = shape::shape_text(p, s, text, len))
        return shape::draw_wrapped(p, s, colour, count, align, max_lines, x, y, width, line_step, true);
    std::uint64_t pos = 0, lines = 0;
    double baseline = y;
    while (pos < len && lines < max_lines) {
        const char* rest = text + pos;
        if (is_blank(rest, len - pos)) break;
        std::uint64_t next = 0;
        const std::uint64_t e = line_end(p, s, rest, len - pos, &next, width);
        if (e == 0) break;
        ++lines;
        // When text remains after the last allowed line, all of the rest is passed, not just e
        // bytes, so that the cut sees the overflow and adds the dots.
        if (lines == max_lines && pos + next < len)
            draw_ellipsized(p, s, colour, rest, len - pos, align, x, baseline, width);
        else
            draw(p, s, colour, rest, e, align, x, baseline, width);
        baseline += line_step;
        pos += next;
    }
    return lines;
}

// Writes one bullet per character and returns the byte count, with no terminating zero. Only whole
// bullets are written: a cap of 8 holds two, 6 bytes.
std::uint64_t password_mask(const char* text, std::uint64_t len, char* out, std::uint64_t cap) {
    static constexpr char BULLET[] = "\xE2\x80\xA2";
    constexpr std::uint64_t BULLET_BYTES = 3;
    std::uint64_t n = 0;
    for (std::uint64_t i = 0; i < len && n + BULLET_BYTES <= cap; ++i) {
        if (utf8::is_continuation(std::uint8_t(text[i]))) continue; // the same character
        for (std::uint64_t k = 0; k < BULLET_BYTES; ++k)
            out[n + k] = BULLET[k];
        n += BULLET_BYTES;
    }
    return n;
}

} // namespace text
