// TrueType/OpenType faces read from a whole font file in memory: the table
// directory, character maps, horizontal metrics, glyf outlines drawn into a
// coverage raster, and pair kerning from the kern table and GPOS.
//
// Font files are outside input. Every read is bounds-checked and yields 0
// past the end of the image, so a damaged font gives zeros and missing
// glyphs, never a fault; the work of one lookup or one glyph is bounded.
// Nothing here allocates: a face is a plain record over a caller-owned image.
//
//     ttf::FontFace face;
//     ttf::face_init(&face);
//     if (!ttf::open(&face, bytes, size)) return;     // bytes stay alive
//     ttf::GlyphId g = ttf::glyph_index(&face, 'A');
//     std::uint32_t adv = ttf::advance_units(&face, g);  // font units
//     ttf::render_glyph_scaled(&face, g, &raster, scratch, scratch_bytes, 0, x, baseline,
//                              px_size / double(ttf::face_upem(&face)));
#pragma once
#include <cstdint>

namespace raster {
struct Raster;
struct Piece;
} // namespace raster

namespace ttf {

// A glyph reference: the low 24 bits are a glyph index, the top byte names
// the face holding it (0 the face asked, 1 and 2 its fallback faces).
using GlyphId = std::uint32_t;
inline constexpr std::uint32_t GLYPH_INDEX_MASK = 0xFFFFFF;
inline constexpr std::uint32_t GLYPH_FACE_SHIFT = 24;

// Below U+00A0 (ASCII and the C1 controls) a face's own map is final.
inline constexpr std::uint32_t FALLBACK_FROM = 160;
// Code points below this are mapped once at open, into FontFace::low_glyphs.
inline constexpr std::uint32_t LOW_GLYPHS = 256;

// The metrics of a face before a file is read, and of text measured without
// a loaded face: a 1000-unit em, 800 above the baseline and 200 below.
inline constexpr std::uint32_t DEFAULT_UPEM = 1000;
inline constexpr std::int32_t DEFAULT_ASCENDER = 800;
inline constexpr std::int32_t DEFAULT_DESCENDER = 200;
inline constexpr double DEFAULT_ASCENT = 0.8;  // of the pixel size
inline constexpr double DEFAULT_DESCENT = 0.2; // of the pixel size

// Asked for a code point of 160 or above that a face's own map lacks:
// (code point, asking face's units per em, this closure) -> a GlyphId with
// top byte 1 or 2, or 0 for none.
struct FallbackGlyphFn {
    GlyphId (*fn)(std::uint32_t cp, std::uint32_t upem, const FallbackGlyphFn* self);
};

inline constexpr std::uint32_t MAX_KERN_LOOKUPS = 16;
// Work limits of one pair query: subtables searched in the kern table, and
// GPOS subtables tried over all kerning lookups.
inline constexpr std::uint32_t MAX_KERN_SUBTABLES = 64;
inline constexpr std::uint32_t MAX_GPOS_SUBTABLES = 1024;

struct FontFace {
    const std::uint8_t* image; // not owned; lives as long as the face
    std::uint64_t length;
    std::uint8_t ok;    // set by a successful open
    std::uint32_t upem; // 1000 before opening and when the file says 0
    std::uint32_t glyph_count;
    std::uint64_t loca_off, loca_len; // loca_len 0: no outlines
    std::int64_t loca_format;         // non-zero: 32-bit offsets
    std::uint64_t glyf_off, glyf_len;
    std::uint64_t hmtx_off, hmtx_len;
    std::uint32_t num_hmetrics;
    std::uint64_t cmap_sub;                       // file offset of the chosen subtable, 0 none
    std::uint64_t kern_off, kern_len;             // kern_len 0: none
    std::uint64_t gpos_off, gpos_len;             // gpos_len 0: none
    std::uint32_t kern_lookups[MAX_KERN_LOOKUPS]; // ascending, distinct
    std::uint32_t kern_lookup_count;
    // Found once at open, in the order a pair query tries them: the kern
    // table's subtables that can hold a pair, and the pair subtables of the
    // kerning lookups, each with its lookup's place in kern_lookups. The
    // rest (other formats, empty coverage, a subtable met again in its
    // lookup) can answer no pair, so queries skip them without a read.
    std::uint64_t kern_table_subs[MAX_KERN_SUBTABLES];
    std::uint32_t kern_table_sub_count;
    std::uint64_t kern_pair_subs[MAX_GPOS_SUBTABLES];
    std::uint8_t kern_pair_lookup[MAX_GPOS_SUBTABLES];
    std::uint32_t kern_pair_sub_count;
    std::int32_t ascender;  // font units
    std::int32_t descender; // positive below the baseline
    std::int32_t line_gap;
    std::uint32_t low_glyphs[LOW_GLYPHS]; // character-map results for 0..255
    std::uint8_t low_glyphs_filled;
    FontFace* fallback[2]; // not owned
    const FallbackGlyphFn* fallback_fn;
    std::uint8_t fallbacks_linked;
    std::uint8_t loaded; // set on the style-face copies
    // Given by each open, never 0 and not the same again for 2^32 opens:
    // what a cache of outlines names the face by, so that a face opened
    // again over other bytes at the same address never finds the old
    // face's entries. (It fills what was padding: the record keeps its size.)
    std::uint32_t serial;
};

// Sets every field to its default and returns the face.
FontFace* face_init(FontFace* face);
// Reads the image; true when the face is usable.
bool open(FontFace* face, const std::uint8_t* image, std::uint64_t length);

// Big-endian reads at file offsets; 0 past the end of the image.
std::uint32_t read_u8(const FontFace* face, std::uint64_t off);
std::uint32_t read_u16(const FontFace* face, std::uint64_t off);
std::int32_t read_i16(const FontFace* face, std::uint64_t off);
std::uint32_t read_u32(const FontFace* face, std::uint64_t off);
double read_f2dot14(const FontFace* face, std::uint64_t off);
bool tag_is(const FontFace* face, std::uint64_t off, char c1, char c2, char c3, char c4);
// Values read through the readers above so far in this process (a 32-bit
// value at the image's end counts as its two halves): the work on a font
// that a test bounds where a time would vary with the machine's load.
std::uint64_t reads();

bool find_table(const FontFace* face, const char* tag, std::uint64_t* off, std::uint64_t* len);
bool find_table_if_open(const FontFace* face, const char* tag, std::uint64_t* off, std::uint64_t* len);

// The subtable chosen from the cmap at file offset cmap (0: none).
std::uint64_t choose_cmap(const FontFace* face, std::uint64_t cmap);
// The character map alone; 0 when none.
std::uint32_t cmap_lookup(const FontFace* face, std::uint32_t cp);
// The character map, then the fallback for code points of 160 and above.
GlyphId glyph_index(FontFace* face, std::uint32_t cp);
GlyphId no_fallback_glyph(std::uint32_t cp, std::uint32_t upem, const FallbackGlyphFn* self);
extern const FallbackGlyphFn NO_FALLBACK;
void link_fallbacks(FontFace* face, FontFace* first, FontFace* second, const FallbackGlyphFn* fn);
// The face that the top byte of a GlyphId names (1 first, 2 second), else null.
FontFace* fallback_face(const FontFace* face, GlyphId glyph);

// Advance width in font units.
std::uint32_t advance_units(const FontFace* face, GlyphId glyph);
std::uint32_t face_upem(const FontFace* face);
std::int32_t face_ascender(const FontFace* face);
std::int32_t face_descender(const FontFace* face);

// For the text layer, on faces carrying the loaded flag. Sizes are pixel
// (em) sizes.
bool face_is_loaded(const FontFace* face);
FontFace* face_self(FontFace* face);
// Units per em; 1000 when the face is not loaded.
double units_per_em(const FontFace* face);
double ascent_px(const FontFace* face, double size);
double descent_px(const FontFace* face, double size);
// Advance in pixels; the size itself when the face is not loaded.
double advance_px(FontFace* face, std::uint32_t cp, double size);
// Kerning in pixels; 0 when not loaded or the face has no kerning.
double kern_px(FontFace* face, std::uint32_t cp, std::uint32_t next, double size);

// ---- Outlines ----

// Bytes of work buffer that a simple glyph of n contours and p points needs.
std::uint64_t outline_work_bytes(std::uint64_t contours, std::uint64_t points);
// Where the glyph's description lies; false when it has no outline.
bool glyph_location(const FontFace* face, std::uint32_t glyph, std::uint64_t* off, std::uint64_t* len);
// The glyph header's box in font units.
bool glyph_box(const FontFace* face, GlyphId glyph, std::int32_t* x_min, std::int32_t* y_min,
               std::int32_t* x_max, std::int32_t* y_max);
// Adds the glyph's outline to the raster: the font-unit point (x, y) lands at
// (ox + (a*x + c*y + e) * scale, oy - (b*x + d*y + f) * scale). The scratch
// is the outline work buffer. Callers pass depth 0. False when the work
// buffer is too small, composites nest too deep or the glyph exceeds the
// work limits of one rendering; missing and empty glyphs succeed.
bool render_glyph(FontFace* face, GlyphId id, raster::Raster* r, std::uint8_t* scratch,
                  std::uint64_t scratch_bytes, std::uint32_t depth, double ox, double oy, double scale,
                  double a, double b, double c, double d, double e, double f);
bool render_glyph_scaled(FontFace* face, GlyphId id, raster::Raster* r, std::uint8_t* scratch,
                         std::uint64_t scratch_bytes, std::uint32_t depth, double ox, double oy,
                         double scale);
// The pieces render_glyph would add to a raster for the origin (0, 0), in
// its order, into out (at most cap; *n gets their count). Each coordinate
// is then 0 + its scaled offset, and px + that is exactly what rendering at
// origin px gives, so the pieces serve every pen. False when more than cap
// pieces would be needed (*n is then not meaningful); a glyph cut short by
// the work limits gives the pieces rendering would have added.
bool outline_pieces(FontFace* face, GlyphId id, std::uint8_t* scratch, std::uint64_t scratch_bytes,
                    double scale, double a, double b, double c, double d, double e, double f,
                    raster::Piece* out, std::uint64_t cap, std::uint64_t* n);

// Deepest composite nesting below the glyph asked for.
inline constexpr std::uint32_t MAX_COMPOSITE_DEPTH = 6;
// Work limits of one rendering, whatever the nesting: components entered
// and outline points decoded in total.
inline constexpr std::uint32_t MAX_RENDER_COMPONENTS = 4096;
inline constexpr std::uint32_t MAX_RENDER_POINTS = 1u << 18;

// ---- Kerning ----

// Signed kerning of the pair in font units (negative moves the right glyph
// closer); 0 for glyphs of fallback faces.
std::int32_t kern_glyphs(const FontFace* face, GlyphId left, GlyphId right);
bool has_kerning(const FontFace* face);
void collect_kern_lookups(FontFace* face);
// Fills the subtable lists of the face (after collect_kern_lookups).
void collect_kern_subtables(FontFace* face);
std::int32_t kern_table_value(const FontFace* face, GlyphId left, GlyphId right);
std::int32_t gpos_kern(const FontFace* face, GlyphId left, GlyphId right);
// Applied flag; *value gets the left glyph's XAdvance.
bool pair_pos_value(const FontFace* face, std::uint64_t sub, GlyphId left, GlyphId right,
                    std::int32_t* value);
std::int64_t coverage_index(const FontFace* face, std::uint64_t coverage, GlyphId glyph);
std::uint32_t class_of(const FontFace* face, std::uint64_t classdef, GlyphId glyph);
std::uint32_t value_record_size(std::uint32_t format);
std::int32_t value_x_advance(const FontFace* face, std::uint32_t format, std::uint64_t rec);

// Lookup indices read while collecting the kerning lookups at open.
inline constexpr std::uint32_t MAX_KERN_INDEX_READS = 1u << 16;

} // namespace ttf
