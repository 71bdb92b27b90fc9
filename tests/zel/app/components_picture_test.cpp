// Pictures of the in-window components for people to look at, with a few
// of their pixels checked: components-menu-dialog.png (an open menu under a
// button-list dialog with a progress bar: the overlays in their order, menu
// then dialog) and components-textarea-picker.png (a focused text area, a
// picker with a selection and a turned one).
#include <cmath>
#include <string>
#include <vector>

#include "components_fixture.h"
#include "host/png.h"
#include "zel/app/dialog.h"
#include "zel/app/menu.h"
#include "zel/app/picker.h"
#include "zel/app/textarea.h"

namespace {

using namespace comptest;

void write_png(const char* name) {
    const std::string path = std::string(TEST_BINARY_DIR) + "/" + name;
    EXPECT_TRUE(host::png::write(path.c_str(), zel::surface_pixels(), int(app::width()), int(app::height()),
                                 int(app::width())));
}

class Pictures : public Window {};

TEST_F(Pictures, MenuUnderADialog) {
    ASSERT_TRUE(open([] {
        const u64 root = zel::content_root();
        zel::add_label(root, "Documents");
        const u64 row = zel::add_box(root);
        zel::add_button(row, "File", 1);
        zel::add_button(row, "Edit", 2);
        zel::add_button(row, "View", 3);
        zel::add_secondary_label(root, "12 items, 3 selected");
    }));
    ASSERT_TRUE(menu::open(24, 60, 220, "Open\0Open with\xE2\x80\xA6\0Rename\0Move to trash", 4, 1));
    dialog::open({.kind = dialog::KIND_BUTTONS,
                  .title = "Copying files",
                  .message = "3 of 5 files, 42 MB left",
                  .labels = "Pause\0Skip\0Cancel",
                  .count = 3,
                  .progress = 60});
    frame();
    write_png("components-menu-dialog.png");

    // The menu: card, lit row 1 with its accent bar, beside the dialog.
    EXPECT_EQ(role_rgb(palette::accent), px(24 + 4 + 2, 92 + 14));
    EXPECT_EQ(role_rgb(palette::selection_bg), px(24 + 4 + 40, 92 + 3));
    // The dialog (424 x 176 at (108, 112)) lies over the menu's lit row.
    ASSERT_EQ(108, dialog::x());
    ASSERT_EQ(112, dialog::y());
    EXPECT_EQ(role_rgb(palette::card_bg), px(200, 117)) << "the dialog is painted after the menu";
    EXPECT_EQ(role_rgb(palette::selection_bg), px(100, 117)) << "the menu's row beside the dialog";
    // Its bar: 60 % of 392 from x 124 at y 196.
    EXPECT_EQ(role_rgb(palette::accent), px(124 + 200, 202));
    EXPECT_EQ(role_rgb(palette::input_bg), px(124 + 260, 202));
}

// A picture for the pickers: a sky, a sun and hills, in canvas byte order.
std::vector<std::uint8_t> landscape(u64 w, u64 h) {
    std::vector<std::uint8_t> px(w * h * 4);
    for (u64 y = 0; y < h; ++y)
        for (u64 x = 0; x < w; ++x) {
            const double fx = double(x) / double(w), fy = double(y) / double(h);
            double r = 90 + 100 * fy, g = 150 + 60 * fy, b = 235;
            const double sun = std::hypot(fx - 0.72, fy - 0.3);
            if (sun < 0.12) r = 255, g = 200, b = 60;
            if (fy > 0.62 + 0.08 * std::sin(fx * 9.0)) r = 60, g = 150 - 50 * fy, b = 70;
            std::uint8_t* p = &px[(y * w + x) * 4];
            // The canvas keeps red in its third byte (see the palette).
            p[0] = std::uint8_t(b);
            p[1] = std::uint8_t(g);
            p[2] = std::uint8_t(r);
            p[3] = 0xFF;
        }
    return px;
}

TEST_F(Pictures, TextAreaAndPickers) {
    static std::vector<std::uint8_t> image = landscape(60, 40);
    u64 first = zel::NONE, turned = zel::NONE;
    ASSERT_TRUE(open([&] {
        const u64 root = zel::content_root();
        zel::add_label(root, "Notes");
        textarea::add_node(root, 10, 600, 122);
        const u64 row = zel::add_box(root);
        zel::set_gap(row, 16);
        if (first != zel::NONE) picker::add_node(row, first, 300, 200);
        if (turned != zel::NONE) picker::add_node(row, turned, 200, 200);
    }));
    first = picker::create(20, image.data(), 60, 40, picker::SELECTABLE);
    turned = picker::create(21, image.data(), 60, 40, picker::CLICKABLE);
    picker::get(first)->zoom = 450;
    picker::Picker* t = picker::get(turned);
    t->zoom = 300;
    t->rotation = 1;
    std::strcpy(textarea::buffer(), "Shopping\n\xE2\x80\xA2 Bread, butter, cr\xC3\xA8me fra\xC3\xAE"
                                    "che\n"
                                    "\xE2\x80\xA2 Apples\nCall the plumber about the kitchen sink");
    zel::request_relayout();
    frame();
    // A drag selects pixels 10..24 x 8..20 of the first picker.
    const Box pick = box_of(0, 20);
    i64 ox = 0, oy = 0;
    picker::origin(first, &ox, &oy);
    press(ox + 10 * 9 / 2 + 2, oy + 8 * 9 / 2 + 2);
    move(ox + 24 * 9 / 2 + 2, oy + 20 * 9 / 2 + 2, 1);
    release(ox + 24 * 9 / 2 + 2, oy + 20 * 9 / 2 + 2);
    frame();
    zel::focus_key(10);
    textarea::set_caret(std::strlen(textarea::buffer()));
    key(wlib::KEY_UP);
    key(wlib::KEY_END);
    frame();
    write_png("components-textarea-picker.png");

    const picker::Picker* p = picker::get(first);
    EXPECT_EQ(10u, p->sel_left);
    EXPECT_EQ(20u, p->sel_bottom);
    const Box area = box_of(0, 10);
    EXPECT_EQ(role_rgb(palette::accent), px(area.x, area.y + area.h / 2)) << "the focused area's outline";
    EXPECT_EQ(role_rgb(palette::accent), px(ox + 10 * 9 / 2, oy + 14 * 9 / 2)) << "the selection's left side";
    EXPECT_EQ(role_rgb(palette::border), px(pick.x, pick.y + pick.h / 2)) << "the picker's outline";
    // The sun, top right of the image: its pixels as the canvas took them.
    const u32 sun = 0xFFC83C;
    EXPECT_EQ(sun, px(ox + i64(0.72 * 60) * 9 / 2 + 2, oy + i64(0.3 * 40) * 9 / 2 + 2));
    // Turned clockwise the sun stands at the lower right.
    const Box right = box_of(0, 21);
    i64 tx = 0, ty = 0;
    picker::origin(turned, &tx, &ty);
    EXPECT_EQ(120, right.w - 2 * (tx - right.x)) << "40 rows shown 3 wide";
    EXPECT_EQ(sun, px(tx + (40 - 1 - 12) * 3 + 1, ty + 43 * 3 + 1));
}

} // namespace
