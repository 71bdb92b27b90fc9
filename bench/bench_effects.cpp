// Effects timings beside their physical limit and pixman: blur passes per
// pixel against a plain memory copy of the same image and pixman's
// separable convolution; image scaling against pixman with the matching
// filter; turned images against pixman's affine bilinear path. Same inputs,
// same run; each figure is the best of several repetitions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "best_time.h"
#include "zel/draw/canvas.h"
#include "zel/draw/effect.h"
#include "zel/draw/image.h"
#include "zel/draw/painter.h"
#include "zel/draw/xform.h"

#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using benchtime::best_ns;

std::vector<std::uint32_t> noise(std::size_t n, unsigned seed, bool opaque) {
    std::vector<std::uint32_t> v(n);
    std::mt19937 rng(seed);
    for (auto& p : v)
        p = opaque ? (rng() | 0xFF000000u) : rng();
    return v;
}

void row(const char* name, double ns, double pixels, const char* peer_name, double peer_ns) {
    std::printf("%-34s %9.3f ns/px", name, ns / pixels);
    if (peer_ns > 0)
        std::printf("   %-22s %9.3f ns/px   ratio %6.2f", peer_name, peer_ns / pixels, ns / peer_ns);
    std::printf("\n");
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

// Per pass against a memory copy of the same image: a band as small as a
// softened backdrop's, one that sits in the last-level cache, and one far
// beyond every cache.
void blur_passes(int W, int H) {
    const double px = double(W) * H;
    std::printf("\n== blur, %dx%d, per pass\n", W, H);
    auto src = noise(std::size_t(W) * H, 1, false), dst = src;
    std::vector<std::uint64_t> sums(W);
    double copy = best_ns([&] {
        std::memcpy(dst.data(), src.data(), src.size() * 4);
        benchmark::DoNotOptimize(dst.data());
    });
    row("memory copy", copy, px, "", 0);
    for (int r : {2, 8, 60}) {
        char name[64];
        double h = best_ns([&] { effect::box2(src.data(), dst.data(), W, H, r); });
        std::snprintf(name, sizeof name, "box pass horizontal r=%d", r);
        row(name, h, px, "memory copy", copy);
        double v = best_ns([&] { effect::box2_vertical(src.data(), dst.data(), sums.data(), W, H, r); });
        std::snprintf(name, sizeof name, "box pass vertical r=%d", r);
        row(name, v, px, "memory copy", copy);
    }
    std::int64_t k[effect::GAUSS_TAPS];
    for (double sigma : {1.0, 3.0}) {
        std::int64_t R = effect::gauss_kernel(k, sigma);
        char name[64];
        double h = best_ns([&] { effect::gauss_pass(src.data(), dst.data(), W, H, R, k, false); });
        std::snprintf(name, sizeof name, "gauss pass horiz sigma=%.0f (%lld taps)", sigma,
                      (long long)(2 * R + 1));
        row(name, h, px, "memory copy", copy);
        double v = best_ns([&] { effect::gauss_pass(src.data(), dst.data(), W, H, R, k, true); });
        std::snprintf(name, sizeof name, "gauss pass vert sigma=%.0f", sigma);
        row(name, v, px, "memory copy", copy);
    }
}

void blur_section() {
    blur_passes(256, 64);
    blur_passes(1024, 1024);
    blur_passes(4096, 4096);
    const int W = 1024, H = 1024;
    const double px = double(W) * H;
    std::vector<std::uint64_t> sums(W);
    std::int64_t k[effect::GAUSS_TAPS];
#ifdef HAVE_PIXMAN
    // Both directions at once against pixman's separable convolution (which
    // applies the x and y kernels together in one composite).
    std::printf("-- both directions, against pixman separable convolution (same kernel size)\n");
    auto opaque = noise(std::size_t(W) * H, 2, true), out = opaque;
    pixman_image_t* ps = wrap(opaque.data(), W, H);
    pixman_image_t* pd = wrap(out.data(), W, H);
    for (int r : {2, 8}) {
        set_convolution(ps, 2 * r + 1, 2 * r + 1, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, 0);
        double peer = best_ns(
            [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, W, H); }, 1.0);
        std::vector<std::uint32_t> tmp(opaque.size());
        double ours = best_ns([&] {
            effect::box2(opaque.data(), tmp.data(), W, H, r);
            effect::box2_vertical(tmp.data(), out.data(), sums.data(), W, H, r);
        });
        char name[64];
        std::snprintf(name, sizeof name, "box h+v r=%d (%d taps)", r, 2 * r + 1);
        row(name, ours, px, "pixman box", peer);
    }
    for (double sigma : {1.0, 3.0}) {
        std::int64_t R = effect::gauss_kernel(k, sigma);
        set_convolution(ps, sigma, sigma, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_GAUSSIAN, 0);
        double peer = best_ns(
            [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, W, H); }, 1.0);
        std::vector<std::uint32_t> tmp(opaque.size());
        double ours = best_ns([&] {
            effect::gauss_pass(opaque.data(), tmp.data(), W, H, R, k, false);
            effect::gauss_pass(tmp.data(), out.data(), W, H, R, k, true);
        });
        char name[64];
        std::snprintf(name, sizeof name, "gauss h+v sigma=%.0f", sigma);
        row(name, ours, px, "pixman gaussian", peer);
    }
    pixman_image_unref(ps);
    pixman_image_unref(pd);
#endif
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

void scale_section() {
    std::printf("\n== image scaling onto a canvas (per destination pixel)\n");
    struct Case {
        int from, to;
    } cases[] = {{256, 32}, {1024, 32}, {64, 48}, {16, 64}};
    for (const Case& k : cases) {
        auto img = noise(std::size_t(k.from) * k.from, 3, true);
        image::Pixmap pm;
        image::pixmap_init(&pm, reinterpret_cast<std::uint8_t*>(img.data()), k.from, k.from, 0);
        Target t(k.to, k.to);
        double ours = best_ns([&] { image::draw_scaled(&t.p, &pm, 0, 0, 0, k.to, k.to); });
        double peer = 0;
#ifdef HAVE_PIXMAN
        pixman_image_t* ps = wrap(img.data(), k.from, k.from);
        pixman_image_t* pd = wrap(t.words(), k.to, k.to);
        const double s = double(k.from) / k.to;
        pixman_transform_t tr;
        pixman_transform_init_scale(&tr, pixman_double_to_fixed(s), pixman_double_to_fixed(s));
        pixman_image_set_transform(ps, &tr);
        if (s > 1.0)
            set_convolution(ps, s, s, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, 2);
        else
            pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        peer = best_ns(
            [&] { pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, k.to, k.to); });
        pixman_image_unref(ps);
        pixman_image_unref(pd);
#endif
        char name[64];
        std::snprintf(name, sizeof name, "scale %d -> %d (%s)", k.from, k.to,
                      k.from > k.to ? "area" : "bilinear");
        row(name, ours, double(k.to) * k.to, k.from > k.to ? "pixman box conv" : "pixman bilinear", peer);
    }
}

void rotate_section() {
    std::printf("\n== turned image drawing (per canvas pixel of the bounding box)\n");
    const int S = 256, C = 400;
    auto img = noise(std::size_t(S) * S, 4, true);
    image::Pixmap pm;
    image::pixmap_init(&pm, reinterpret_cast<std::uint8_t*>(img.data()), S, S, 0);
    for (double deg : {30.0, 90.0}) {
        Target t(C, C);
        xform::XformStack st;
        xform::stack_new(&st);
        xform::rotate_about(&st, deg, C / 2.0, C / 2.0);
        const double x = (C - S) / 2.0;
        double ours = best_ns([&] { xform::draw_pixmap(&t.p, &st, &pm, x, x, S, S, 1.0); });
        double peer = 0;
#ifdef HAVE_PIXMAN
        pixman_image_t* ps = wrap(img.data(), S, S);
        pixman_image_t* pd = wrap(t.words(), C, C);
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
        peer = best_ns(
            [&] { pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, C, C); });
        pixman_image_unref(ps);
        pixman_image_unref(pd);
#endif
        char name[64];
        std::snprintf(name, sizeof name, "turn %dx%d by %.0f deg", S, S, deg);
        row(name, ours, double(C) * C, "pixman bilinear affine", peer);
    }
}

} // namespace

// With arguments, only the sections named (blur, scale, turn) run.
int main(int argc, char** argv) {
    auto wanted = [&](const char* name) { return benchtime::wanted(argc, argv, name); };
    std::printf("ratio = ours / peer (below 1: ours faster)\n");
    if (wanted("blur")) blur_section();
    if (wanted("scale")) scale_section();
    if (wanted("turn")) rotate_section();
    return 0;
}
