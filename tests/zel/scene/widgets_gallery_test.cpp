// Draws every element kind 0 to 22 in each visual state (normal, hover,
// pressed, focused, disabled, selected), with a scroll view, a masked field
// and vertical controls below, light and dark, at UI scales 1 and 2; writes
// it as widgets-gallery.png into the build directory, for looking at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/png.h"
#include "ui_fixture.h"
#include "zel/scene/scroll.h"
#include "zel/scene/style.h"
#include "zel/scene/widget.h"
#include "zel/text/edit.h"

namespace {

using namespace element;
using palette::ref_role;
using uitest::Px;
using uitest::Ui;

// Logical pixels of one panel: a name column, six state columns, one row
// per kind, and a strip of extras below.
constexpr int NAME_W = 96, COL_W = 132, HEAD_H = 26, ROW_H = 44, EXTRA_H = 130;
// Both arrays of names and STATE_FLAGS are sized by these, and the loops in draw() run over them.
constexpr int KINDS = 23, STATES = 6;
// This gives 96 + 6 * 132 + 8 = 896 by 26 + 23 * 44 + 130 = 1168 logical pixels; the sheet is laid
// out in multiples of these.
constexpr int PANEL_W = NAME_W + STATES * COL_W + 8, PANEL_H = HEAD_H + KINDS * ROW_H + EXTRA_H;

// Indexed by the kind's number, so the order has to follow the element kinds.
const char* const KIND_NAMES[KINDS] = {
    "0 plain",      "1 label",  "2 button",   "3 toggle",     "4 check box",  "5 radio",
    "6 text field", "7 slider", "8 progress", "9 dropdown",   "10 list box",  "11 tab",
    "12 band",      "13 card",  "14 scroll",  "15 separator", "16 group box", "17 input box",
    "18 input b",   "19 flat",  "20 panel",   "21 badge",     "22 chip",
};
const char* const STATE_NAMES[STATES] = {"normal", "hover", "pressed", "focused", "disabled", "selected"};
// In the order of STATE_NAMES. A pressed element is hovered too, and the disabled one also holds
// the focus, to show how the two look together.
const std::uint32_t STATE_FLAGS[STATES] = {
    0, bit::hover, bit::hover | bit::pressed, bit::focused, bit::disabled | bit::focused, bit::selected};

// Draws one panel onto the canvas of u. Positions are logical pixels, and at() multiplies them by
// k; code that bypasses at(), such as the scroll view, has to do so itself.
struct Panel {
    Ui& u;
    double k;                      // the UI scale
    std::vector<std::string> keep; // texts outlive their elements

    uictx::UiContext* ctx() { return &u.ctx; }
    Element at(std::uint32_t kind, double x, double y, double w, double h) {
        return uitest::make(kind, x * k, y * k, w * k, h * k);
    }
    void text(Element* e, const char* s) { set_text(e, s, std::strlen(s)); }
    // Paints at once, so its element need not outlive the call.
    void caption(double x, double y, double w, const char* s) {
        Element e = at(label, x, y, w, 16);
        text(&e, s);
        style::with_font(&e.style, &e.style, 0, 11);
        style::with_text_colour(&e.style, &e.style, ref_role(palette::text_secondary));
        widget::paint_any(ctx(), &e);
    }

    // A text field shows the contents of an edit buffer and not the element's text, so it is
    // painted apart from the other kinds. The buffer and its bytes are locals, which is enough
    // because the field is painted before the return.
    void text_field_cell(int col, double x, double y) {
        static const char* const words = "Search the web";
        Element e = at(text_field, x, y, 116, 32);
        set_flags(&e, STATE_FLAGS[col]);
        style::with_padding(&e.style, &e.style, 8, 0);
        std::uint8_t bytes[64];
        edit::EditBuffer b;
        edit::clear(&b);
        edit::init(&b, bytes, sizeof bytes);
        edit::insert(&b, reinterpret_cast<const std::uint8_t*>(words), std::strlen(words));
        // Equal ends make a caret, here right after "Search".
        edit::set_selection(&b, 6, 6);
        if (col == 2) b.comp_start = 0, b.comp_end = 6; // composing
        // The ends are given backwards and cover "the", bytes 7 up to 10.
        if (col == 5) edit::set_selection(&b, 10, 7);   // a selection
        widget::paint_text_field(ctx(), &e, &b, true, 0, 0, 0);
    }

    // Starts from a box of 116 by 32 and lets each kind change its text, value or box. Lower kinds
    // move down by half the height they give up, so they stay centred in the row: a slider of 24
    // moves by 4, a scroll bar of 12 by 10.
    void cell(std::uint32_t kind, int col, double x, double y) {
        static const std::int64_t LEVELS[STATES] = {200, 400, 500, 600, 700, 900};
        static const char* const TONES[STATES] = {"0", "1", "2", "3", "4", "5"};
        // On from the pressed column onwards, so both the off and the on look appear in each row
        // of toggles and radios.
        const bool on = col >= 2;
        double ex = x, ey = y, ew = 116, eh = 32;
        const char* words = nullptr;
        std::int64_t value = 0;
        switch (kind) {
        case plain:
            words = "Plain";
            break;
        case label:
            words = "Label";
            break;
        case button:
            words = "Button";
            break;
        case toggle:
            words = "Toggle", value = on;
            break;
        case check_box:
            // The focused column takes the value 2, a third look besides 0 and 1.
            words = "Check", value = col == 3 ? 2 : on;
            break;
        case radio:
            words = "Radio", value = on;
            break;
        case text_field:
            text_field_cell(col, x, y);
            return;
        case slider:
            value = LEVELS[col], eh = 24, ey += 4;
            break;
        case progress_bar:
            value = LEVELS[col], eh = 20, ey += 6;
            break;
        case dropdown:
            words = "Choose";
            break;
        case tab:
            words = "Tab";
            break;
        case ruled_band:
            words = "Band";
            break;
        case card:
            words = "Card";
            break;
        case scroll_bar:
            value = LEVELS[col], eh = 12, ey += 10;
            break;
        case separator:
            eh = 1, ey += 16;
            break;
        case group_box:
            words = "Group", ey += 8, eh = 26;
            break;
        case flat_button:
            words = "Flat";
            break;
        case titled_panel:
            words = "Panel";
            break;
        case badge:
            // The value selects a different look for each column, and the text names that value. A
            // width of 40 is centred by (116 - 40) / 2 = 38.
            words = TONES[col], value = col, ew = 40, ex += 38, eh = 22, ey += 5;
            break;
        case frosted_chip:
            words = "Chip";
            break;
        default:
            // Kinds without a case of their own, 10, 17 and 18, are drawn as empty boxes.
            break;
        }
        Element e = at(kind, ex, ey, ew, eh);
        if (words) text(&e, words);
        set_value(&e, value);
        // Only the scroll bar gets an extent, to go with the position in its value.
        if (kind == scroll_bar) set_extent(&e, 300, 0);
        set_flags(&e, STATE_FLAGS[col]);
        widget::paint_any(ctx(), &e);
    }

    // Everything here has to fit in EXTRA_H: 4 above the caption, 20 for it and 96 for the view
    // make 120 of the 130.
    void extras(double y) {
        caption(8, y, 400, "Scroll view (bars hovered and not), masked field, vertical controls");
        y += 20;
        // A scroll view over a list of rows, scrolled part way.
        scroll::ScrollState sv{};
        // The scroll state works in device pixels, so the thickness is scaled by hand like the
        // sizes below.
        sv.bar_thickness = std::int64_t(10 * k);
        scroll::set_viewport(&sv, 8 * k, y * k, 260 * k, 96 * k);
        scroll::set_content_size(&sv, 400 * k, 360 * k);
        // Within range: the content exceeds the view by 140 across and 264 down, so both bars
        // stand part way.
        scroll::set_offset(&sv, 40 * k, 70 * k);
        Element frame = at(list_box, 8, y, 260, 96);
        widget::paint_any(ctx(), &frame);
        // The clip is popped only if the push succeeded, and the rows are drawn only then.
        if (scroll::push_clip(ctx(), &sv)) {
            for (int i = 0; i < 12; ++i) {
                // The row is painted in this same turn, before the next push_back can move the
                // strings.
                keep.push_back("Row " + std::to_string(i + 1) +
                               " of the scrolled content, wider than its view");
                Element row = uitest::make(label, scroll::content_x(&sv) + 8 * k,
                                           scroll::content_y(&sv) + i * 30 * k, 390 * k, 30 * k);
                set_text(&row, keep.back().data(), keep.back().size());
                if (i % 2) style::with_background(&row.style, &row.style, ref_role(palette::panel_bg));
                widget::paint_any(ctx(), &row);
            }
            scroll::pop_clip(ctx(), &sv);
        }
        // Comes after the pop, so the bars lie on top of the rows and outside their clip.
        scroll::paint_bars(ctx(), &sv);
        // The same bars under the pointer and pressed, beside the view.
        element::Element bar;
        scroll::bar_element(&bar, &sv, true, scroll::v_position(&sv));
        // The view ends at 8 + 260 = 268, so this copy stands clear of it.
        bar.x = 276 * k;
        set_hover(&bar, 1);
        widget::paint(ctx(), &bar);
        scroll::bar_element(&bar, &sv, false, scroll::h_position(&sv));
        bar.x = 300 * k, bar.y = (y + 80) * k, bar.w = 180 * k;
        set_pressed(&bar, 1);
        widget::paint(ctx(), &bar);

        // A masked, focused field.
        std::uint8_t bytes[64];
        edit::EditBuffer b;
        edit::clear(&b);
        edit::init(&b, bytes, sizeof bytes);
        edit::insert(&b, reinterpret_cast<const std::uint8_t*>("secret"), 6);
        Element f = at(text_field, 300, y, 180, 32);
        set_masked(&f, 1);
        set_focused(&f, 1);
        widget::paint_text_field(ctx(), &f, &b, true, 0, 0, 0);
        // A frosted chip with effects on, over a coloured band.
        painter::fill_rect(&u.p, palette::role_colour(&u.pal, palette::accent), 500 * k, y * k, 140 * k,
                           32 * k);
        // Switched on for this chip alone and set back right after, so the elements that follow
        // are drawn without effects. The band is filled first, because the chip needs something
        // behind it.
        u.pal.metrics[palette::effects_level] = 1;
        Element chip = at(frosted_chip, 520, y + 4, 100, 24);
        text(&chip, "Frosted");
        widget::paint_any(ctx(), &chip);
        u.pal.metrics[palette::effects_level] = 0;
        // Vertical slider and progress.
        for (int i = 0; i < 3; ++i) {
            // Nothing but the shape, taller than wide, makes this slider vertical.
            Element s = at(slider, 660 + i * 30, y, 24, 96);
            set_value(&s, 250 * (i + 1));
            // Takes every second state: normal, pressed and disabled.
            set_flags(&s, STATE_FLAGS[i * 2]);
            widget::paint_any(ctx(), &s);
        }
        Element p = at(progress_bar, 300, y + 48, 180, 20);
        set_value(&p, 640);
        widget::paint_any(ctx(), &p);
    }

    void draw() {
        for (int c = 0; c < STATES; ++c)
            caption(NAME_W + c * COL_W + 8, 6, COL_W - 16, STATE_NAMES[c]);
        for (std::uint32_t kind = 0; kind < KINDS; ++kind) {
            const double y = HEAD_H + kind * ROW_H;
            caption(8, y + 14, NAME_W - 8, KIND_NAMES[kind]);
            for (int c = 0; c < STATES; ++c)
                cell(kind, c, NAME_W + c * COL_W + 8, y + 6);
        }
        extras(HEAD_H + KINDS * ROW_H + 4);
    }
};

using WidgetsGallery = uitest::Fonts;

// The two panels at scale 1 stand side by side in the top strip. Each panel at scale 2 fills the
// whole width and two strips of height, so the sheet is 2 panels wide and 1 + 2 + 2 = 5 high.
TEST_F(WidgetsGallery, WritesSheet) {
    struct Sheet {
        bool dark;
        int scale;
        int ox, oy;
    } sheets[] = {
        {false, 1, 0, 0},
        {true, 1, PANEL_W, 0},
        {false, 2, 0, PANEL_H},
        {true, 2, 0, PANEL_H * 3},
    };
    const int W = PANEL_W * 2, H = PANEL_H * 5;
    std::vector<std::uint32_t> out(std::size_t(W) * H, 0);
    for (const Sheet& s : sheets) {
        // Each panel gets its own canvas, palette and scale and is copied into the sheet
        // afterwards.
        Ui u(PANEL_W * s.scale, PANEL_H * s.scale, s.dark, std::uint64_t(s.scale) * 1000);
        painter::set_font(&u.p, sans);
        u.ground(palette::window_bg);
        Panel{u, double(s.scale), {}}.draw();

        // A few probes: a resting button's face, a selected button's accent,
        // a checked box, the disabled slider's dot, a card's face.
        const int k = s.scale;
        // Repeats the cell positions used in draw(), so a change to the layout there has to be
        // made here as well.
        const auto cell_px = [&](int kind, int col, int dx, int dy) {
            return u.get((NAME_W + col * COL_W + 8 + dx) * k, (HEAD_H + kind * ROW_H + 6 + dy) * k);
        };
        // The point 10, 16 lies in the button's face, half way down and left of the centred word.
        EXPECT_EQ(u.role_px(palette::control_bg), cell_px(button, 0, 10, 16));
        EXPECT_EQ(u.role_px(palette::accent), cell_px(button, 5, 10, 16));
        // Column 2 is the first in which the box is checked.
        EXPECT_EQ(u.role_px(palette::accent), cell_px(check_box, 2, 10, 8));
        EXPECT_EQ(u.role_px(palette::card_bg), cell_px(card, 0, 10, 16));
        // Read near the top right corner, in the margin where nothing is drawn over the ground.
        EXPECT_EQ(u.role_px(palette::window_bg), u.get(u.c.width - 2, 2));

        for (int y = 0; y < u.c.height; ++y)
            for (int x = 0; x < u.c.width; ++x) {
                const Px p = u.get(x, y);
                // The palette keeps colours in the canvas's order (see
                // palette.h): the bytes read back as 0xRRGGBB words.
                out[std::size_t(s.oy + y) * W + std::size_t(s.ox + x)] =
                    std::uint32_t(p.b) << 16 | std::uint32_t(p.g) << 8 | std::uint32_t(p.r);
            }
    }
    const std::string path = std::string(TEST_BINARY_DIR) + "/widgets-gallery.png";
    EXPECT_TRUE(host::png::write(path.c_str(), out.data(), W, H, W));
}

} // namespace
