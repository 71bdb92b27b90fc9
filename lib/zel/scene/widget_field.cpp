// Text-field painting: the edit buffer's text scrolled by a pixel offset,
// the selection and a second marked range highlighted and recoloured, the
// input-method composition underlined, the caret, and masked text as
// bullets (a masked field never measures or draws its clear text).
#include "zel/draw/painter.h"
#include "zel/scene/element.h"
#include "zel/scene/style.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"
#include "zel/text/edit.h"
#include "zel/text/text.h"

namespace widget {
namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Logical sizes.
constexpr std::int64_t UNDERLINE_DROP = 2; // composition underline below the baseline
constexpr std::int64_t CARET_WIDTH = 1;
// A caret this close outside the text range is still drawn.
constexpr double CARET_SLACK = 1;

// Turns a logical size from the constants above into painter pixels, using the scale of the
// context.
double s(const uictx::UiContext* ctx, std::int64_t v) {
    return uictx::scale(ctx, v);
}

const char* chars(const edit::EditBuffer* b) {
    return reinterpret_cast<const char*>(edit::data(b));
}

// Either mark is enough: a masked element hides an ordinary buffer, and a secret buffer stays
// hidden in an element without the masked bit. Measuring and drawing both ask here, so they agree
// on whether bullets stand in for the text.
bool run_masked(const element::Element* e, const edit::EditBuffer* buf) {
    return element::is_masked(e) || edit::is_secret(buf);
}

// The run measure handed to the edit buffer: the context is a TextRunContext.
double measure_closure(const void* run, const std::uint8_t* text, std::size_t n, edit::TextRunMeasure*) {
    return measure_run(static_cast<const TextRunContext*>(run), reinterpret_cast<const char*>(text), n);
}
// Passed by address to edit::measure_prefix in prefix_width. It holds no state of its own; what
// varies per field travels in the TextRunContext.
edit::TextRunMeasure g_measure = {measure_closure};

// Where the text before offset ends, scrolled.
double scrolled_x(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf, u64 offset,
                  double scroll) {
    // The scroll is subtracted, so a larger offset moves text left. With text starting at 108, a
    // prefix 50 wide and a scroll of 20, the result is 138. Nothing is clipped here; callers
    // compare with the field's edges themselves.
    return text_x(ctx, e) + prefix_width(ctx, e, buf, offset) - scroll;
}

} // namespace

// Takes only the element's masked bit into account. A caller that has an edit buffer must widen it
// with run_masked, as prefix_width does, or a secret buffer would be measured as clear text.
TextRunContext* text_run_init(TextRunContext* out, uictx::UiContext* ctx, const element::Element* e) {
    out->ctx = ctx;
    out->element = e;
    out->masked = element::is_masked(e);
    return out;
}

double measure_run(const TextRunContext* run, const char* text, std::uint64_t len) {
    if (!run || !text || len == 0) return 0;
    const uictx::UiContext* ctx = run->ctx;
    const element::Element* e = run->element;
    const double size = font_px(ctx, e);
    text::TextStyle st;
    text_style(&st, ctx, e, size);
    if (!run->masked) return text::width(ctx->painter, &st, text, len);
    // The bullets are measured in place of the text, with the same size limit as in
    // draw_run_segment, so positions match what gets drawn. The clear text never reaches
    // text::width on this path.
    char bullets[MASK_RUN_BYTES];
    const u64 n = text::password_mask(text, len, bullets, MASK_RUN_BYTES - 1);
    return text::width(ctx->painter, &st, bullets, n);
}

double prefix_width(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf,
                    std::uint64_t offset) {
    TextRunContext run;
    text_run_init(&run, ctx, e);
    // Overrides the value from text_run_init so that the buffer's secret flag counts too.
    run.masked = run_masked(e, buf);
    return edit::measure_prefix(buf, offset, &g_measure, &run);
}

double caret_x(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf, double scroll) {
    return scrolled_x(ctx, e, buf, edit::caret(buf), scroll);
}

// Returns the exact baseline, while top and height are made whole pixels: top drops its fraction,
// height is rounded to nearest. With baseline 30.4, ascent 12.7 and descent 3.4, top is 17 and
// height 16.
double caret_extent(const uictx::UiContext* ctx, const element::Element* e, double* top, double* height) {
    painter::Painter* p = ctx->painter;
    const double size = font_px(ctx, e);
    const double baseline = text::plain_baseline(p, e->y, e->h, size);
    const double ascent = text::plain_ascent(p, size), descent = text::plain_descent(p, size);
    *top = double(std::int64_t(baseline - ascent));
    *height = double(std::int64_t(ascent + descent + 0.5));
    return baseline;
}

bool composition_underline(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf,
                           double* x, double* y, double* w, double scroll, double* thickness) {
    // On false the output parameters are left unwritten, so they may be read only after a true
    // result.
    if (!edit::has_composition(buf)) return false;
    *x = scrolled_x(ctx, e, buf, edit::comp_start(buf), scroll);
    *w = scrolled_x(ctx, e, buf, edit::comp_end(buf), scroll) - *x;
    // Only the returned baseline matters for the underline; top and height are fetched because
    // caret_extent writes through both pointers.
    double top = 0, height = 0;
    *y = caret_extent(ctx, e, &top, &height) + s(ctx, UNDERLINE_DROP);
    // The scaled border width is raised to at least one pixel, so a small scale can't thin the
    // line away.
    const double t = s(ctx, ctx->palette->metrics[palette::border_width]);
    *thickness = t > 1 ? t : 1;
    return true;
}

// Draws the bytes from..to at the place where the text before them ends. Each segment finds its
// own x from the start of the buffer, so the pieces of a split line don't depend on what was drawn
// earlier.
double draw_run_segment(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf,
                        const text::TextStyle* style, std::uint64_t from, std::uint64_t to, double scroll,
                        double baseline, double right, std::uint32_t colour) {
    const u64 len = edit::length(buf);
    if (to > len) to = len;
    if (from >= to) return text_x(ctx, e) - scroll;
    const double x = scrolled_x(ctx, e, buf, from, scroll);
    // Beyond this point right - x is positive, which makes it a usable width limit for text::draw.
    if (x >= right) return x;
    const char* bytes = chars(buf) + from;
    u64 n = to - from;
    char bullets[MASK_RUN_BYTES];
    // From here bytes and n describe the bullets, not the buffer: n is the byte length
    // password_mask returned, which need not equal to - from.
    if (run_masked(e, buf)) {
        n = text::password_mask(bytes, n, bullets, MASK_RUN_BYTES - 1);
        bytes = bullets;
    }
    return text::draw(ctx->painter, style, colour, bytes, n, text::ALIGN_LEFT, x, baseline, right - x);
}

void fill_range(uictx::UiContext* ctx, const element::Element* e, const edit::EditBuffer* buf,
                std::uint64_t from, std::uint64_t to, std::uint32_t colour, double scroll, double top,
                double height, double left, double right) {
    if (from >= to) return;
    double x0 = scrolled_x(ctx, e, buf, from, scroll);
    double x1 = scrolled_x(ctx, e, buf, to, scroll);
    // Ends scrolled out of view are pulled in to the text area. For an area of 108..292, a range
    // at 90..150 fills 108..150, and one lying wholly at 60..100 ends up with x1 below x0 and
    // fills nothing.
    if (x0 < left) x0 = left;
    if (x1 > right) x1 = right;
    if (x1 > x0) painter::fill_rect(ctx->painter, colour, x0, top, x1 - x0, height);
}

// Spreads the hidden state in whichever direction it is lacking. It only ever sets a flag, so
// dropping the element's masked bit later doesn't make the buffer readable again.
void sync_secret(element::Element* e, edit::EditBuffer* buf) {
    if (element::is_masked(e))
        edit::set_secret(buf, true);
    else if (edit::is_secret(buf))
        element::set_masked(e, 1);
}

void paint_text_field(uictx::UiContext* ctx, const element::Element* e, edit::EditBuffer* buf,
                      bool show_caret, std::uint64_t mark_from, std::uint64_t mark_to, double scroll) {
    if (!ctx || !ctx->palette || !ctx->painter || !e || !buf) return;
    painter::Painter* p = ctx->painter;
    // Only the copy takes the masked bit; the buffer may become secret.
    element::Element f = *e;
    // Must run before anything below measures or styles the text, since all of it works from f and
    // buf. This is also why the buffer parameter isn't const.
    sync_secret(&f, buf);
    uictx::paint_box(ctx, &f);

    const u32 vs = element::visual_state(&f);
    const palette::ColourRef fallback =
        palette::ref_role(vs == element::state_disabled ? palette::text_disabled : palette::text_primary);
    const u32 ink = uictx::colour(ctx, style::text_colour_for_state(&f.style, vs, fallback));
    const u32 selection = palette::role_colour(ctx->palette, palette::selection_bg);
    const u32 selected_ink = palette::role_colour(ctx->palette, palette::selection_text);

    const double size = font_px(ctx, &f);
    text::TextStyle st;
    text_style(&st, ctx, &f, size);
    const double left = text_x(ctx, &f);
    // With f.x 100, f.w 200 and left 108, the padding is 8 and right is 292.
    const double right = f.x + f.w - (left - f.x); // the same padding on both sides
    double top = 0, height = 0;
    const double baseline = caret_extent(ctx, &f, &top, &height);

    const u64 sel_from = edit::sel_start(buf), sel_to = edit::sel_end(buf);
    // Both highlights go down before the text, which is then drawn over them.
    fill_range(ctx, &f, buf, sel_from, sel_to, selection, scroll, top, height, left, right);
    fill_range(ctx, &f, buf, mark_from, mark_to, selection, scroll, top, height, left, right);

    // Text left of the scroll offset is not drawn.
    const u64 len = edit::length(buf);
    // Finds the first character boundary at or after the scroll offset. With characters 10 wide
    // and a scroll of 25, the prefixes 0, 10 and 20 are too short and t stops after the third
    // character, whose end lies 5 pixels right of left. Stepping by boundaries keeps multi-byte
    // characters whole.
    u64 t = 0;
    while (t < len && prefix_width(ctx, &f, buf, t) < scroll) {
        const u64 next = edit::next_boundary(buf, t);
        // Guards against an endless loop should the boundary not advance.
        if (next <= t) break;
        t = next;
    }
    u64 a = sel_from, b = sel_to;
    // A non-empty mark takes the selection's place when the text is split into colours; the two
    // are not merged.
    if (mark_to > mark_from) a = mark_from, b = mark_to;
    // The clamps establish t <= a <= b <= len, so the three segments below meet without gap or
    // overlap. With t 3, len 10 and a selection of 2..5, they are 3..3 (empty), 3..5 and 5..10. A
    // range wholly left of t collapses to t, and the last segment draws everything in the normal
    // ink.
    if (a < t) a = t;
    if (b < a) b = a;
    if (a > len) a = len;
    if (b > len) b = len;
    draw_run_segment(ctx, &f, buf, &st, t, a, scroll, baseline, right, ink);
    draw_run_segment(ctx, &f, buf, &st, a, b, scroll, baseline, right, selected_ink);
    draw_run_segment(ctx, &f, buf, &st, b, len, scroll, baseline, right, ink);

    double ux = 0, uy = 0, uw = 0, thick = 0;
    if (composition_underline(ctx, &f, buf, &ux, &uy, &uw, scroll, &thick)) {
        // Clipped by hand like the highlights, since the composition may start or end outside the
        // visible text.
        double x0 = ux, x1 = ux + uw;
        if (x0 < left) x0 = left;
        if (x1 > right) x1 = right;
        if (x1 > x0) painter::fill_rect(p, ink, x0, uy, x1 - x0, thick);
    }

    if (show_caret && element::is_focused(&f)) {
        const double cx = caret_x(ctx, &f, buf, scroll);
        // The caret disappears once scrolling takes it out of the text area. With left 108 it is
        // still drawn at 107, but not at 106.
        if (left - CARET_SLACK <= cx && cx <= right + CARET_SLACK)
            text::caret_bar(p, ink, cx, top, height, s(ctx, CARET_WIDTH));
    }
    // Comes last so that the focus mark lies over the finished field.
    uictx::paint_focus(ctx, &f);
}

} // namespace widget
