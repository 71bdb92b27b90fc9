// libFuzzer target: flex layouts from random containers and items. The
// first byte picks plain sizes (0..SANE_MAX, where the property is
// checked) or any 64-bit values (which must only lay out without fault).
// Property: when no item asks to overflow, every item lies inside the
// container. An item asks to overflow with a minimum, no shrinking, a cross
// size or gaps and paddings the container cannot hold, or baseline
// alignment.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "zel/scene/flex.h"

namespace {

constexpr std::int64_t SANE_MAX = 4000;
constexpr std::uint32_t ENUM_SPAN = 8; // past every enum's last value

struct Values {
    FuzzedDataProvider* in;
    bool wild;
    std::int64_t next(std::int64_t lo = -SANE_MAX / 8) {
        return wild ? in->ConsumeIntegral<std::int64_t>()
                    : in->ConsumeIntegralInRange<std::int64_t>(lo, SANE_MAX);
    }
    std::uint32_t choice() { return in->ConsumeIntegralInRange<std::uint32_t>(0, ENUM_SPAN); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Values v{&in, in.ConsumeBool()};
    flex::FlexContainer c;
    flex::container_init(&c, v.choice() % 4);
    c.justify = v.choice();
    c.align_items = v.choice();
    c.align_content = v.choice();
    c.wrap = v.choice() % 4;
    c.main_gap = v.next();
    c.cross_gap = v.next();
    c.pad_left = v.next();
    c.pad_top = v.next();
    c.pad_right = v.next();
    c.pad_bottom = v.next();
    flex::Rect box{v.next(), v.next(), v.next(), v.next()};

    const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, flex::MAX_ITEMS);
    flex::FlexItem items[flex::MAX_ITEMS];
    for (std::size_t i = 0; i < n; ++i) {
        // Named first: the order in which arguments are read is unspecified.
        const std::int64_t main = v.next();
        const std::int64_t cross = v.next();
        flex::item_init(&items[i], main, cross);
        items[i].grow = v.next();
        items[i].shrink = v.next();
        items[i].min_size = v.next();
        items[i].max_size = v.next();
        items[i].align_self = v.choice();
        items[i].baseline = v.next();
    }
    flex::Rect rects[flex::MAX_ITEMS];
    std::int64_t sizes[flex::MAX_ITEMS];
    std::uint8_t frozen[flex::MAX_ITEMS];
    flex::layout(&c, &box, items, n, rects, sizes, frozen);
    (void)flex::main_extent(&c, items, n);
    (void)flex::cross_extent(&c, items, n);
    (void)flex::wrapped_cross_extent(&c, items, n, v.next());
    if (v.wild) return 0;

    // Does any item ask to overflow?
    const bool row = flex::is_row(&c);
    const std::int64_t inner_w = box.w - c.pad_left - c.pad_right, inner_h = box.h - c.pad_top - c.pad_bottom;
    const std::int64_t inner_main = row ? inner_w : inner_h, inner_cross = row ? inner_h : inner_w;
    if (box.w < 0 || box.h < 0 || c.pad_left < 0 || c.pad_top < 0 || c.pad_right < 0 || c.pad_bottom < 0 ||
        c.main_gap < 0 || c.cross_gap < 0 || inner_w < 0 || inner_h < 0)
        return 0;
    if (n > 0 && c.main_gap * std::int64_t(n - 1) > inner_main) return 0;
    std::int64_t cross_sum = 0, cross_max = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const flex::FlexItem& it = items[i];
        std::uint32_t align = it.align_self == flex::align_auto ? c.align_items : it.align_self;
        if (it.main < 0 || it.cross < 0 || it.shrink <= 0 || it.min_size > 0 || align == flex::align_baseline)
            return 0;
        cross_sum += it.cross;
        cross_max = it.cross > cross_max ? it.cross : cross_max;
    }
    // Wrapped, each item may take a line of its own.
    if (c.wrap != flex::wrap_none && n > 0 && cross_sum + c.cross_gap * std::int64_t(n - 1) > inner_cross)
        return 0;
    if (cross_max > inner_cross) return 0;

    for (std::size_t i = 0; i < n; ++i) {
        const flex::Rect& r = rects[i];
        FUZZ_CHECK(r.w >= 0 && r.h >= 0);
        FUZZ_CHECK(r.x >= box.x && r.x + r.w <= box.x + box.w);
        FUZZ_CHECK(r.y >= box.y && r.y + r.h <= box.y + box.h);
    }
    return 0;
}
