// Pixel images on a painter's canvas: the Pixmap view, fit rectangles, and
// scaled drawing with an alpha-weighted area average when shrinking and
// bilinear sampling when enlarging. Colours from the samplers are
// 0xAARRGGBB with straight alpha; a tint of 0 means none, any other tint
// replaces red, green and blue while the image's alpha stays the coverage.
//
//     image::Pixmap pm;
//     image::pixmap_init(&pm, rgba, 32, 32, 0);       // stride 0: width * 4
//     image::draw_fit(p, &pm, image::FIT_CONTAIN, 0, x, y, 48, 48);
//     std::uint32_t argb = image::sample_bilinear(&pm, 15.5, 15.5);
#pragma once
#include <cstdint>

namespace painter {
struct Painter;
}

namespace image {

// A view over 4-byte pixels R, G, B, A (straight alpha); never owns them.
struct Pixmap {
    std::uint8_t* data;
    std::int64_t width;
    std::int64_t height;
    std::int64_t stride; // bytes from one row to the next
};

// The pixel image an element may carry; rows are width * 4 bytes apart.
struct ImageBuffer {
    std::uint8_t* pixels;
    std::int64_t width;
    std::int64_t height;
    std::uint64_t reserved;
    std::uint64_t valid; // non-zero when it holds an image
};

enum FitMode : std::uint32_t {
    FIT_STRETCH = 0,
    FIT_CONTAIN = 1,
    FIT_NATURAL = 2, // and any other value
};

Pixmap* pixmap_clear(Pixmap* p);
// A stride of 0 (or less) means width * 4.
Pixmap* pixmap_init(Pixmap* p, std::uint8_t* data, std::int64_t width, std::int64_t height,
                    std::int64_t stride);
// Data, width and height all non-zero. Drawing also needs them positive and
// the rows to fit the stride; a view failing that draws nothing.
bool pixmap_valid(const Pixmap* p);
std::int64_t pixmap_width(const Pixmap* p);
std::int64_t pixmap_height(const Pixmap* p);

bool buffer_valid(const ImageBuffer* b);
std::int64_t buffer_width(const ImageBuffer* b);
std::int64_t buffer_height(const ImageBuffer* b);
Pixmap* from_buffer(Pixmap* out, const ImageBuffer* b);

// 0xAARRGGBB; 0 outside the image (coordinates compared unsigned).
std::uint32_t pixel_argb(const Pixmap* p, std::int64_t x, std::int64_t y);
std::uint32_t byte_at(const std::uint8_t* data, std::uint64_t index);

void fit_rect(const Pixmap* p, std::uint32_t mode, double* ox, double* oy, double* ow, double* oh, double x,
              double y, double w, double h);
void draw_fit(painter::Painter* pt, const Pixmap* p, std::uint32_t mode, std::uint32_t tint, double x,
              double y, double w, double h);
void draw_scaled(painter::Painter* pt, const Pixmap* p, std::uint32_t tint, double x, double y, double w,
                 double h);

// Alpha-weighted mean of the source rectangle [x0, x1) x [y0, y1).
std::uint32_t sample_area(const Pixmap* p, double x0, double x1, double y0, double y1);
// Pixel (i, j) has its centre at (i, j); border pixels extend outward.
std::uint32_t sample_bilinear(const Pixmap* p, double u, double v);

std::uint32_t clamp_byte(double v);
double floor(double x);
double min(double a, double b);
double max(double a, double b);

} // namespace image
