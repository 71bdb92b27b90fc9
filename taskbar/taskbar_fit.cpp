// Text fitting: a tray field's text split into display lines, texts cut to
// a width and task-button titles cut to the room beside their symbol. Every
// width is the bar font's (text_width); every cut falls at a character's
// end, so a cut text never ends inside a character.
#include <cstring>

#include "sys/utf8.h"
#include "taskbar/taskbar_internal.h"
#include "zel/text/text.h"

namespace taskbar {
namespace {

// A fitted title keeps this much room beside its text.
constexpr u64 TITLE_PAD = 10;
// Beside an app symbol and beside a mark image (the mark is 12 x scale wide).
constexpr u64 SYMBOL_GAP = 3, MARK_GAP = 3;
// The language field's short forms.
constexpr char LANG_DE[] = "DE", LANG_DEU[] = "DEU", LANG_EN[] = "EN", LANG_ENG[] = "ENG";
constexpr std::size_t LANG_KEEP = 2;
// The longest text measured here: a title or a field text, and its NUL.
constexpr std::size_t MEASURE_BYTES = TITLE_BYTES;

const std::uint8_t* bytes_of(const char* s) {
    return reinterpret_cast<const std::uint8_t*>(s);
}

// The width of the first n bytes of text in the bar's font.
u64 prefix_width(const char* text, std::size_t n) {
    char buf[MEASURE_BYTES];
    copy_n(buf, text, n < MEASURE_BYTES ? n : MEASURE_BYTES - 1);
    return text_width(buf);
}

// Where the text's first character ends (0 for an empty text): the least
// a cut keeps.
std::size_t first_end(const char* text, std::size_t len) {
    std::size_t n = len > 0 ? 1 : 0;
    while (n < len && utf8::is_continuation(std::uint8_t(text[n])))
        ++n;
    return n;
}

// The longest prefix of text (len bytes, starting at n) that ends at a
// character, keeps the first character and, with pad added, is no wider
// than width.
std::size_t fitting_length(const char* text, std::size_t len, std::size_t n, u64 width, u64 pad) {
    const std::size_t least = first_end(text, len);
    while (n > least && prefix_width(text, n) + pad > width)
        n = std::size_t(utf8::cut_length(bytes_of(text), len, n - 1));
    return n;
}

u64 symbol_width_of(Image symbol, u64 h) {
    return g.plugs.symbol_width ? g.plugs.symbol_width(symbol, h) : symbol_width(symbol, h);
}

Image mark_image_of(u64 mark) {
    return g.plugs.mark_image ? g.plugs.mark_image(mark) : mark_image(mark);
}

} // namespace

void copy_n(char* dst, const char* src, std::size_t n) {
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

bool is_zero(u64 v) {
    return v == 0;
}

void fit_text(char* text, std::size_t cap, u64 width) {
    if (!text || cap == 0) return;
    const std::size_t len = strnlen(text, cap - 1);
    std::size_t n = fitting_length(text, len, len, width, 0);
    // A cut through a joined word keeps its last letter's form: the joiner
    // after it takes no width, only bytes, which the cut gives back a
    // character at a time where the buffer lacks them.
    bool join = n < len && text::joins_at(text, len, n);
    while (join && n + text::JOINER_BYTES >= cap && n > first_end(text, len)) {
        n = std::size_t(utf8::cut_length(bytes_of(text), len, n - 1));
        join = text::joins_at(text, len, n);
    }
    if (join && n + text::JOINER_BYTES < cap) {
        std::memcpy(text + n, text::JOINER, text::JOINER_BYTES);
        n += text::JOINER_BYTES;
    }
    text[n] = '\0';
}

std::size_t break_at(const char* text) {
    std::size_t dot = 0, space = 0, len = 0;
    for (; text[len] != '\0'; ++len) {
        if (text[len] == '.') dot = len + 1;
        if (text[len] == ' ') space = len + 1;
    }
    // A '.' wins over a ' '; neither counts at the very end.
    if (dot != 0 && dot < len) return dot;
    if (space != 0 && space < len) return space;
    return 0;
}

void field_lines(std::size_t i, u64 width) {
    TrayField* f = tray_field(i);
    if (!f) return;
    char* line0 = f->line[0];
    char* line1 = f->line[1];
    const char* text = f->text;
    const std::size_t len = strnlen(text, FIELD_BYTES - 1);
    line1[0] = '\0';
    if (i == FIELD_NETWORK) { // the network field shows only its symbols
        line0[0] = '\0';
        f->line_count = 0;
        return;
    }
    if (i == FIELD_LANGUAGE) {
        if (std::strncmp(text, LANG_DE, LANG_KEEP) == 0)
            copy_n(line0, LANG_DEU, sizeof LANG_DEU - 1);
        else if (std::strncmp(text, LANG_EN, LANG_KEEP) == 0)
            copy_n(line0, LANG_ENG, sizeof LANG_ENG - 1);
        else
            copy_n(line0, text, std::size_t(utf8::cut_length(bytes_of(text), len, LANG_KEEP)));
        f->line_count = 1;
        return;
    }
    if (i == FIELD_CLOCK && clock_two_lines()) {
        const char* second = clock_line2();
        copy_n(line0, text, len);
        copy_n(line1, second, strnlen(second, FIELD_BYTES - 1));
        f->line_count = 2;
        return;
    }
    if (prefix_width(text, len) <= width) {
        copy_n(line0, text, len);
        f->line_count = 1;
        return;
    }
    const std::size_t p = break_at(text);
    if (p != 0) {
        copy_n(line0, text, p);
        copy_n(line1, text + p, len - p);
        if (text_width(line0) > width || text_width(line1) > width) {
            fit_text(line0, FIELD_BYTES, width);
            fit_text(line1, FIELD_BYTES, width);
        }
        f->line_count = 2;
        return;
    }
    copy_n(line0, text, len);
    fit_text(line0, FIELD_BYTES, width);
    f->line_count = 1;
}

u64 button_content_width(std::size_t i) {
    const TaskButton* b = task_button(i);
    if (!b) return 0;
    u64 w = 0;
    if (const Image symbol = app_symbol(b->app)) w += symbol_width_of(symbol, b->h) + SYMBOL_GAP;
    if (mark_image_of(b->net_mark)) w += size12() + MARK_GAP;
    return w;
}

void fit_title(std::size_t i, u64 w) {
    TaskButton* b = task_button(i);
    if (!b) return;
    const u64 content = button_content_width(i);
    const u64 room = content < w ? w - content : 0;
    const std::size_t len = strnlen(b->title, TITLE_KEEP);
    const std::size_t n = fitting_length(b->title, len, len, room, TITLE_PAD);
    copy_n(b->fitted, b->title, n);
    // A cut through a joined word keeps its last letter's form.
    static_assert(TITLE_KEEP + text::JOINER_BYTES < TITLE_BYTES);
    if (n < len && text::joins_at(b->title, len, n)) std::strcat(b->fitted, text::JOINER);
}

void set_symbol_width(SymbolWidthFn fn) {
    g.plugs.symbol_width = fn;
}

void set_mark_image(MarkImageFn fn) {
    g.plugs.mark_image = fn;
}

} // namespace taskbar
