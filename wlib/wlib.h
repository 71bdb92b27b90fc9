// The window library: windows, widgets, the frame loop and the small drawing
// interface the bar paints with. This header includes the library's module
// headers (state and trace in lib.h, window slots in window.h, widgets and
// regions in widget.h, the canvas event ring in event.h, animations in
// anim.h, the bar's drawing interface in draw.h, the painters' shared
// helpers in kinds.h, the popup menu in menu.h, repaint and present in
// repaint.h, the frame loop in frame.h, pointer input and hit testing in
// pointer.h, keys and focus in keys.h, the hand-over to widget input by
// kind in input.h, the widget kinds and their input in widgets.h, the
// accessibility export in a11y.h) and holds the
// software painter on 0x00RRGGBB pixels, the glyph cache with its text
// functions, and the icon-font glyph operations.
//
// Pixels are 32-bit words 0x00RRGGBB; a top byte of 1 marks a text pixel for
// the window server. Coordinates and sizes are unsigned: a coordinate that
// went negative by subtraction is huge and lies outside every clip.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/calls.h"
#include "abi/glyph.h"
#include "wlib/a11y.h"
#include "wlib/anim.h"
#include "wlib/draw.h"
#include "wlib/event.h"
#include "wlib/frame.h"
#include "wlib/input.h"
#include "wlib/keys.h"
#include "wlib/kinds.h"
#include "wlib/lib.h"
#include "wlib/menu.h"
#include "wlib/pointer.h"
#include "wlib/repaint.h"
#include "wlib/widget.h"
#include "wlib/widgets.h"
#include "wlib/window.h"

namespace wlib {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u32 = std::uint32_t;

// ---- software painter ----------------------------------------------------

inline constexpr u32 TEXT_MARK = 0x01000000u;
inline constexpr u64 MAX_RADIUS = 24;

// Stores a word inside the paint clip and the strip; else nothing.
void put_pixel(u64 x, u64 y, u32 word);
// The stored word inside the strip (the clip does not apply), else 0.
u32 get_pixel(u64 x, u64 y);
// The steps i in [0, n) for which start + i (a column, or a row when rows)
// lies where put_pixel writes: one run [*i0, *i1), empty when none does.
// Drawing loops cut themselves to it.
void clip_steps(u64 start, u64 n, bool rows, u64* i0, u64* i1);
// (src * alpha + dst * (255 - alpha) + 127) / 255
u64 mix_channel(u64 src, u64 dst, u64 alpha);
// alpha 0 keeps dst whole (a text mark too); 255 or more gives src.
u32 blend(u32 dst, u32 src, u64 alpha);

void soft_fill_rect(u64 x, u64 y, u64 w, u64 h, u32 colour);
void soft_hline(u64 x, u64 y, u64 length, u32 colour);
void soft_vline(u64 x, u64 y, u64 length, u32 colour);
void soft_rect_outline(u64 x, u64 y, u64 w, u64 h, u32 colour);
void soft_round_rect(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 colour);
void soft_round_rect_bordered(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 border_width, u32 border_colour,
                              u32 fill_colour);
void soft_round_ring(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 colour);
void soft_shadow(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 opacity_percent, u64 layers, u32 colour);
void soft_shadow_ring(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 colour, u64 alpha);
void soft_divider(u64 x, u64 y, u64 length, u32 colour);

// The radius a rounded shape of this painter draws with: at most 24, then
// at most half the width, then at most half the height.
u64 radius_cap(u64 r, u64 w, u64 h);
// Coverage 0..255 of pixel (px, py) by the disc of radius r around (cx, cy),
// from a 4 x 4 grid of samples.
u64 disc_coverage(u64 px, u64 py, u64 cx, u64 cy, u64 r);
// Coverage of a rounded-corner pixel a, b whole pixels from the corner
// circle's centre.
u64 corner_coverage(u64 a, u64 b, u64 r);

// Text marks: only while windows are translucent and no strut is reserved.
void mark_rect(u64 x, u64 y, u64 w, u64 h);
void mark_text(u64 x, u64 y, u64 w, u64 h);

// ---- glyph cache and text --------------------------------------------------

inline constexpr std::size_t GLYPH_SLOTS = 512;
// The glyph record and the font service are shared with the stand-in
// (abi/glyph.h, abi/calls.h).
using kabi::GLYPH_HEADER, kabi::GLYPH_MAX_SIDE;
// The fill buffer holds the largest glyph the record allows.
inline constexpr u64 GLYPH_BUFFER = GLYPH_HEADER + GLYPH_MAX_SIDE * GLYPH_MAX_SIDE;
// Sizes the cache key can hold; larger sizes have no glyphs.
inline constexpr u64 GLYPH_SIZE_LIMIT = 256;
using kabi::FONT_UI, kabi::FONT_MONO, kabi::FONT_ICON;
using kabi::SYS_FONT_GLYPH, kabi::SYS_FONT_KERN;
// The record the font service or a renderer writes: this header, then
// width * height coverage bytes row by row.
using kabi::KernelGlyph;

struct GlyphSlot {
    u64 key; // 0 = empty
    u64 width, height;
    i64 left, top;
    i64 advance; // 26.6
    const std::uint8_t* bitmap;
};

// A renderer answers the bytes written (a KernelGlyph) or 0 to decline,
// which sends the request to the kernel.
using GlyphRenderFn = u64 (*)(u64 font, u64 size, u32 code, std::uint8_t* buf, u64 cap, void* closure);
using GlyphKernFn = i64 (*)(u64 font, u64 size, u32 left, u32 right, void* closure);

// Installs the renderer, empties every slot and gives the bitmaps back.
void glyph_set_renderer(GlyphRenderFn render, GlyphKernFn kern, void* closure);
bool glyph_renderer_installed();
// Back to the cache at process start: no renderer, every slot empty (reset()).
void glyph_reset();

u64 glyph_key(u64 font, u64 size, u64 code);
// Slot index, or -1 when the glyph is missing. A full table is emptied
// (with its bitmaps) to make room: a slot index or bitmap is good only until
// the next lookup.
i64 glyph_lookup(u64 font, u64 size, u64 code);
const GlyphSlot* glyph_slot(i64 slot); // null outside the table
i64 glyph_kern(u64 font, u64 size, u32 left, u32 right);
// Bump allocation from 64 KiB blocks, 16-byte granules; null above 64 KiB
// or when no block can be mapped. The blocks live until the table is next
// emptied.
std::uint8_t* glyph_alloc(u64 n);
void glyph_blit(i64 slot, u64 x, u64 baseline, u32 colour);

// Decodes one character of UTF-8 at text[i], never reading at or past n;
// a maximal ill-formed subsequence becomes U+FFFD (utf8::decode). Answers
// the code point and stores the sequence length in *len (at least 1).
u32 utf8_decode(const char* text, u64 n, u64 i, u64* len);

u64 text_draw(u64 font, u64 size, u64 x, u64 baseline, const char* text, u64 n, u32 colour);
u64 text_width(u64 font, u64 size, const char* text, u64 n);
// Whether the text reads right to left (its first strong character is of a
// right-to-left script, as the toolkit's text layer judges): a painter
// puts such a text at the right of its room. False without the toolkit.
bool text_reads_rtl(u64 font, u64 size, const char* text, u64 n);
u64 text_x_of_index(u64 font, u64 size, const char* text, u64 n, u64 index);
u64 text_index_at(u64 font, u64 size, const char* text, u64 n, u64 offset);
// A forward walk over one text answering text_x_of_index for character
// starts in increasing order, each pair kerned once: a painter placing a
// text character by character measures it once rather than once a
// character. Any other index is measured afresh, so every answer equals
// text_x_of_index's.
struct TextCursor {
    u64 font, size;
    const char* text;
    u64 n;
    u64 at;  // the current character's start
    u64 len; // and its length in bytes
    u32 cp;  // the current character; 0 past the end or at a NUL
    u64 pen; // 26.6, after the current character's kerning
};
TextCursor text_cursor(u64 font, u64 size, const char* text, u64 n);
u64 text_cursor_x(TextCursor* c, u64 index);
u64 text_ascent(u64 font, u64 size);
// The rows the text's glyphs reach above the baseline (its tallest ink)
// and below it (its descenders); 0 for a text without any, or without
// glyphs.
u64 text_rise(u64 font, u64 size, const char* text, u64 n);
u64 text_descent(u64 font, u64 size, const char* text, u64 n);
u64 line_height(u64 size);
u64 digit_width(u64 size);

// Text shortening: prefixes end on character boundaries inside n bytes.
inline constexpr std::size_t ELLIPSIS_KEEP = 188;
u64 fit_prefix(u64 font, u64 size, const char* text, u64 n, u64 max_w);
// 0 when the text fits (draw it unchanged); else the length of the
// shortened text with "..." in ellipsis_text().
u64 ellipsize(u64 font, u64 size, const char* text, u64 n, u64 max_w);
const char* ellipsis_text();
u64 wrap_point(u64 font, u64 size, const char* text, u64 n, u64 max_w);

// ---- icon-font glyphs ------------------------------------------------------

bool icon_font_ready();
u64 icon_glyph_width(u32 code, u64 size);
u64 icon_glyph_height(u32 code, u64 size);
bool icon_glyph_draw(u32 code, u64 x, u64 y, u64 size, u32 colour);
bool icon_glyph_draw_vcentred(u32 code, u64 x, u64 y, u64 h, u64 size, u32 colour);
bool icon_glyph_draw_centered(u32 code, u64 x, u64 y, u64 w, u64 h, u64 size, u32 colour);

// ---- the toolkit's canvas bridge -------------------------------------------

// The drawing calls the library's painters make for shapes and images. The
// toolkit fills them at set-up with its vector painter (which may still
// fall back to the software painter); until then, and for every member
// left null, the software painter draws. Coordinates are window
// coordinates, colours 0xRRGGBB. A call that answers false refused: the
// caller draws otherwise.
struct Bridge {
    bool (*fill_panel)(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 fill, u32 border_colour, u64 border_width);
    bool (*fill_panel_square)(u64 x, u64 y, u64 w, u64 h, u32 colour);
    bool (*stroke_round_rect)(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 colour);
    void (*fill_rect)(u64 x, u64 y, u64 w, u64 h, u32 colour);
    void (*hline)(u64 x, u64 y, u64 length, u32 colour);
    void (*vline)(u64 x, u64 y, u64 length, u32 colour);
    void (*pixel)(u64 x, u64 y, u32 colour);
    void (*rect_outline)(u64 x, u64 y, u64 w, u64 h, u32 colour);
    // Top and left edges in light, bottom and right in dark; exchanged by swap.
    void (*bevel)(u64 x, u64 y, u64 w, u64 h, u32 light, u32 dark, bool swap);
    void (*fill_round_rect)(u64 x, u64 y, u64 w, u64 h, u64 radius, u32 colour);
    void (*round_outline)(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 colour);
    void (*framed_round_rect)(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u32 frame, u32 fill);
    void (*soft_shadow)(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 opacity_percent, u64 layers, u32 colour);
    // An image of w x h pixels (rows w * 4 bytes apart) scaled into the box
    // and turned by flags & 3 quarter turns. The software default refuses.
    bool (*draw_image)(const void* pixels, u64 w, u64 h, u64 flags, u64 x, u64 y, u64 dest_w, u64 dest_h);
    // A widget face painted as a toolkit element; state 1 hover, 2 pressed,
    // 3 disabled, 4 focused. The software default refuses.
    bool (*draw_icon)(u64 kind, u64 x, u64 y, u64 w, u64 h, u64 state, i64 value);
    void (*set_icon_highlight)(bool on);
    void (*set_radius_log)(bool on);
    // One bullet per UTF-8 character while it fits; the bytes written. The
    // default writes nothing, so a secret never shows.
    u64 (*mask_password)(const char* text, u64 length, char* out, u64 capacity);
    // Text that needs shaping (a right-to-left or joining script) measured
    // and drawn by the toolkit's text layer, in visual order with its joined
    // forms; the glyph cache cannot shape. Only texts with a byte above
    // 0x7F are offered. False declines, and the text goes character by
    // character through the glyph cache; the defaults decline.
    bool (*shaped_width)(u64 font, u64 size, const char* text, u64 n, u64* width);
    bool (*shaped_draw)(u64 font, u64 size, u64 x, u64 baseline, const char* text, u64 n, u32 colour,
                        u64* end);
    // Whether such a text reads right to left; the default says no.
    bool (*shaped_rtl)(u64 font, u64 size, const char* text, u64 n);
};

// Installs the toolkit's calls; null restores the software painter whole.
void set_bridge(const Bridge* calls);
const Bridge& bridge();

} // namespace wlib
