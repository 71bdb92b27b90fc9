/*
 * Answers requests for glyph bitmaps and pair kerning, either from font files through FreeType or
 * from boxes computed by formula. install() hooks both calls into the gateway; sys_glyph then goes
 * through the public glyph(), which checks the arguments, while sys_kern checks its own. Both
 * branch on the shared g_synthetic flag, which a scenario or set_synthetic may flip between calls.
 * Either glyph path hands its metrics to put_header before it writes coverage.
 */
#include "host/fontsvc.h"

#include <cstring>
#include <string>

#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/glyph.h"
#include "host/gateway.h"
#include "host/host.h"
#include "host/scenario.h"

#ifdef TASKBAR_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace host::fontsvc {
namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 HEADER = kabi::GLYPH_HEADER, MAX_SIDE = kabi::GLYPH_MAX_SIDE, FONTS = kabi::FONT_COUNT;
// Pixel sizes the service renders; the largest code point there is.
constexpr u64 MAX_SIZE = 512, MAX_CODE = 0x10FFFF;
constexpr std::size_t PATH_CAP = 4096;
constexpr u64 PX = 64;                  // one pixel in 26.6
constexpr u64 MONO_ADVANCE_PER_PX = 40; // the synthetic mono face advances 0.625 em
constexpr std::uint8_t COVERED = 255;

#ifdef TASKBAR_HAVE_FREETYPE
bool g_synthetic = false;
#else
bool g_synthetic = true;
#endif

bool is_pua(u64 cp) {
    return cp >= kabi::ICON_FIRST && cp <= kabi::ICON_LAST;
}

// Writes the header and reserves the coverage; null when it does not fit.
std::uint8_t* put_header(std::uint8_t* buf, u64 cap, u64 w, u64 h, i64 left, i64 top, i64 advance) {
    // The order matters: cap is compared with HEADER before the unsigned subtraction, which would
    // otherwise wrap to a huge room, and both sides are bounded before they are multiplied.
    if (w > MAX_SIDE || h > MAX_SIDE || cap < HEADER || (cap - HEADER) < w * h) return nullptr;
    const kabi::KernelGlyph g{w, h, left, top, advance, w * h};
    std::memcpy(buf, &g, sizeof g);
    return buf + HEADER;
}

i64 synth_glyph(u64 font, u64 size, u64 cp, std::uint8_t* buf, u64 cap) {
    // Icon code points exist in the icon font alone, and the other fonts have everything else.
    if (font == kabi::FONT_ICON ? !is_pua(cp) : is_pua(cp)) return kabi::E_NOENT;
    u64 w, h;
    i64 left, top, advance;
    if (font == kabi::FONT_ICON) {
        w = h = size, left = 0, top = i64(size), advance = i64(size * PX);
    } else {
        // At size 16 the box is 8 by 12 and both advances come to 640, ten pixels: (8 + 2) * 64
        // for the UI font, 16 * 40 for mono. The fallback to 1 keeps size 1 from giving an empty
        // box.
        w = size / 2 > 0 ? size / 2 : 1;
        h = size * 3 / 4 > 0 ? size * 3 / 4 : 1;
        left = 1, top = i64(h);
        advance = font == kabi::FONT_UI ? i64((w + 2) * PX) : i64(size * MONO_ADVANCE_PER_PX);
        // Comes after the advance is set, so a space has no coverage yet still moves the pen.
        if (cp == ' ') w = h = 0, left = top = 0;
    }
    std::uint8_t* cov = put_header(buf, cap, w, h, left, top, advance);
    if (!cov) return kabi::E_TOOBIG;
    for (u64 y = 0; y < h; ++y) {
        for (u64 x = 0; x < w; ++x) {
            // A box with a side below 3 has no interior to frame, so it is fully covered.
            bool frame = w >= 3 && h >= 3 && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
            cov[y * w + x] = frame ? SYNTH_FRAME : COVERED;
        }
    }
    return i64(HEADER + w * h);
}

i64 synth_kern(u64 font, u64 size, u64 l, u64 r) {
    if (font != kabi::FONT_UI && font != kabi::FONT_MONO) return 0;
    // In 26.6 units: at size 16 this is -64, one pixel closer.
    if ((l == 'A' && r == 'V') || (l == 'V' && r == 'A')) return -i64(size * 4);
    if (l == 'T' && r == 'o') return -i64(size * 2);
    return 0;
}

#ifdef TASKBAR_HAVE_FREETYPE

const char* const FILES[FONTS] = {"/lib/sans.ttf", "/lib/mono.ttf", "/lib/icons.ttf"};

FT_Library g_lib = nullptr;
bool g_lib_failed = false;
FT_Face g_face[FONTS] = {};
bool g_face_failed[FONTS] = {};

// Opens a face on first use and keeps it for later calls. A failure is remembered per font, so the
// file is tried and the message printed once.
FT_Face face(u64 font) {
    if (font >= FONTS || g_face_failed[font]) return nullptr;
    if (g_face[font]) return g_face[font];
    if (!g_lib && !g_lib_failed && FT_Init_FreeType(&g_lib) != 0) {
        g_lib = nullptr;
        g_lib_failed = true;
    }
    char path[PATH_CAP];
    if (!g_lib || !host::system_path(FILES[font], path, sizeof path) ||
        FT_New_Face(g_lib, path, 0, &g_face[font]) != 0) {
        g_face[font] = nullptr;
        g_face_failed[font] = true;
        host::message("font service: cannot load %s", FILES[font]);
        return nullptr;
    }
    return g_face[font];
}

i64 real_glyph(u64 font, u64 size, u64 cp, std::uint8_t* buf, u64 cap) {
    FT_Face f = face(font);
    if (!f) return kabi::E_NOENT;
    FT_UInt gi = FT_Get_Char_Index(f, FT_ULong(cp));
    if (gi == 0) return kabi::E_NOENT;
    // Calls of different sizes share the face, so the size is set before each load. Width 0 means
    // the same as the height.
    if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(size)) != 0) return kabi::E_INVAL;
    if (FT_Load_Glyph(f, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return kabi::E_NOENT;
    FT_GlyphSlot g = f->glyph;
    const FT_Bitmap& bm = g->bitmap;
    u64 w = bm.width, h = bm.rows;
    if (w == 0 || h == 0) w = h = 0;
    // The unhinted advance, 16.16 -> 26.6, so kerning and advances agree.
    i64 advance = i64(g->linearHoriAdvance) >> 10;
    std::uint8_t* cov = put_header(buf, cap, w, h, g->bitmap_left, g->bitmap_top, advance);
    if (!cov) return kabi::E_TOOBIG;
    for (u64 y = 0; y < h; ++y) {
        // The pitch is negative when rows are stored bottom up, hence the signed arithmetic.
        const unsigned char* row = bm.buffer + i64(y) * bm.pitch;
        for (u64 x = 0; x < w; ++x) {
            std::uint8_t c;
            // One bit per pixel, leftmost in the high bit: x = 10 reads byte 1 shifted right by 5.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                c = (row[x >> 3] >> (7 - (x & 7))) & 1 ? COVERED : 0;
            else
                c = row[x];
            cov[y * w + x] = c;
        }
    }
    return i64(HEADER + w * h);
}

i64 real_kern(u64 font, u64 size, u64 l, u64 r) {
    FT_Face f = face(font);
    if (!f || !FT_HAS_KERNING(f)) return 0;
    FT_UInt a = FT_Get_Char_Index(f, FT_ULong(l)), b = FT_Get_Char_Index(f, FT_ULong(r));
    // Kerning is scaled to the face's current size, so that must be set first. A failure here
    // counts as no kerning.
    if (a == 0 || b == 0 || FT_Set_Pixel_Sizes(f, 0, FT_UInt(size)) != 0) return 0;
    FT_Vector v;
    if (FT_Get_Kerning(f, a, b, FT_KERNING_UNFITTED, &v) != 0) return 0;
    return i64(v.x);
}

#endif

// SYS_FONT_GLYPH: (font, size, code point, buffer, capacity).
i64 sys_glyph(const u64 a[6]) {
    return glyph(a[0], a[1], a[2], reinterpret_cast<std::uint8_t*>(a[3]), a[4]);
}

// SYS_FONT_KERN: (font, size, left, right).
i64 sys_kern(const u64 a[6]) {
    u64 font = a[0], size = a[1];
    // Bad arguments answer 0, no kerning, where glyph() answers an error.
    if (font >= FONTS || size == 0 || size > MAX_SIZE) return 0;
#ifdef TASKBAR_HAVE_FREETYPE
    if (!g_synthetic) return real_kern(font, size, a[2], a[3]);
#endif
    return synth_kern(font, size, a[2], a[3]);
}

// Scenario: "fonts synthetic" or "fonts real".
bool setup_fonts(const scenario::Words& w, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    if (w[1] == "synthetic") {
        set_synthetic(true);
        return true;
    }
    // Checked here because set_synthetic(false) without FreeType would stay synthetic and report
    // nothing.
    if (w[1] == "real" && real_available()) {
        set_synthetic(false);
        return true;
    }
    *err = w[1] == "real" ? "fonts: built without FreeType" : "fonts: synthetic or real";
    return false;
}

} // namespace

bool install() {
    return gateway::add(kabi::SYS_FONT_GLYPH, sys_glyph) && gateway::add(kabi::SYS_FONT_KERN, sys_kern) &&
           scenario::add_setup("fonts", setup_fonts);
}

std::int64_t glyph(std::uint64_t font, std::uint64_t size, std::uint64_t cp, std::uint8_t* buf,
                   std::uint64_t cap) {
    if (font >= FONTS || size == 0 || size > MAX_SIZE || cp == 0 || cp > MAX_CODE) return kabi::E_INVAL;
    if (!buf) return kabi::E_FAULT;
    if (cap < HEADER) return kabi::E_TOOBIG;
#ifdef TASKBAR_HAVE_FREETYPE
    if (!g_synthetic) return real_glyph(font, size, cp, buf, cap);
#endif
    return synth_glyph(font, size, cp, buf, cap);
}

void set_synthetic(bool on) {
    g_synthetic = on || !real_available();
}
bool synthetic() {
    return g_synthetic;
}

bool real_available() {
#ifdef TASKBAR_HAVE_FREETYPE
    return true;
#else
    return false;
#endif
}

} // namespace host::fontsvc
