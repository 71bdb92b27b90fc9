/*
 * Loads font files into slots, maps text styles onto them and turns single characters into
 * coverage bitmaps and kerning values. All of it works on one process-wide state: setup must
 * succeed before render and kern_pair answer anything but 0, while font_for_style runs it on
 * demand. Serif and fallback fonts are read later, when first needed. A character that its style's
 * face lacks is looked up in the symbols face and then the emoji face, by render through a slot
 * and by the linked style faces through a tagged glyph id. The raster and outline buffers are
 * shared, so one glyph is drawn at a time.
 */
#include "zel/text/glyph.h"

#include <cstring>

#include "runtime/files.h"
#include "runtime/lx.h"
#include "runtime/trace.h"
#include "wlib/wlib.h"
#include "zel/draw/geom.h"
#include "zel/draw/raster.h"
#include "zel/text/text.h"
#include "zel/text/unidata.h"

namespace glyph {
namespace {

// NotTried comes first, so a zeroed State counts as not yet set up.
enum class Setup : std::uint8_t { NotTried, Ready, Failed };

// A loaded slot has both an open face and the mapping behind it. The byte count is kept because
// reset needs it to unmap the image.
struct FontSlot {
    ttf::FontFace face;
    std::uint8_t* image; // mapped once, never released (but by reset)
    std::uint64_t image_bytes;
    bool loaded;
};

// A zeroed style_map reads as SLOT_SANS for every style, so its entries mean something only once
// setup has filled them.
struct State {
    Setup setup;
    std::uint64_t fonts_loaded; // for the set-up line
    bool fallback_tried, serif_tried;
    FontSlot slots[SLOT_COUNT];
    std::int64_t style_map[STYLE_COUNT];
    ttf::FontFace style_faces[STYLE_COUNT];
    bool style_built[STYLE_COUNT];
    raster::Raster raster; // over raster_buf
    std::uint8_t* raster_buf;
    std::uint8_t* outline_work;
};
State g{};

// The faces are typed storage, so the guard against a face or raster that
// outgrew its room holds at build time.
static_assert(sizeof(ttf::FontFace) <= sizeof(FontSlot::face));
static_assert(sizeof(g.raster) >= sizeof(raster::Raster));

const char* const SLOT_PATHS[SLOT_COUNT] = {
    "/lib/sans.ttf",  "/lib/mono.ttf",   "/lib/icons.ttf",   "/lib/bold.ttf",
    "/lib/serif.ttf", "/lib/serifb.ttf", "/lib/symbols.ttf", "/lib/emoji.ttf",
};

// Has static storage because its address is handed to the style faces, which outlive the call that
// links them.
const ttf::FallbackGlyphFn FALLBACK_FN = {fallback_glyph};

// Answers null on failure. The caller must keep n, since unmapping needs the same size.
std::uint8_t* map_bytes(std::uint64_t n) {
    long r = lx::mmap(nullptr, n, lx::prot_rw, lx::map_private_anon, -1, 0);
    if (lx::is_error(r) || r == 0) return nullptr;
    return reinterpret_cast<std::uint8_t*>(r);
}

void line(const char* text) {
    trace::Line l("zelglyph: ");
    l.put(text).emit();
}

// Whole file into a fresh mapping; null (nothing kept) on any failure.
std::uint8_t* read_font(const char* path, std::uint64_t* bytes) {
    // Only a regular file: a pipe or a device in the font's place would
    // block the read or never end.
    long fd = files::open_regular(path);
    if (lx::is_error(fd)) return nullptr;
    lx::Stat st{};
    // The size is checked while still signed, so a negative one cannot turn into a huge unsigned
    // length. Empty files are refused here too.
    if (lx::is_error(lx::fstat(int(fd), &st)) || st.size <= 0 || std::uint64_t(st.size) > MAX_FONT_BYTES) {
        lx::close(int(fd));
        return nullptr;
    }
    const std::uint64_t n = std::uint64_t(st.size);
    std::uint8_t* image = map_bytes(n);
    std::uint64_t got = 0;
    // A read may deliver less than asked, so the loop goes on until all n bytes are in. It is
    // skipped when the mapping failed, and the descriptor is closed either way.
    while (image && got < n) {
        long r = lx::read(int(fd), image + got, n - got);
        if (r <= 0) break; // an error, or the file ended early
        got += std::uint64_t(r);
    }
    lx::close(int(fd));
    if (image && got < n) {
        lx::munmap(image, n);
        image = nullptr;
    }
    *bytes = n;
    return image;
}

// Signed values are stored as their 64-bit two's complement patterns, and the copy lets buf have
// any alignment. The last word is the coverage size: a 10 by 12 glyph gives 120.
void write_header(std::uint8_t* buf, std::uint64_t w, std::uint64_t h, std::int64_t left, std::int64_t top,
                  std::int64_t advance) {
    const std::uint64_t words[6] = {w,    h, std::uint64_t(left), std::uint64_t(top), std::uint64_t(advance),
                                    w * h};
    std::memcpy(buf, words, sizeof words);
}

bool ready() {
    return g.setup == Setup::Ready;
}

} // namespace

// The slot is marked unloaded first and loaded again only after the face has opened, so a failure
// at any point leaves it unusable. On success the image stays mapped, because the face reads from
// it.
bool load_slot(std::int64_t slot, const char* path) {
    if (slot < 0 || std::uint64_t(slot) >= SLOT_COUNT) return false;
    FontSlot& s = g.slots[slot];
    s.loaded = false;
    std::uint64_t n = 0;
    std::uint8_t* image = read_font(path, &n);
    if (!image) return false;
    ttf::face_init(&s.face);
    if (!ttf::open(&s.face, image, n)) {
        ttf::face_init(&s.face);
        lx::munmap(image, n);
        return false;
    }
    s.image = image;
    s.image_bytes = n;
    s.loaded = true;
    ++g.fonts_loaded;
    return true;
}

// NO_SLOT is a valid argument, as slot_loaded refuses negative numbers.
std::int64_t pick_slot(std::int64_t first, std::int64_t second) {
    if (slot_loaded(first)) return first;
    if (slot_loaded(second)) return second;
    return NO_SLOT;
}

bool setup() {
    if (g.setup == Setup::Ready) return true;
    if (g.setup == Setup::Failed) return false;
    // Each early return below leaves this value in place, so a failed set-up is not repeated and
    // its files are not read again.
    g.setup = Setup::Failed; // also while under way
    for (std::int64_t s = SLOT_SANS; s <= SLOT_BOLD; ++s)
        load_slot(s, SLOT_PATHS[s]);
    // Sans and mono stand in for each other. With only the mono file present, the sans, mono and
    // bold styles all map to slot 1 and icons get NO_SLOT.
    g.style_map[STYLE_SANS] = pick_slot(SLOT_SANS, SLOT_MONO);
    g.style_map[STYLE_MONO] = pick_slot(SLOT_MONO, SLOT_SANS);
    g.style_map[STYLE_ICONS] = pick_slot(SLOT_ICONS, NO_SLOT);
    g.style_map[STYLE_BOLD] = slot_loaded(SLOT_BOLD) ? SLOT_BOLD : g.style_map[STYLE_SANS];
    // Serif styles take their own slots at their first request.
    g.style_map[STYLE_SERIF] = g.style_map[STYLE_SERIF_BOLD] = SLOT_SANS;
    // True only when neither the sans nor the mono face opened; a bold or icon face alone is not
    // enough to go on.
    if (g.style_map[STYLE_SANS] == NO_SLOT) {
        line("kernel fallback");
        return false;
    }
    g.raster_buf = map_bytes(RASTER_BYTES);
    g.outline_work = map_bytes(OUTLINE_WORK_BYTES);
    if (!g.raster_buf || !g.outline_work) return false;
    raster::clear_record(&g.raster);
    raster::init(&g.raster, g.raster_buf, RASTER_BYTES);
    g.setup = Setup::Ready;
    trace::Line l("zelglyph: zel fonts=");
    l.unum(g.fonts_loaded).emit();
    return true;
}

bool install() {
    if (!setup()) return false;
    wlib::glyph_set_renderer(render, kern_pair, nullptr);
    return true;
}

void load_fallback_fonts() {
    if (g.fallback_tried) return;
    // Set before loading, so missing files cost one attempt and not one for each unmapped
    // character.
    g.fallback_tried = true;
    load_slot(SLOT_SYMBOLS, SLOT_PATHS[SLOT_SYMBOLS]);
    load_slot(SLOT_EMOJI, SLOT_PATHS[SLOT_EMOJI]);
    trace::Line l("zelglyph: fallback sym=");
    l.unum(g.slots[SLOT_SYMBOLS].loaded).put(" emo=").unum(g.slots[SLOT_EMOJI].loaded).emit();
}

ttf::GlyphId fallback_glyph(std::uint32_t cp, std::uint32_t upem, const ttf::FallbackGlyphFn*) {
    load_fallback_fonts();
    const std::int64_t slots[2] = {SLOT_SYMBOLS, SLOT_EMOJI};
    const ttf::GlyphId tops[2] = {FALLBACK_SYMBOLS, FALLBACK_EMOJI};
    for (int i = 0; i < 2; ++i) {
        const FontSlot& s = g.slots[slots[i]];
        // The asker scales the glyph with its own units per em, so a 1000-unit face cannot serve a
        // 2048-unit one: the glyph would come out at the wrong size. fallback_slot needs no such
        // test, because render takes its scale from the face it ends up with.
        if (!s.loaded || s.face.upem != upem) continue;
        std::uint32_t gid = ttf::cmap_lookup(&s.face, cp);
        // The tag tells the asker which face the id belongs to: glyph 5 of the emoji face becomes
        // 0x2000005.
        if (gid != 0) return gid | tops[i];
    }
    return 0;
}

std::int64_t fallback_slot(std::uint64_t style, std::uint32_t cp) {
    // Tested before the fonts are loaded, so icons and plain ASCII text never cause the fallback
    // files to be read.
    if (style == STYLE_ICONS || cp < 160 || cp > 0x10FFFF) return NO_SLOT;
    load_fallback_fonts();
    if (slot_loaded(SLOT_SYMBOLS) && ttf::cmap_lookup(&g.slots[SLOT_SYMBOLS].face, cp) != 0)
        return SLOT_SYMBOLS;
    if (slot_loaded(SLOT_EMOJI) && ttf::cmap_lookup(&g.slots[SLOT_EMOJI].face, cp) != 0) return SLOT_EMOJI;
    return NO_SLOT;
}

namespace {

// Whether cp lies in one of the generated ranges (first | last << 21,
// ascending).
bool in_ranges(const std::uint64_t* ranges, std::size_t count, std::uint32_t cp) {
    constexpr unsigned LAST_SHIFT = 21; // a code point's bits
    constexpr std::uint64_t FIELD = (std::uint64_t(1) << LAST_SHIFT) - 1;
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        // Finds the first range whose last code point is not below cp. The shift binds tighter
        // than the mask.
        if (cp > (ranges[mid] >> LAST_SHIFT & FIELD))
            lo = mid + 1;
        else
            hi = mid;
    }
    // Only that range can hold cp. With ranges 10..20 and 30..40, cp 25 stops at the second and
    // fails its lower bound, while 45 ends with lo equal to count.
    return lo < count && cp >= (ranges[lo] & FIELD);
}

} // namespace

bool is_zero_width(std::uint32_t cp) {
    // Unicode's default-ignorable code points (joiners, bidi marks,
    // embeddings and isolates, variation selectors, fillers and tags) steer
    // other characters and show nothing. None lies below the soft hyphen.
    return cp >= unidata::IGNORABLE_FIRST && in_ranges(unidata::IGNORABLE, unidata::IGNORABLE_COUNT, cp);
}

bool is_blank(std::uint32_t cp) {
    return in_ranges(unidata::BLANK, unidata::BLANK_COUNT, cp);
}

std::int64_t style_slot(std::uint64_t style) {
    return style < STYLE_COUNT ? g.style_map[style] : NO_SLOT;
}

ttf::FontFace* slot_face(std::int64_t slot) {
    return slot >= 0 && std::uint64_t(slot) < SLOT_COUNT ? &g.slots[slot].face : nullptr;
}

bool slot_loaded(std::int64_t slot) {
    return slot >= 0 && std::uint64_t(slot) < SLOT_COUNT && g.slots[slot].loaded;
}

ttf::FontFace* font_for_style(std::uint64_t style) {
    if (style >= STYLE_COUNT || !setup()) return nullptr;
    // Until this has run, render and kern_pair use the sans slot for serif styles. Afterwards a
    // missing bold serif uses the regular one, and without either the style has no slot and the
    // answer is null.
    if ((style == STYLE_SERIF || style == STYLE_SERIF_BOLD) && !g.serif_tried) {
        g.serif_tried = true;
        load_slot(SLOT_SERIF, SLOT_PATHS[SLOT_SERIF]);
        load_slot(SLOT_SERIF_BOLD, SLOT_PATHS[SLOT_SERIF_BOLD]);
        g.style_map[STYLE_SERIF] = slot_loaded(SLOT_SERIF) ? SLOT_SERIF : NO_SLOT;
        g.style_map[STYLE_SERIF_BOLD] =
            slot_loaded(SLOT_SERIF_BOLD) ? SLOT_SERIF_BOLD : g.style_map[STYLE_SERIF];
    }
    const std::int64_t slot = g.style_map[style];
    if (slot == NO_SLOT) return nullptr;
    ttf::FontFace* f = &g.style_faces[style];
    // The copy is made once and keeps its address. The symbols and emoji slots may still be empty
    // when linked; fallback_glyph fills them in place at the first lookup. Icons get no fallback,
    // as in fallback_slot.
    if (!g.style_built[style]) {
        *f = g.slots[slot].face; // shares the slot's image
        f->loaded = 1;
        if (style != STYLE_ICONS)
            ttf::link_fallbacks(f, &g.slots[SLOT_SYMBOLS].face, &g.slots[SLOT_EMOJI].face, &FALLBACK_FN);
        g.style_built[style] = true;
    }
    return f;
}

// Pixels per font unit in 16.16 fixed point, rounded down: size 16 with 2048 units per em gives
// 512.
std::uint64_t scale_16_16(const ttf::FontFace* face, std::uint64_t size) {
    const std::uint64_t upem = face->upem;
    return upem == 0 ? 0 : (size << 16) / upem;
}

// Turns font units times a 16.16 scale into 26.6 pixels. 1024 units at scale 512 give 524288,
// shifted to 512, which is 8 pixels. Negative products round down, away from zero.
std::int64_t mul_shr10(std::int64_t a, std::int64_t b) {
    return (a * b) >> 10;
}

std::int64_t floor_int(double v) {
    return std::int64_t(geom::floor(v));
}
std::int64_t ceil_int(double v) {
    return std::int64_t(geom::ceil(v));
}

std::uint64_t render(std::uint64_t style, std::uint64_t size, std::uint32_t cp, std::uint8_t* buf,
                     std::uint64_t cap, void*) {
    if (!ready() || size < 1 || size > MAX_RENDER_SIZE || cap < GLYPH_HEADER_BYTES || !buf) return 0;
    const std::int64_t slot = style_slot(style);
    if (!slot_loaded(slot)) return 0;
    // Default-ignorable characters draw nothing, whatever a face maps.
    if (is_zero_width(cp)) {
        write_header(buf, 0, 0, 0, 0, 0);
        return GLYPH_HEADER_BYTES;
    }
    ttf::FontFace* face = &g.slots[slot].face;
    ttf::GlyphId gid = ttf::cmap_lookup(face, cp);
    // If no fallback maps cp either, gid stays 0 and the style's own face draws its glyph 0.
    if (gid == 0) {
        const std::int64_t fb = fallback_slot(style, cp);
        if (fb != NO_SLOT) {
            face = &g.slots[fb].face;
            gid = ttf::cmap_lookup(face, cp);
        }
    }
    const std::int64_t advance =
        mul_shr10(std::int64_t(ttf::advance_units(face, gid)), std::int64_t(scale_16_16(face, size)));
    const double s = double(size) / double(face->upem);
    std::int64_t left = 0, top = 0, w = 0, h = 0;
    std::int32_t x0, y0, x1, y1;
    // The box is rounded outward so that partly covered pixels are kept. At 16 pixels and 2048
    // units per em, x from 100 to 1000 is 0.78 to 7.81, giving left 0 and width 8; y from -20 to
    // 1400 gives top 11 and height 12. A glyph without a box keeps zero sizes and yields a header
    // with just its advance.
    if (ttf::glyph_box(face, gid, &x0, &y0, &x1, &y1) && x1 > x0 && y1 > y0) {
        left = floor_int(x0 * s);
        top = ceil_int(y1 * s);
        w = ceil_int(x1 * s) - left;
        h = top - floor_int(y0 * s);
    }
    if (w < 0 || h < 0 || w > std::int64_t(MAX_GLYPH_SIDE) || h > std::int64_t(MAX_GLYPH_SIDE)) return 0;
    const std::uint64_t uw = std::uint64_t(w), uh = std::uint64_t(h), n = uw * uh;
    if (GLYPH_HEADER_BYTES + n > cap) return 0;
    if (n > 0) {
        raster::Raster* r = &g.raster;
        // top counts upward from the baseline while bitmap rows run downward, hence the sign
        // change.
        if (!raster::begin(r, uw, uh, double(left), double(-top))) return 0;
        if (!ttf::render_glyph_scaled(face, gid, r, g.outline_work, OUTLINE_WORK_BYTES, 0, 0.0, 0.0, s))
            return 0;
        // Asked before any coverage is copied out, so a raster that failed gives 0 and not a
        // damaged bitmap.
        if (!raster::is_ok(r)) return 0;
        raster::finish_bytes(r, buf + GLYPH_HEADER_BYTES, uw);
    }
    // Written last, so a glyph that fails leaves no header behind.
    write_header(buf, uw, uh, left, top, advance);
    return GLYPH_HEADER_BYTES + n;
}

std::int64_t kern_pair(std::uint64_t style, std::uint64_t size, std::uint32_t left, std::uint32_t right,
                       void*) {
    if (!ready()) return 0;
    const std::int64_t slot = style_slot(style);
    if (!slot_loaded(slot)) return 0;
    ttf::FontFace* face = &g.slots[slot].face;
    // A text measured on every paint asks for the same pairs again: the text
    // module's memo answers them by code points, and the tables are searched
    // once a pair. A pair with a side the face does not map has no kerning,
    // whatever the tables say of glyph 0 (the memo's units are the tables'
    // value for it, so only a kerned pair needs the check).
    const std::int32_t units = text::kern_units(face, left, right);
    if (units == 0 || ttf::cmap_lookup(face, left) == 0 || ttf::cmap_lookup(face, right) == 0) return 0;
    // At 16 pixels and 2048 units per em, -128 units become -64, one pixel closer.
    return mul_shr10(units, std::int64_t(scale_16_16(face, size)));
}

// Faces handed out earlier are zeroed and must be requested again. The renderer stays installed
// but answers 0 until the next successful setup.
void reset() {
    for (FontSlot& s : g.slots)
        if (s.image) lx::munmap(s.image, s.image_bytes);
    if (g.raster_buf) lx::munmap(g.raster_buf, RASTER_BYTES);
    if (g.outline_work) lx::munmap(g.outline_work, OUTLINE_WORK_BYTES);
    g = State{};
}

} // namespace glyph
