#include "zel/scene/widget.h"

#include "zel/text/text.h"

namespace widget {
namespace {

struct State {
    PaintFn painter;
};
State g{};

} // namespace

void paint(uictx::UiContext* ctx, element::Element* e) {
    if (g.painter && ctx && e) g.painter(ctx, e);
}

void set_painter(PaintFn fn) {
    g.painter = fn;
}

void place_popup(double* out_x, double* out_y, double anchor_x, double, double w, double h, double area_w,
                 double area_h, double anchor_top, double anchor_bottom, double band_left, double band_right,
                 double gap) {
    double y = anchor_top - h - gap;
    if (y < 0) {
        y = anchor_bottom + gap;
        if (y + h > area_h) y = anchor_top >= area_h - anchor_bottom ? 0 : area_h - h;
    }
    double x = anchor_x - w / 2;
    if (x < 0)
        x = w > area_w ? area_w - w : 0;
    else if (x + w > area_w)
        x = area_w - w;
    if (band_left < band_right && band_right > x && band_left < x + w) {
        if (band_left >= area_w - band_right && w <= band_left)
            x = band_left - w;
        else if (w <= area_w - band_right)
            x = band_right;
        if (x < 0) x = 0;
        if (x + w > area_w) x = area_w - w;
    }
    *out_x = x;
    *out_y = y;
}

std::uint64_t mask_password(const char* text, std::uint64_t length, char* out, std::uint64_t capacity) {
    return text && out ? text::password_mask(text, length, out, capacity) : 0;
}

} // namespace widget
