// Flex layout: places the children of one container inside its rectangle
// by the flexible-box rules (direction, wrapping into lines, grow and shrink
// with limits, justify, align, align-content, gaps and paddings), in whole
// device pixels with truncating divisions so that results are exact.
//
//     flex::FlexContainer c;
//     flex::container_init(&c, flex::row);
//     flex::set_gaps(&c, 8, 8);
//     flex::FlexItem items[2];
//     flex::item_init(&items[0], 80, 32);
//     flex::item_init(&items[1], 80, 32);
//     flex::item_set_flex(&items[1], flex::FACTOR_ONE, flex::FACTOR_ONE, 80);  // takes the rest
//     flex::Rect box{0, 0, 400, 48}, out[flex::MAX_ITEMS];
//     std::int64_t sizes[flex::MAX_ITEMS];
//     std::uint8_t frozen[flex::MAX_ITEMS];
//     flex::layout(&c, &box, items, 2, out, sizes, frozen);
//
// Items, sizes and flags are plain C++ arrays (FlexItem[], std::int64_t[],
// std::uint8_t[]) read and written by index, so there is no accessor or
// stride for entry i.
#pragma once
#include <cstddef>
#include <cstdint>

namespace flex {

// Items per container; the caller drops the rest, so also the most lines.
inline constexpr std::size_t MAX_ITEMS = 64;
// Grow and shrink factors are in thousandths.
inline constexpr std::int64_t FACTOR_ONE = 1000;

enum Direction : std::uint32_t { row = 0, row_reversed = 1, column = 2, column_reversed = 3 };

enum Justify : std::uint32_t {
    justify_start = 0,
    justify_end = 1,
    justify_centre = 2,
    justify_space_between = 3,
    justify_space_around = 4,
    justify_space_evenly = 5,
};

// Values of align_items and align_self (0 in align_self: the container's).
enum Align : std::uint32_t {
    align_auto = 0,
    align_start = 1,
    align_end = 2,
    align_centre = 3,
    align_stretch = 4,
    align_baseline = 5,
};

enum AlignContent : std::uint32_t {
    content_start = 0,
    content_end = 1,
    content_centre = 2,
    content_stretch = 3,
    content_space_between = 4,
    content_space_around = 5,
    content_space_evenly = 6,
};

// 0 one line, 1 wrap, 2 wrap with the lines in reverse order; any other
// non-zero value wraps like 1.
enum Wrap : std::uint32_t { wrap_none = 0, wrap_lines = 1, wrap_reverse = 2 };

struct FlexContainer {
    std::uint32_t flex_direction;
    std::uint32_t justify;
    std::uint32_t align_items;
    std::uint32_t align_content;
    std::uint32_t wrap;
    std::int64_t main_gap;  // between neighbouring items of a line
    std::int64_t cross_gap; // between neighbouring lines
    std::int64_t pad_left, pad_top, pad_right, pad_bottom;
};

struct FlexItem {
    std::int64_t main;  // base main size
    std::int64_t cross; // cross size
    std::int64_t grow;  // FACTOR_ONE = 1.0
    std::int64_t shrink;
    std::int64_t min_size;
    std::int64_t max_size; // 0 or negative: none
    std::uint32_t align_self;
    std::int64_t baseline; // from the item's cross start
};

struct Rect {
    std::int64_t x, y, w, h;
};

void container_init(FlexContainer* c, std::uint32_t direction);
inline void set_justify(FlexContainer* c, std::uint32_t justify) {
    c->justify = justify;
}
inline void set_align(FlexContainer* c, std::uint32_t align_items) {
    c->align_items = align_items;
}
inline void set_gaps(FlexContainer* c, std::int64_t main, std::int64_t cross) {
    c->main_gap = main;
    c->cross_gap = cross;
}
inline void set_padding(FlexContainer* c, std::int64_t left, std::int64_t top, std::int64_t right,
                        std::int64_t bottom) {
    c->pad_left = left;
    c->pad_top = top;
    c->pad_right = right;
    c->pad_bottom = bottom;
}
inline bool is_row(const FlexContainer* c) {
    return c->flex_direction == row || c->flex_direction == row_reversed;
}
inline bool is_reversed(const FlexContainer* c) {
    return c->flex_direction == row_reversed || c->flex_direction == column_reversed;
}

void item_init(FlexItem* item, std::int64_t main, std::int64_t cross);
inline void item_set_flex(FlexItem* item, std::int64_t grow, std::int64_t shrink, std::int64_t main) {
    item->grow = grow;
    item->shrink = shrink;
    item->main = main;
}
inline void item_set_limits(FlexItem* item, std::int64_t min, std::int64_t max) {
    item->min_size = min;
    item->max_size = max;
}
inline void item_set_align(FlexItem* item, std::uint32_t align) {
    item->align_self = align;
}

// Smallest integer not below the length; 0 for lengths of 0 or less (and
// for NaN), saturated for lengths beyond the integer range.
std::int64_t ceil_len(double len);
// An item of a measured size; its minimum is its main size, so it never
// shrinks below what it measured.
FlexItem item_from_size(double width, double height, bool is_row);

std::int64_t limit_main(const FlexItem* item, std::int64_t size);
// A negative factor takes no share: it would hand the others more than
// the free space.
std::int64_t grow_weight(const FlexItem* item);
std::int64_t shrink_weight(const FlexItem* item);

// Natural sizes of a container from its items.
std::int64_t main_extent(const FlexContainer* c, const FlexItem* items, std::size_t n);
std::int64_t cross_extent(const FlexContainer* c, const FlexItem* items, std::size_t n);
std::int64_t wrapped_cross_extent(const FlexContainer* c, const FlexItem* items, std::size_t n,
                                  std::int64_t main_size);
std::int64_t available_main(const FlexContainer* c, const Rect* r);

std::int64_t justify_lead(std::uint32_t justify, std::int64_t free, std::int64_t n);
std::int64_t justify_between(std::uint32_t justify, std::int64_t free, std::int64_t n);
// Lines' cross distribution; stretch grows line_sizes in place.
void distribute_lines(std::uint32_t align_content, std::size_t lines, std::int64_t free,
                      std::int64_t* line_sizes, std::int64_t* lead, std::int64_t* between);

// Resolved main sizes of items[first .. first + n - 1] into sizes[0 .. n-1];
// frozen is scratch of n flags.
void resolve_line(const FlexContainer* c, const FlexItem* items, std::size_t first, std::size_t n,
                  std::int64_t available, std::int64_t* sizes, std::uint8_t* frozen);
// One rectangle per item (at most MAX_ITEMS); sizes and frozen are scratch
// arrays of MAX_ITEMS entries.
void layout(const FlexContainer* c, const Rect* r, const FlexItem* items, std::size_t n, Rect* rects,
            std::int64_t* sizes, std::uint8_t* frozen);

} // namespace flex
