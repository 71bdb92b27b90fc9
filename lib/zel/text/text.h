// Text of the toolkit: the TextStyle record and its builders, measuring with
// one advance rule (font advance, kerning, letter and word spacing), drawing
// of a UTF-8 run on the painter's canvas with shadow, outline, faux bold,
// italic and gradient passes, the text gamma correction, and wrapped and
// ellipsized text. Plain runs are served from the run and glyph caches
// (zel/text/textcache.h).
//
//     text::TextStyle st = text::style_init(14);
//     double w = text::width(&p, &st, "Label", 5);
//     text::draw(&p, &st, 0xFF202020, "Label", 5, text::ALIGN_LEFT, x, baseline, 0);
//     text::draw_wrapped(&p, &st, colour, s, n, 0, x, y, 200, text::line_height(&p, &st), 3);
//
// Lengths are device pixels in doubles; texts are UTF-8 byte ranges read with
// the painter's lenient decoder, positions byte offsets; x is the left of a
// run and y its baseline. A text is drawn where it was measured. Colours are
// 0xAARRGGBB with straight alpha; an alpha byte of 0 draws opaque. Texts
// that need bidirectional shaping go to the shape module first; all other
// text takes the simple per-character path here. Without a loaded face
// texts measure 0 and draw nothing.
#pragma once
#include <cstdint>

namespace painter {
struct Painter;
}
namespace raster {
struct Raster;
}
namespace ttf {
struct FontFace;
}
namespace gpu {
struct GpuRenderer;
}
namespace linebreak {
struct LineBreakTable;
}

namespace text {

struct TextStyle {
    double size;           // em height in device pixels
    double letter_spacing; // between two characters
    double word_spacing;   // added to every U+0020
    double line_height;    // 0 or less: ascent + descent of the face
    std::uint64_t kerning; // 1 applies pair kerning
    std::uint64_t weight;  // BOLD_WEIGHT or more draws faux bold
    std::uint64_t italic;  // non-zero shears by ITALIC_SHEAR
    double outline_width;
    std::uint32_t outline_colour;
    std::uint64_t outline_on;
    double shadow_dx, shadow_dy;
    std::uint32_t shadow_colour;
    std::uint64_t shadow_on;
    std::uint32_t gradient_colour; // at the bottom of the vertical gradient
    std::uint64_t gradient_on;
    std::uint32_t direction; // 0 automatic, 1 left-to-right, 2 right-to-left
};

inline constexpr std::uint64_t ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2;
inline constexpr std::uint64_t NORMAL_WEIGHT = 400, BOLD_WEIGHT = 700;
inline constexpr double ITALIC_SHEAR = 0.21;
// Faux bold: three copies this many ems apart.
inline constexpr double BOLD_STEP_EM = 0.035;
inline constexpr std::uint64_t BOLD_PASSES = 3;
// A run's nominal box above and below the baseline, in ems.
inline constexpr double BOX_ABOVE_EM = 1.4, BOX_BELOW_EM = 0.6;
// The glyph route: runs of at most this many bytes, sizes 1..96 pixels.
inline constexpr std::uint64_t GLYPH_ROUTE_MAX_BYTES = 256;
inline constexpr double GLYPH_ROUTE_MAX_SIZE = 96.0;
// Sub-pixel phases of cached glyphs.
inline constexpr std::uint64_t PHASES_X = 8, PHASES_Y = 4;
// Text analysed for break opportunities per line.
inline constexpr std::uint64_t BREAK_WINDOW = 8192;
inline constexpr char ELLIPSIS[] = "...";
inline constexpr std::uint64_t ELLIPSIS_BYTES = 3;

// ---- style ----

// Text of a size that is not finite and positive measures nothing and
// draws nothing, as without a face.
bool size_usable(double size);
TextStyle style_init(double size);
TextStyle style_with_letter_spacing(const TextStyle* s, double px);
TextStyle style_with_word_spacing(const TextStyle* s, double px);
TextStyle style_with_line_height(const TextStyle* s, double px);
TextStyle style_with_kerning(const TextStyle* s, std::uint64_t on);
TextStyle style_with_weight(const TextStyle* s, std::uint64_t weight);
TextStyle style_with_italic(const TextStyle* s, std::uint64_t flag);
TextStyle style_with_direction(const TextStyle* s, std::uint32_t direction);
TextStyle style_with_outline(const TextStyle* s, std::uint32_t colour, double width);
TextStyle style_with_shadow(const TextStyle* s, std::uint32_t colour, double dx, double dy);
TextStyle style_with_gradient(const TextStyle* s, std::uint32_t colour);

// ---- measuring ----

double line_height(painter::Painter* p, const TextStyle* s);
double kern(painter::Painter* p, const TextStyle* s, std::uint32_t cp, std::uint32_t next);
// The pair's kerning in the face's font units, as ttf::kern_glyphs gives it
// for the two code points' glyphs, answered from the pairs remembered by
// face: for a caller that scales the units its own way.
std::int32_t kern_units(ttf::FontFace* f, std::uint32_t cp, std::uint32_t next);
// Advance of cp followed by next (0: the text ends): kerning and letter
// spacing only between characters.
double advance(painter::Painter* p, const TextStyle* s, std::uint32_t cp, std::uint32_t next);
// The code point starting at pos + char_len, 0 at or past len.
std::uint32_t next_code_point(const char* text, std::uint64_t len, std::uint64_t pos, std::uint64_t char_len);
double width(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len);
// Cutting a text short. A cut through a joined word (Arabic and the other
// joining scripts) would leave its last letter in its final or isolated
// form, so that the piece reads as a finished word: a zero-width joiner
// (U+200D) after the cut keeps the form it has in the word.
inline constexpr char JOINER[] = "\u200D";
inline constexpr std::uint64_t JOINER_BYTES = sizeof JOINER - 1;
// Whether the letters either side of byte offset cut of the text (n bytes)
// join each other, marks between them skipped.
bool joins_at(const char* text, std::uint64_t n, std::uint64_t cut);
// Copies the text (n bytes, or up to a NUL) cut to at most keep bytes on a
// whole character, a joiner after it (counted in keep) where the cut goes
// through a joined word, and a NUL: out holds keep + 1 bytes. Marks after
// a letter go with it where the room allows; the letter after the cut is
// the one after the marks. A character the sender cut short at the end is
// dropped, but tells whether the word goes on. Answers the bytes copied.
std::uint64_t cut_joined(const char* text, std::uint64_t n, std::uint64_t keep, char* out);
// The text's initial: its first character that shows ink (neither
// default-ignorable, blank, a control character, a combining mark nor
// ill-formed), a to z in
// capitals, copied into out with a NUL; its bytes, 0 (an empty out) when
// the text has no such character or cap cannot hold it.
inline constexpr std::uint64_t INITIAL_BYTES = 5; // four bytes and the NUL
std::uint64_t initial(const char* text, std::uint64_t n, char* out, std::uint64_t cap);
// Whether the text reads right to left: its first strong character is of a
// right-to-left script (or the style's direction says so). Such a text
// stands at the right of the room it is drawn in.
bool reads_rtl(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len);
// Byte offset of the first character whose right edge lies beyond x; len
// when none does or no face is loaded.
std::uint64_t index_at(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                       double x);
double ellipsis_width(painter::Painter* p, const TextStyle* s);
// Bytes of the longest prefix that fits max_width with an ellipsis after it
// (*cut_needed true), or len when the whole text fits.
std::uint64_t fit(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                  bool* cut_needed, double max_width);

// The same in the default style of a size.
double plain_ascent(painter::Painter* p, double size);
double plain_descent(painter::Painter* p, double size);
double plain_width(painter::Painter* p, const char* text, std::uint64_t len, double size);
std::uint64_t plain_index_at(painter::Painter* p, const char* text, std::uint64_t len, double size, double x);
// The baseline that centres one line in the box from y of height h.
double plain_baseline(painter::Painter* p, double y, double h, double size);
// Fills the caret bar at the rounded x; widths below 1 draw 1 pixel.
void caret_bar(painter::Painter* p, std::uint32_t colour, double x, double y, double height, double width);

// ---- drawing ----

// The run's box with its effect margins.
struct RunBox {
    double x0, y0, w, h;
};
double effect_margin(const TextStyle* s);
RunBox run_box(const TextStyle* s, double x, double y, double width);
double outline_dx(std::uint64_t k);
double outline_dy(std::uint64_t k);

// Draws the text on the baseline y; align within max_width (<= 0: no limit,
// then centre and right align on x). The pen x after the text, x when
// nothing is drawn. Cut to max_width without an ellipsis.
double draw(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
            std::uint64_t len, std::uint64_t align, double x, double y, double max_width);
double plain_draw(painter::Painter* p, std::uint32_t colour, const char* text, std::uint64_t len,
                  std::uint64_t align, double x, double y, double max_width, double size);
double draw_unshaped(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                     std::uint64_t len, std::uint64_t align, double x, double y, double max_width);
// One run at exactly (x, y), width as measured; x + width always. shaped:
// the glyphs of the painter's current shaping result.
double draw_run(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                std::uint64_t len, bool shaped, double x, double y, double width);
// Adds the run's outlines to the painter's raster at (x + dx, y + dy).
void raster_text(painter::Painter* p, const TextStyle* s, bool shaped, const char* text, std::uint64_t len,
                 double x, double y, double dx, double dy);
void raster_run(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len, double x,
                double y, double dx, double dy);
// One glyph (faux bold and italic applied) with its pen at (x, y). kept:
// what it adds to the cells is kept for this pen and the raster's origin,
// and added from there when it comes again (for a text's own raster, whose
// glyphs come back at the same places; not for a glyph's own cell).
void raster_glyph(painter::Painter* p, const TextStyle* s, ttf::FontFace* face, std::uint32_t glyph, double x,
                  double y, double scale, bool kept);
// Composites the painter's finished raster with its origin at (ox, oy).
void composite(painter::Painter* p, std::uint32_t colour, double ox, double oy);
void composite_gradient(painter::Painter* p, std::uint32_t top, std::uint32_t bottom, double ox, double oy,
                        double y_top, double y_bottom);
// The cache routes of a plain run; true when the route handled it.
bool draw_via_run_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                        std::uint64_t len, double x, double y, const RunBox* box);
// key: the run key to insert the assembled run under, or null.
bool draw_via_glyph_cache(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                          std::uint64_t len, bool clip_test, double x, double y, const RunBox* box,
                          const void* key);
// A run on a canvas with a GPU renderer: glyphs from the renderer's atlas
// at quarter-pixel phases, the outline as one coverage quad.
void gpu_draw_run(gpu::GpuRenderer* g, painter::Painter* p, const TextStyle* s, std::uint32_t colour,
                  const char* text, std::uint64_t len, double x, double y, double width, const RunBox* box,
                  bool shaped);
// Every glyph of the run at (x + dx, y + dy); the gradient spans y_top..y_bottom.
void gpu_run_glyphs(gpu::GpuRenderer* g, painter::Painter* p, const TextStyle* s, bool shaped,
                    const char* text, std::uint64_t len, double x, double y, double dx, double dy,
                    double y_top, double y_bottom, std::uint32_t colour, bool gradient,
                    std::uint32_t bottom_colour);
void gpu_glyph(gpu::GpuRenderer* g, painter::Painter* p, const TextStyle* s, ttf::FontFace* face,
               std::uint32_t glyph, std::uint32_t colour, double x, double y, double scale, double y_top,
               double y_bottom, bool gradient, std::uint32_t bottom_colour);
// The run's glyphs from the glyph cache into the glyph table; their count
// (0: the route cannot serve the run) and the baseline's whole pixel.
std::uint64_t assemble_glyphs(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                              double x, double y, std::int64_t* baseline);

// ---- wrapping and ellipsis ----

// The text cut to max_width and followed by "...", when it does not fit.
double draw_ellipsized(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                       std::uint64_t len, std::uint64_t align, double x, double y, double max_width);
// Bytes of the first line without its trailing blanks; *next the offset of
// the following line.
std::uint64_t line_end(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                       std::uint64_t* next, double max_width);
std::uint64_t count_lines(painter::Painter* p, const TextStyle* s, const char* text, std::uint64_t len,
                          std::uint64_t max_lines, double width);
// Lines drawn; the last allowed line ends in an ellipsis when text remains.
std::uint64_t draw_wrapped(painter::Painter* p, const TextStyle* s, std::uint32_t colour, const char* text,
                           std::uint64_t len, std::uint64_t align, double x, double y, double width,
                           double line_step, std::uint64_t max_lines);
// n less the blank bytes (space, LF, VT, FF, CR) at the end of the first n.
std::uint64_t trim_end(const char* text, std::uint64_t n);
// All n bytes are spaces (true for 0).
bool is_blank(const char* text, std::uint64_t n);
// The shared line-break table, built at the first call; null when building
// failed (then lines break at spaces only; it is not tried again).
const linebreak::LineBreakTable* linebreak_table();

// ---- secret texts ----

// One U+2022 BULLET per character of the text into out (at most cap bytes,
// whole bullets only); the bytes written.
std::uint64_t password_mask(const char* text, std::uint64_t len, char* out, std::uint64_t cap);

// ---- gamma ----

inline constexpr double DEFAULT_GAMMA = 1.8, DEFAULT_CONTRAST = 0.5;
inline constexpr std::uint64_t GAMMA_ROWS = 16, GAMMA_COLUMNS = 257;

// Gamma 0 or less switches the correction off. Invalidates the table.
void set_gamma(double gamma, double contrast);
double gamma();
double contrast();
// 0 (no correction) or 1..16 by the colour's luma.
std::uint64_t gamma_class(std::uint32_t colour);
// Corrects the raster's partial coverage in place.
void gamma_apply(raster::Raster* r, std::uint64_t cls);
// Finishes the raster and corrects its coverage: raster::finish, then
// gamma_apply, in one pass where it can.
void gamma_finish(raster::Raster* r, std::uint64_t cls);
// The same over n cells in a row.
void gamma_apply_cells(double* cells, std::uint64_t n, std::uint64_t cls);
// The same over rows of n cells, stride apart.
void gamma_apply_rect(double* cells, std::uint64_t stride, std::uint64_t n, std::uint64_t rows,
                      std::uint64_t cls);
// What gamma_apply_cells makes of each 8-bit coverage v as the cell v / 255
// (the cell itself for class 0), 256 values: a cell that one cached glyph
// alone covers, corrected by a look-up.
const double* gamma_bytes(std::uint64_t cls);
// False when the table cannot be allocated.
bool gamma_build();
double gamma_entry(double t, double a);
double gamma_lookup(std::uint64_t cls, double a);

} // namespace text
