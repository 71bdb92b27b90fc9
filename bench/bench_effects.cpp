// Effects beside their peers, through the shared side-by-side harness
// (ratio = peer time / our time, above 1 we are faster):
// - blur: a box (running sum, edges repeated) and a gaussian blur in both
//   directions against OpenCV's cv::blur and cv::GaussianBlur on the same
//   8-bit RGBA image with the same window or sigma and kernel size, edges
//   repeated (BORDER_REPLICATE), one thread; and each of our passes against
//   a plain memory copy of the image, the physical limit;
// - images scaled onto a canvas against pixman with the matching filter:
//   bilinear with the edge pixels repeated when enlarging (as ours clamps
//   its taps), a box when shrinking (point samples under a box for whole
//   factors, which is the area mean there, and the box of each source
//   pixel under the box of the footprint otherwise: the area mean, its
//   phases rounded to pixman's subsample grid); each row's largest channel
//   difference between the two pictures is printed under the table;
// - images turned about their centre against pixman's affine bilinear path.
// Same inputs, same run, alternating rounds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "best_time.h"
#include "compare.h"
#include "zel/draw/canvas.h"
#include "zel/draw/effect.h"
#include "zel/draw/image.h"
#include "zel/draw/painter.h"
#include "zel/draw/xform.h"

#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif
#ifdef HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

volatile std::uint32_t g_sink;

std::vector<std::uint32_t> noise(std::size_t n, unsigned seed, bool opaque) {
    std::vector<std::uint32_t> v(n);
    std::mt19937 rng(seed);
    for (auto& p : v)
        p = opaque ? (rng() | 0xFF000000u) : rng();
    return v;
}

#ifdef HAVE_PIXMAN
pixman_image_t* wrap(std::uint32_t* px, int w, int h) {
    // Canvas bytes R, G, B, A are a8b8g8r8 words on this machine.
    return pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, px, w * 4);
}

void set_convolution(pixman_image_t* img, double scale_x, double scale_y, pixman_kernel_t rec,
                     pixman_kernel_t sample, int bits) {
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(&n, pixman_double_to_fixed(scale_x),
                                                                        pixman_double_to_fixed(scale_y), rec,
                                                                        rec, sample, sample, bits, bits);
    pixman_image_set_filter(img, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
}
#endif

struct Size {
    int w, h;
};

std::string size_label(const char* what, Size s) {
    char b[96];
    std::snprintf(b, sizeof b, "%s, %dx%d", what, s.w, s.h);
    return b;
}

// Both directions against OpenCV: what a user picks to blur an image.
void blur_section() {
    std::vector<Size> sizes = {{256, 64}, {1024, 1024}};
#ifdef HAVE_OPENCV
    cv::setNumThreads(1);
    benchcmp::Table t("Blur, both directions, 8-bit RGBA, edges repeated", {"ours", "OpenCV"});
#else
    benchcmp::Table t("Blur, both directions, 8-bit RGBA, edges repeated (OpenCV not built)", {"ours"});
#endif
    std::int64_t k[effect::GAUSS_TAPS];
    for (Size s : sizes) {
        const int W = s.w, H = s.h;
        auto src = noise(std::size_t(W) * H, 2, false), tmp = src, out = src;
        std::vector<std::uint64_t> sums(static_cast<std::size_t>(W));
#ifdef HAVE_OPENCV
        cv::Mat cs(H, W, CV_8UC4, src.data()), cd(H, W, CV_8UC4);
#endif
        for (int r : {2, 8, 60}) {
            auto ours = [&] {
                effect::box2(src.data(), tmp.data(), W, H, r);
                effect::box2_vertical(tmp.data(), out.data(), sums.data(), W, H, r);
            };
            char what[48];
            std::snprintf(what, sizeof what, "box r=%d (%d taps)", r, 2 * r + 1);
#ifdef HAVE_OPENCV
            t.row(size_label(what, s), benchcmp::compare({ours, [&] {
                                                              cv::blur(cs, cd, cv::Size(2 * r + 1, 2 * r + 1),
                                                                       cv::Point(-1, -1),
                                                                       cv::BORDER_REPLICATE);
                                                          }}));
#else
            t.row(size_label(what, s), benchcmp::compare({ours}));
#endif
        }
        for (double sigma : {1.0, 3.0}) {
            const std::int64_t R = effect::gauss_kernel(k, sigma);
            auto ours = [&] {
                effect::gauss_pass(src.data(), tmp.data(), W, H, R, k, false);
                effect::gauss_pass(tmp.data(), out.data(), W, H, R, k, true);
            };
            char what[48];
            std::snprintf(what, sizeof what, "gauss sigma=%.0f (%lld taps)", sigma, (long long)(2 * R + 1));
#ifdef HAVE_OPENCV
            const int n = int(2 * R + 1);
            t.row(size_label(what, s), benchcmp::compare({ours, [&] {
                                                              cv::GaussianBlur(cs, cd, cv::Size(n, n), sigma,
                                                                               sigma, cv::BORDER_REPLICATE);
                                                          }}));
#else
            t.row(size_label(what, s), benchcmp::compare({ours}));
#endif
        }
    }
    t.print();
}

// Each pass alone against a memory copy of the same image: a band as small
// as a softened backdrop's, one in the last-level cache and (in the full
// run) one far beyond every cache.
void pass_section() {
    std::vector<Size> sizes = {{256, 64}, {1024, 1024}};
    if (!benchcmp::quick()) sizes.push_back({4096, 4096});
    benchcmp::Table t("Blur passes against a memory copy of the image", {"ours", "memory copy"});
    std::int64_t k[effect::GAUSS_TAPS];
    for (Size s : sizes) {
        const int W = s.w, H = s.h;
        auto src = noise(std::size_t(W) * H, 1, false), dst = src;
        std::vector<std::uint64_t> sums(static_cast<std::size_t>(W));
        auto copy = [&] {
            std::memcpy(dst.data(), src.data(), src.size() * 4);
            g_sink = g_sink + dst[dst.size() / 2];
        };
        for (int r : {2, 8, 60}) {
            char what[48];
            std::snprintf(what, sizeof what, "box horizontal r=%d", r);
            t.row(size_label(what, s),
                  benchcmp::compare({[&] { effect::box2(src.data(), dst.data(), W, H, r); }, copy}));
            std::snprintf(what, sizeof what, "box vertical r=%d", r);
            t.row(size_label(what, s),
                  benchcmp::compare(
                      {[&] { effect::box2_vertical(src.data(), dst.data(), sums.data(), W, H, r); }, copy}));
        }
        for (double sigma : {1.0, 3.0}) {
            const std::int64_t R = effect::gauss_kernel(k, sigma);
            for (bool vertical : {false, true}) {
                char what[48];
                std::snprintf(what, sizeof what, "gauss %s sigma=%.0f", vertical ? "vertical" : "horizontal",
                              sigma);
                t.row(size_label(what, s),
                      benchcmp::compare(
                          {[&] { effect::gauss_pass(src.data(), dst.data(), W, H, R, k, vertical); }, copy}));
            }
        }
    }
    t.print();
}

struct Target {
    canvas::Canvas c;
    painter::Painter p;
    Target(int w, int h) {
        canvas::clear_record(&c);
        canvas::init(&c, w, h);
        painter::clear_record(&p);
        painter::init(&p, &c, std::uint64_t(w), std::uint64_t(h));
    }
    ~Target() { canvas::free(&c); }
    std::uint32_t* words() { return reinterpret_cast<std::uint32_t*>(c.pixels); }
};

// pixman's filter phases, as bits of a pixel: a whole factor samples at
// one phase, a fractional one needs them fine to lie near the exact area.
constexpr int WHOLE_PHASE_BITS = 2, PHASE_BITS = 6;

void scale_section() {
#ifdef HAVE_PIXMAN
    benchcmp::Table t("Opaque images scaled onto a canvas (source over)", {"ours", "pixman"});
    std::string differ;
#else
    benchcmp::Table t("Opaque images scaled onto a canvas (pixman not built)", {"ours"});
#endif
    struct Case {
        int from, to;
    } cases[] = {{256, 32}, {1024, 32}, {64, 48}, {16, 64}, {32, 256}, {100, 150}};
    for (const Case& k : cases) {
        auto img = noise(std::size_t(k.from) * k.from, 3, true);
        image::Pixmap pm;
        image::pixmap_init(&pm, reinterpret_cast<std::uint8_t*>(img.data()), k.from, k.from, 0);
        Target tg(k.to, k.to);
        auto ours = [&] { image::draw_scaled(&tg.p, &pm, 0, 0, 0, k.to, k.to); };
        char name[64];
        const bool shrink = k.from > k.to;
        const bool whole = shrink && k.from % k.to == 0;
        std::snprintf(name, sizeof name, "%d -> %d (%s)", k.from, k.to,
                      !shrink ? "bilinear, edges repeated"
                      : whole ? "area / box of point samples"
                              : "area / box of pixel boxes");
#ifdef HAVE_PIXMAN
        pixman_image_t* ps = wrap(img.data(), k.from, k.from);
        pixman_image_t* pd = wrap(tg.words(), k.to, k.to);
        const double s = double(k.from) / k.to;
        pixman_transform_t tr;
        pixman_transform_init_scale(&tr, pixman_double_to_fixed(s), pixman_double_to_fixed(s));
        pixman_image_set_transform(ps, &tr);
        if (shrink) {
            set_convolution(ps, s, s, whole ? PIXMAN_KERNEL_IMPULSE : PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
                            whole ? WHOLE_PHASE_BITS : PHASE_BITS);
        } else {
            pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            pixman_image_set_repeat(ps, PIXMAN_REPEAT_PAD);
        }
        auto peer = [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, k.to, k.to);
        };
        // The two pictures side by side, each drawn once onto a clear target.
        std::vector<std::uint32_t> mine(std::size_t(k.to) * k.to);
        std::fill(tg.words(), tg.words() + mine.size(), 0u);
        ours();
        std::copy(tg.words(), tg.words() + mine.size(), mine.begin());
        std::fill(tg.words(), tg.words() + mine.size(), 0u);
        peer();
        int most = 0;
        for (std::size_t i = 0; i < mine.size(); ++i)
            for (int b = 0; b < 32; b += 8)
                most = std::max(most, std::abs(int(mine[i] >> b & 255) - int(tg.words()[i] >> b & 255)));
        differ += std::string(differ.empty() ? "" : ", ") + std::to_string(k.from) + " -> " +
                  std::to_string(k.to) + ": " + std::to_string(most);
        t.row(name, benchcmp::compare({ours, peer}));
        pixman_image_unref(ps);
        pixman_image_unref(pd);
#else
        t.row(name, benchcmp::compare({ours}));
#endif
    }
    t.print();
#ifdef HAVE_PIXMAN
    std::printf("largest channel difference, ours against pixman: %s\n", differ.c_str());
#endif
}

void turn_section() {
#ifdef HAVE_PIXMAN
    benchcmp::Table t("Opaque 256x256 image turned about the centre of a 400x400 canvas (bilinear)",
                      {"ours", "pixman"});
#else
    benchcmp::Table t("Opaque 256x256 image turned (pixman not built)", {"ours"});
#endif
    const int S = 256, C = 400;
    auto img = noise(std::size_t(S) * S, 4, true);
    image::Pixmap pm;
    image::pixmap_init(&pm, reinterpret_cast<std::uint8_t*>(img.data()), S, S, 0);
    for (double deg : {30.0, 90.0, 7.0}) {
        Target tg(C, C);
        xform::XformStack st;
        xform::stack_new(&st);
        xform::rotate_about(&st, deg, C / 2.0, C / 2.0);
        const double x = (C - S) / 2.0;
        auto ours = [&] { xform::draw_pixmap(&tg.p, &st, &pm, x, x, S, S, 1.0); };
        char name[64];
        std::snprintf(name, sizeof name, "by %.0f degrees", deg);
#ifdef HAVE_PIXMAN
        pixman_image_t* ps = wrap(img.data(), S, S);
        pixman_image_t* pd = wrap(tg.words(), C, C);
        // pixman maps destination to source: the inverse of our matrix.
        geom::Affine m, inv;
        xform::top(&m, &st);
        bool ok = false;
        geom::affine_invert(&inv, &m, &ok);
        pixman_transform_t tr;
        pixman_f_transform_t ft = {{{inv.a, inv.c, inv.tx - x}, {inv.b, inv.d, inv.ty - x}, {0, 0, 1}}};
        pixman_transform_from_pixman_f_transform(&tr, &ft);
        pixman_image_set_transform(ps, &tr);
        pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        t.row(name, benchcmp::compare({ours, [&] {
                                           pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0,
                                                                    0, 0, 0, C, C);
                                       }}));
        pixman_image_unref(ps);
        pixman_image_unref(pd);
#else
        t.row(name, benchcmp::compare({ours}));
#endif
    }
    t.print();
}

} // namespace

// With arguments, only the sections named (blur, passes, scale, turn) run.
int main(int argc, char** argv) {
    benchcmp::init(argc, argv);
    auto wanted = [&](const char* name) { return benchtime::wanted(argc, argv, name); };
    if (wanted("blur")) blur_section();
    if (wanted("passes")) pass_section();
    if (wanted("scale")) scale_section();
    if (wanted("turn")) turn_section();
    return 0;
}
