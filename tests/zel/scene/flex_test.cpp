/*
 * Checks the integer flex layout against boxes worked out by hand. A table of cases goes through
 * run, which turns each short description into a container and items, calls layout and returns one
 * box per item for an exact comparison. Further tests take on what a table shows badly: many
 * items, no items, sizes near the integer limit, and the helpers for lengths, limits, extents and
 * spacing that can be called on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "zel/scene/flex.h"

namespace flex {
// Found by argument lookup from inside gtest.
bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
// gtest calls this when a comparison fails; without it the message would show a Rect as raw bytes
// instead of its position and size.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
} // namespace flex

namespace {

using namespace flex;

// An item as a test states it: base main and cross size, then what differs
// from the defaults.
struct It {
    std::int64_t main, cross;
    // The order of the fields matters, as the cases fill them by position: {40, 10, 0, 1000, 35}
    // sets min to 35. Factors count relative to the other items, so a lone item with grow 500
    // takes all the free space. A max of 0 means no maximum.
    std::int64_t grow = 0, shrink = 1000, min = 0, max = 0;
    // 0 means the item follows the container's align_items; another value overrides it for this
    // item.
    std::uint32_t align = 0;
    // Distance from the item's top to its baseline, used where the alignment is align_baseline.
    // With 8 and 15 on one line the larger sets the common baseline, and the first item moves down
    // by 7.
    std::int64_t baseline = 0;
};

struct Case {
    const char* name;
    std::uint32_t direction;
    // Changes the container after container_init, so a case names what differs from the initial
    // settings. It may be null, which run checks before the call.
    std::function<void(FlexContainer&)> set;
    Rect outer;
    std::vector<It> items;
    // One box for each item, in item order even when the line or the lines run backwards: in the
    // reversed row the first box is the rightmost, at x 90.
    std::vector<Rect> expected;
};

// Carries out one case on fixed arrays, so a case may hold at most MAX_ITEMS items; nothing here
// checks that.
std::vector<Rect> run(const Case& c) {
    FlexContainer f;
    container_init(&f, c.direction);
    if (c.set) c.set(f);
    FlexItem items[MAX_ITEMS];
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const It& t = c.items[i];
        // Has to come first, because it puts grow, shrink, the limits and the alignment back to
        // their defaults and would wipe out what the next calls set.
        item_init(&items[i], t.main, t.cross);
        // The main size is passed a second time as the size that flexing starts from, so growing
        // and shrinking begin at the size stated in the case.
        item_set_flex(&items[i], t.grow, t.shrink, t.main);
        item_set_limits(&items[i], t.min, t.max);
        item_set_align(&items[i], t.align);
        items[i].baseline = t.baseline;
    }
    Rect out[MAX_ITEMS];
    // The caller supplies the working room for layout. Both arrays go in uninitialised and are not
    // read here afterwards; like out, they have room for MAX_ITEMS entries.
    std::int64_t sizes[MAX_ITEMS];
    std::uint8_t frozen[MAX_ITEMS];
    layout(&f, &c.outer, items, c.items.size(), out, sizes, frozen);
    // Copies just the boxes of the items passed in; the rest of out was never given a value.
    return std::vector<Rect>(out, out + c.items.size());
}

// The initial align_items is stretch, which would make the items as high as their line and hide
// their own cross size. Cases about the main axis use this to keep the cross size they state.
auto start_aligned = [](FlexContainer& f) { f.align_items = align_start; };

// Every expected box below is worked out by hand from the layout rules;
// the comment on each case shows the arithmetic.
const std::vector<Case>& cases() {
    // Shares are free space times weight over the sum of weights, cut toward zero, and the units
    // lost by cutting go to a later step. When a limit stops an item, it is frozen and the others
    // start again from their base sizes. In the case where a maximum freezes an item, 80 free
    // gives 40 each; the first is held at 20, then 100 - 20 - 10 = 70 is left and the second
    // becomes 10 + 70 = 80.
    static const std::vector<Case> all = {
        // Direction and stretch.
        {"row stretches items across the content box", row, nullptr, {0, 0, 100, 20},
         {{10, 5}, {10, 5}, {10, 5}},
         {{0, 0, 10, 20}, {10, 0, 10, 20}, {20, 0, 10, 20}}},
        {"reversed row mirrors the line: 100-0-10=90, 100-15-20=65", row_reversed,
         [](FlexContainer& f) { f.align_items = align_start; f.main_gap = 5; }, {0, 0, 100, 10},
         {{10, 10}, {20, 10}},
         {{90, 0, 10, 10}, {65, 0, 20, 10}}},
        {"column with paddings: content (12,23,34,92), gap 6", column,
         [](FlexContainer& f) { f.align_items = align_start; set_padding(&f, 2, 3, 4, 5); f.main_gap = 6; },
         {10, 20, 40, 100}, {{10, 8}, {10, 8}},
         {{12, 23, 8, 10}, {12, 39, 8, 10}}},
        {"column justify end: free 92-26=66 after the top padding", column,
         [](FlexContainer& f) {
             // set_padding takes left, top, right, bottom. The height left is 100 - 3 - 5 = 92 and
             // the items with their gap need 10 + 6 + 10 = 26. The first box starts at 20 + 3 + 66
             // = 89, the second at 89 + 10 + 6 = 105.
             f.align_items = align_start; set_padding(&f, 2, 3, 4, 5); f.main_gap = 6; f.justify = justify_end;
         },
         {10, 20, 40, 100}, {{10, 8}, {10, 8}},
         {{12, 89, 8, 10}, {12, 105, 8, 10}}},
        {"reversed column inside paddings: S=5, A=40: 5+40-10=35, 5+40-10-10=25", column_reversed,
         [](FlexContainer& f) { set_padding(&f, 0, 5, 0, 5); }, {0, 0, 10, 50}, {{10, 4}, {10, 4}},
         {{0, 35, 10, 10}, {0, 25, 10, 10}}},

        // Justify.
        {"space between: free 20 over 2 gaps", row,
         [](FlexContainer& f) { f.align_items = align_start; f.justify = justify_space_between; },
         {0, 0, 50, 10},
         {{10, 10}, {10, 10}, {10, 10}},
         {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}}},
        {"space between with one item stays at the start", row,
         [](FlexContainer& f) { f.align_items = align_start; f.justify = justify_space_between; },
         {0, 0, 50, 10}, {{10, 10}},
         {{0, 0, 10, 10}}},
        {"space around: free 30, lead 30/6=5, spacing 30/3=10", row,
         [](FlexContainer& f) { f.align_items = align_start; f.justify = justify_space_around; },
         {0, 0, 60, 10}, {{10, 10}, {10, 10}, {10, 10}},
         {{5, 0, 10, 10}, {25, 0, 10, 10}, {45, 0, 10, 10}}},
        {"space evenly: free 30, lead and spacing 30/4=7, 9 left at the end", row,
         [](FlexContainer& f) { f.align_items = align_start; f.justify = justify_space_evenly; },
         {0, 0, 60, 10}, {{10, 10}, {10, 10}, {10, 10}},
         {{7, 0, 10, 10}, {24, 0, 10, 10}, {41, 0, 10, 10}}},
        {"end: free 50-20-5=25", row,
         [](FlexContainer& f) { f.align_items = align_start; f.justify = justify_end; f.main_gap = 5; },
         {0, 0, 50, 10}, {{10, 10}, {10, 10}},
         {{25, 0, 10, 10}, {40, 0, 10, 10}}},
        {"centre: free 31, lead 15", row,
         [](FlexContainer& f) { f.align_items = align_start; f.justify = justify_centre; },
         {3, 0, 51, 10}, {{10, 10}, {10, 10}},
         {{18, 0, 10, 10}, {28, 0, 10, 10}}},
        {"unknown justify acts as start", row,
         [](FlexContainer& f) { f.align_items = align_start; f.justify = 9; },
         {0, 0, 50, 10}, {{10, 10}, {10, 10}},
         {{0, 0, 10, 10}, {10, 0, 10, 10}}},
        {"overflowing line: no negative free space, justify end stays at start", row,
         [](FlexContainer& f) { f.align_items = align_start; f.justify = justify_end; },
         {0, 0, 20, 10}, {{15, 10, 0, 1000, 15}, {10, 10, 0, 1000, 10}},
         {{0, 0, 15, 10}, {15, 0, 10, 10}}},

        // Grow.
        {"grow 1000 and 1000 share 7: 3 and 3, the last takes the remainder 1", row, start_aligned,
         {0, 0, 27, 10}, {{10, 10, 1000}, {10, 10, 1000}},
         {{0, 0, 13, 10}, {13, 0, 14, 10}}},
        {"grow 1000 and 2000 share 70: 70000/3000=23, 140000/3000=46, remainder 1 to the last", row,
         start_aligned, {0, 0, 100, 10}, {{10, 10, 1000}, {20, 10, 2000}},
         {{0, 0, 33, 10}, {33, 0, 67, 10}}},
        {"remainder skips a trailing item that does not grow", row, start_aligned, {0, 0, 37, 10},
         {{10, 10, 1000}, {10, 10, 1000}, {10, 10, 0}},
         {{0, 0, 13, 10}, {13, 0, 14, 10}, {27, 0, 10, 10}}},
        {"max freezes an item: 10+40 limited to 20, the rest 30 goes to the other", row, start_aligned,
         {0, 0, 100, 10}, {{10, 10, 1000, 1000, 0, 20}, {10, 10, 1000}},
         {{0, 0, 20, 10}, {20, 0, 80, 10}}},
        {"grow with gaps: free 100-20-2*5=70 into one item", row,
         [](FlexContainer& f) { f.align_items = align_start; f.main_gap = 5; }, {0, 0, 100, 10},
         {{5, 10}, {10, 10, 500}, {5, 10}},
         {{0, 0, 5, 10}, {10, 0, 80, 10}, {95, 0, 5, 10}}},
        {"a minimum above the base size fixes the item at once: 30, then 70 to the other", row, start_aligned,
         {0, 0, 100, 10}, {{10, 10, 1000, 1000, 30}, {10, 10, 1000}},
         {{0, 0, 30, 10}, {30, 0, 70, 10}}},
        {"on a line that must shrink, an item above its maximum shrinks from its base: 60 into 30", row,
         start_aligned, {0, 0, 30, 10}, {{60, 10, 0, 1000, 0, 40}},
         {{0, 0, 30, 10}}},
        {"shrinking from the base: free 50-80=-30 by weights 60000 and 20000: -22, -7, remainder -1", row,
         start_aligned, {0, 0, 50, 10}, {{60, 10, 0, 1000, 0, 40}, {20, 10}},
         {{0, 0, 38, 10}, {38, 0, 12, 10}}},
        {"an item above its maximum shrinks on when the other falls to 0: free 100-400=-300 by weights "
         "100000 and 300 give -299 and 0; the first is held at 0 (+199), the second's 300 > 200 (-100) "
         "is no freeze while the moves add up to more; it alone shrinks by 200 to 100",
         row, start_aligned, {0, 0, 100, 10}, {{100, 10, 0, 1000}, {300, 10, 0, 1, 0, 200}},
         {{0, 0, 0, 10}, {0, 0, 100, 10}}},
        {"a negative grow factor takes no share: all 50 of free space to the other, not 50 x 31 / 23", row,
         start_aligned, {0, 0, 50, 10}, {{0, 10, -8}, {0, 10, 31}},
         {{0, 0, 0, 10}, {0, 0, 50, 10}}},
        {"max below min: the max wins", row, start_aligned, {0, 0, 100, 10},
         {{10, 10, 1000, 1000, 30, 20}, {10, 10}},
         {{0, 0, 20, 10}, {20, 0, 10, 10}}},
        {"zero free space: nothing grows, centre has nothing to share", row,
         [](FlexContainer& f) { f.align_items = align_start; f.justify = justify_centre; },
         {0, 0, 30, 10}, {{10, 10, 1000}, {10, 10, 1000}, {10, 10}},
         {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 10, 10}}},

        // Shrink.
        {"shrink by weight 20000 and 40000 of -20: -6 and -13, remainder -1 to the last", row,
         start_aligned, {0, 0, 40, 10}, {{20, 10}, {40, 10}},
         {{0, 0, 14, 10}, {14, 0, 26, 10}}},
        {"the rounding remainder goes to an item that can still shrink: free 4-8=-4 by weights 7000 and "
         "3000 give -2 and -1 (5 and 0); the -1 left cannot go to the item at 0, so the first takes it",
         row, start_aligned, {0, 0, 4, 10}, {{7, 10, 0, 1000}, {1, 10, 0, 3000}},
         {{0, 0, 4, 10}, {4, 0, 0, 10}}},
        {"minimum stops a shrink: -15 each, 25 raised to 35, then -10 to the other", row, start_aligned,
         {0, 0, 50, 10}, {{40, 10, 0, 1000, 35}, {40, 10}},
         {{0, 0, 35, 10}, {35, 0, 15, 10}}},
        {"moves that cancel freeze both items, and the remainder still shrinks one at its maximum: free "
         "0-3551 by weights 87600 and 34510 give -2547 (100 to 0, +2447) and -1003 (3451 to 1, -2447); "
         "the -1 left takes the second from 1 to 0",
         row, start_aligned, {0, 0, 0, 1089},
         {{100, 10, 0, 876, -500, -495}, {3451, 0, 300, 10, 0, 1}},
         {{0, 0, 0, 10}, {0, 0, 0, 0}}},
        {"the same with no negative limit, beside a negative grow factor: free 8-431 by weights 62780, 0 "
         "and 185265 give -107 (86 to 0, +21) and -315 (345 to 9, -21); the -1 left takes 9 to 8",
         row, start_aligned, {0, 0, 8, 10},
         {{86, 10, 2897, 730}, {0, 10, 2071, 2477}, {345, 10, -792, 537, 0, 9}},
         {{0, 0, 0, 10}, {0, 0, 0, 10}, {0, 0, 8, 10}}},
        {"a share past a limit is not carried into the next distribution: free 19-403 by weights 0, "
         "46996 and 463140 give -35 (124 to 1, -88) and -348 (279 to 0, +69); the second is frozen at "
         "1, and the third shrinks again from its base, by 19-280=-261 to 18; the line stays shrinking, "
         "so the first, which only grows, keeps 0",
         row, start_aligned, {0, 0, 19, 10},
         {{0, 10, 2284, 870}, {124, 10, 0, 379, 0, 1}, {279, 10, 1515, 1660}},
         {{0, 0, 0, 10}, {0, 0, 1, 10}, {1, 0, 18, 10}}},
        {"items at their minimum overflow the container", row, start_aligned, {0, 0, 20, 10},
         {{16, 8, 0, 1000, 16}, {10, 8, 0, 1000, 10}},
         {{0, 0, 16, 8}, {16, 0, 10, 8}}},
        {"shrink 0 keeps the size", row, start_aligned, {0, 0, 20, 10},
         {{15, 10, 0, 0}, {15, 10}},
         {{0, 0, 15, 10}, {15, 0, 5, 10}}},
        {"paddings wider than the box: available -6, the item shrinks to 0", row,
         [](FlexContainer& f) { f.align_items = align_start; set_padding(&f, 8, 0, 8, 0); },
         {0, 0, 10, 10}, {{5, 5}},
         {{8, 0, 0, 5}}},

        // Cross alignment in one line (the line is the whole content box).
        {"align start, centre, end, stretch and an unknown value", row,
         [](FlexContainer& f) { f.align_items = align_centre; }, {0, 0, 100, 30},
         {{10, 10, 0, 1000, 0, 0, align_start}, {10, 10}, {10, 10, 0, 1000, 0, 0, align_end},
          {10, 10, 0, 1000, 0, 0, align_stretch}, {10, 10, 0, 1000, 0, 0, 9}},
         {{0, 0, 10, 10}, {10, 10, 10, 10}, {20, 20, 10, 10}, {30, 0, 10, 30}, {40, 0, 10, 10}}},
        {"centre of an item taller than the line truncates toward zero", row,
         [](FlexContainer& f) { f.align_items = align_centre; }, {0, 0, 100, 10}, {{10, 15}},
         {{0, -2, 10, 15}}},
        {"baseline: B = 15, offsets 15-8 and 15-15; the other item ignores it", row,
         [](FlexContainer& f) { f.align_items = align_baseline; }, {0, 0, 100, 40},
         {{10, 10, 0, 1000, 0, 0, 0, 8}, {10, 20, 0, 1000, 0, 0, 0, 15}, {10, 12, 0, 1000, 0, 0, align_end, 30}},
         {{0, 7, 10, 10}, {10, 0, 10, 20}, {20, 28, 10, 12}}},
        {"column aligns across x", column, [](FlexContainer& f) { f.align_items = align_end; },
         {0, 0, 30, 100}, {{10, 10}, {10, 10, 0, 1000, 0, 0, align_stretch}},
         {{20, 0, 10, 10}, {0, 10, 30, 10}}},

        // Wrapping.
        {"wrap into two lines of two: 12+2+12=26 fits 30, 40 does not", row,
         [](FlexContainer& f) {
             // align_content has to be set here: the initial stretch would share the 100 - 23 = 77
             // left over between the lines and push the second one down. Packed at the start, it
             // lies at 10 + 3 = 13, where 3 is the cross gap given second to set_gaps.
             f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_start; set_gaps(&f, 2, 3);
         },
         {0, 0, 30, 100}, {{12, 10}, {12, 10}, {12, 10}, {12, 10}},
         {{0, 0, 12, 10}, {14, 0, 12, 10}, {0, 13, 12, 10}, {14, 13, 12, 10}}},
        {"wrap 2 places the last line first", row,
         [](FlexContainer& f) {
             // Reversal changes where the lines go, not which items share one or their order
             // inside it: items 0 and 1 still form a line, now at y 13, and items 2 and 3 take y
             // 0.
             f.wrap = wrap_reverse; f.align_items = align_start; f.align_content = content_start; set_gaps(&f, 2, 3);
         },
         {0, 0, 30, 100}, {{12, 10}, {12, 10}, {12, 10}, {12, 10}},
         {{0, 13, 12, 10}, {14, 13, 12, 10}, {0, 0, 12, 10}, {14, 0, 12, 10}}},
        {"other wrap values wrap like 1", row,
         [](FlexContainer& f) {
             // The boxes equal those of plain wrapping above, so an unlisted value neither
             // switches wrapping off nor reverses the lines.
             f.wrap = 7; f.align_items = align_start; f.align_content = content_start; set_gaps(&f, 2, 3);
         },
         {0, 0, 30, 100}, {{12, 10}, {12, 10}, {12, 10}, {12, 10}},
         {{0, 0, 12, 10}, {14, 0, 12, 10}, {0, 13, 12, 10}, {14, 13, 12, 10}}},
        {"an item longer than the line keeps it and shrinks; the next starts a new line", row,
         [](FlexContainer& f) { f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_start; },
         {0, 0, 20, 50}, {{30, 10}, {5, 10}},
         {{0, 0, 20, 10}, {0, 10, 5, 10}}},
        {"a first item of length 0 brings no gap", row,
         [](FlexContainer& f) {
             // While lines are being filled, the gap is counted once the line has some length.
             // After an item of 0 the second needs 20, not 24, and fits; with the gap counted it
             // would start a second line at y 10.
             f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_start; f.main_gap = 4;
         },
         // Both share one line, where the gap does count: 20-4-20 = -4 shrinks the second.
         {0, 0, 20, 10}, {{0, 10}, {20, 10}},
         {{0, 0, 0, 10}, {4, 0, 16, 10}}},
        {"one item per line; stretch grows lines by 10/3: 3, 3 and 4", row,
         [](FlexContainer& f) { f.wrap = wrap_lines; }, {0, 0, 10, 40}, {{10, 10}, {10, 10}, {10, 10}},
         {{0, 0, 10, 13}, {0, 13, 10, 13}, {0, 26, 10, 14}}},
        {"align-content start", row,
         [](FlexContainer& f) { f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_start; },
         {0, 0, 10, 50}, {{10, 10}, {10, 10}},
         {{0, 0, 10, 10}, {0, 10, 10, 10}}},
        {"align-content end: lead 30", row,
         [](FlexContainer& f) { f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_end; },
         {0, 0, 10, 50}, {{10, 10}, {10, 10}},
         {{0, 30, 10, 10}, {0, 40, 10, 10}}},
        {"align-content centre: lead 15", row,
         [](FlexContainer& f) { f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_centre; },
         {0, 0, 10, 50}, {{10, 10}, {10, 10}},
         {{0, 15, 10, 10}, {0, 25, 10, 10}}},
        {"align-content space between: 30 between", row,
         [](FlexContainer& f) {
             f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_space_between;
         },
         {0, 0, 10, 50}, {{10, 10}, {10, 10}},
         {{0, 0, 10, 10}, {0, 40, 10, 10}}},
        {"align-content space around: lead 15/2=7, between 15", row,
         [](FlexContainer& f) {
             // The 30 left over is cut twice: 30 / 2 = 15 for each line, then 15 / 2 = 7 in front.
             // The second line starts at 7 + 10 + 15 = 32 and the odd unit stays at the end, where
             // 8 remain.
             f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_space_around;
         },
         {0, 0, 10, 50}, {{10, 10}, {10, 10}},
         {{0, 7, 10, 10}, {0, 32, 10, 10}}},
        {"align-content space evenly: 30/3=10", row,
         [](FlexContainer& f) {
             // Two lines have three spaces around them, before, between and after, so 30 is
             // divided by 3 and not by 2 as in the case above.
             f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_space_evenly;
         },
         {0, 0, 10, 50}, {{10, 10}, {10, 10}},
         {{0, 10, 10, 10}, {0, 30, 10, 10}}},
        {"lines taller than the box: no negative free space, lines overflow", row,
         [](FlexContainer& f) { f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_end; },
         {0, 0, 10, 15}, {{10, 10}, {10, 10}},
         {{0, 0, 10, 10}, {0, 10, 10, 10}}},
        {"wrapped column with paddings: lines are columns, justify per line", column,
         [](FlexContainer& f) {
             f.wrap = wrap_lines; f.align_items = align_start; f.align_content = content_start;
             // For a column the main axis runs downwards: the first gap, 1, separates items above
             // one another and the second, 2, separates the columns. Likewise the top and bottom
             // paddings, 2 and 4, shorten the line, and the left one, 1, places the first column.
             f.justify = justify_end; set_padding(&f, 1, 2, 3, 4); set_gaps(&f, 1, 2);
         },
         // A = 30-6 = 24: 10+1+10 = 21 fits, 21+1+10 = 32 does not.
         // Line 1: free 24-21 = 3 -> y 2+3; line 2: free 14 -> y 16; x 1, then 1+8+2 = 11.
         {0, 0, 40, 30}, {{10, 8}, {10, 6}, {10, 5}},
         {{1, 5, 8, 10}, {1, 16, 6, 10}, {11, 16, 5, 10}}},
    };
    return all;
}

TEST(FlexLayout, TableOfCases) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Not an ASSERT, so one wrong case does not keep the later ones from running.
        EXPECT_EQ(c.expected, run(c));
    }
}

// Twenty items of every shrink factor shrink into the row exactly: no
// rounding remainder is handed to an item already at 0 and lost.
TEST(FlexLayout, ManyShrinkingItemsFillTheRowExactly) {
    for (std::int64_t width : {100, 37, 5}) {
        SCOPED_TRACE(width);
        Case c{"", row, start_aligned, {0, 0, width, 10}, {}, {}};
        // The lengths are twenty different values from 1 to 23, as 7 and 23 share no factor, and
        // add up to 246. That is more than the widest row, so the items must give up 146, 209 or
        // 241 units. The shrink factors run through twelve values from 1000 to 4500, which makes
        // most shares uneven and leaves remainders to hand out.
        for (std::int64_t i = 0; i < 20; ++i)
            c.items.push_back({1 + (i * 7) % 23, 10, 0, 1000 * (1 + i % 4) + 250 * (i % 3)});
        const std::vector<Rect> out = run(c);
        // Without gaps or padding a box has to begin where the one before it ended. The final sum
        // then shows that no unit was lost or handed out twice, even at width 5, where most items
        // must end at 0.
        std::int64_t x = 0;
        for (const Rect& r : out) {
            EXPECT_EQ(x, r.x);
            EXPECT_GE(r.w, 0);
            x += r.w;
        }
        EXPECT_EQ(width, x);
    }
}

TEST(FlexLayout, NoItemsWritesNothing) {
    FlexContainer f;
    container_init(&f, row);
    Rect r{0, 0, 100, 100};
    // Recognisable values that must survive the call. With a count of 0 the item pointer may be
    // null, since there is nothing to read through it.
    Rect out[1] = {{1, 2, 3, 4}};
    std::int64_t sizes[MAX_ITEMS];
    std::uint8_t frozen[MAX_ITEMS];
    layout(&f, &r, nullptr, 0, out, sizes, frozen);
    EXPECT_EQ((Rect{1, 2, 3, 4}), out[0]);
}

TEST(FlexLayout, ManyItemsWrapIntoManyLinesWithinTheTables) {
    FlexContainer f;
    container_init(&f, column);
    // With a height of 5 and items 7 long, no two fit together, so there are as many lines as
    // items. This is the largest number of lines MAX_ITEMS items can make, and it has to fit in
    // the tables layout keeps for them.
    f.wrap = wrap_lines;
    f.align_content = content_start;
    FlexItem items[MAX_ITEMS];
    for (FlexItem& it : items)
        item_init(&it, 7, 3);
    Rect r{0, 0, 1000, 5}; // every item on a line of its own
    Rect out[MAX_ITEMS];
    std::int64_t sizes[MAX_ITEMS];
    std::uint8_t frozen[MAX_ITEMS];
    layout(&f, &r, items, MAX_ITEMS, out, sizes, frozen);
    for (std::size_t i = 0; i < MAX_ITEMS; ++i) {
        // An item of 7 on a line of 5 shrinks to 5; lines are 3 wide.
        EXPECT_EQ((Rect{static_cast<std::int64_t>(i) * 3, 0, 3, 5}), out[i]) << i;
    }
}

// Measured sizes as large as 1e300 beside normal items: every sum and
// position saturates instead of wrapping (the sanitizer build stops on a
// signed overflow), so positions never run backwards.
TEST(FlexLayout, HugeItemsSaturateEverySumAndPosition) {
    constexpr std::int64_t BIG = std::numeric_limits<std::int64_t>::max();
    Rect out[MAX_ITEMS];
    std::int64_t sizes[MAX_ITEMS];
    std::uint8_t frozen[MAX_ITEMS];
    // Reversed rows and space between compute positions in other ways than a plain row, from the
    // far end and with added spacing, so the four combinations send the huge length through
    // different sums.
    for (std::uint32_t dir : {row, row_reversed}) {
        for (std::uint32_t justify : {justify_start, justify_space_between}) {
            FlexContainer f;
            container_init(&f, dir);
            set_gaps(&f, 8, 8);
            set_padding(&f, 4, 4, 4, 4);
            set_justify(&f, justify);
            // item_from_size also makes the measured length the minimum. The first item therefore
            // cannot shrink to the 400 of the box and keeps the full BIG width, and the items
            // after it have to be placed beyond that.
            FlexItem items[3] = {item_from_size(1e300, 10, true), item_from_size(20, 10, true),
                                 item_from_size(30, 1e300, true)};
            EXPECT_EQ(BIG, main_extent(&f, items, 3));
            EXPECT_EQ(BIG, cross_extent(&f, items, 3));
            Rect r{0, 0, 400, 48};
            layout(&f, &r, items, 3, out, sizes, frozen);
            EXPECT_EQ(BIG, out[0].w);
            // Positions are compared for the plain row alone, as a reversed one counts back from
            // the far end. The first box sits right after the left padding of 4. Equal positions
            // are allowed below, because later ones may both have stopped at BIG.
            if (dir == row) {
                EXPECT_EQ(4, out[0].x);
                EXPECT_LE(out[0].x, out[1].x);
                EXPECT_LE(out[1].x, out[2].x);
            }
        }
    }
    // Many lines of huge cross size: the lines' sum and positions saturate.
    FlexContainer w;
    container_init(&w, row);
    w.wrap = wrap_lines;
    w.align_content = content_start;
    set_gaps(&w, 8, 8);
    FlexItem tall[MAX_ITEMS];
    // Two items need 30 + 8 + 30 = 68 on a line of 40, so none share one and the huge heights add
    // up line by line. The sixth is made huge in both directions, which tries a line whose length
    // is at the limit as well.
    for (FlexItem& it : tall)
        it = item_from_size(30, 1e300, true);
    tall[5] = item_from_size(1e300, 1e300, true);
    EXPECT_EQ(BIG, wrapped_cross_extent(&w, tall, MAX_ITEMS, 40));
    Rect r{0, 0, 40, 100};
    layout(&w, &r, tall, MAX_ITEMS, out, sizes, frozen);
    // The first line is already BIG high, so the next position has no room to grow and stays at
    // the limit; wrapping round would show as a y smaller than the one before.
    for (std::size_t i = 1; i < MAX_ITEMS; ++i)
        EXPECT_LE(out[i - 1].y, out[i].y) << i;
    EXPECT_EQ(BIG, out[MAX_ITEMS - 1].y);
}

TEST(FlexContainerSettings, InitialValues) {
    FlexContainer f;
    // The plain numbers below pin the stored values, not just the names of the constants. The 4
    // and the 3 are the stretch settings, which is what the table's cases get when they set no
    // alignment.
    container_init(&f, column_reversed);
    EXPECT_EQ(3u, f.flex_direction);
    EXPECT_EQ(0u, f.justify);
    EXPECT_EQ(4u, f.align_items);
    EXPECT_EQ(3u, f.align_content);
    EXPECT_EQ(0u, f.wrap);
    EXPECT_EQ(0, f.main_gap + f.cross_gap + f.pad_left + f.pad_top + f.pad_right + f.pad_bottom);
    EXPECT_FALSE(is_row(&f));
    EXPECT_TRUE(is_reversed(&f));
    container_init(&f, row);
    EXPECT_TRUE(is_row(&f));
    EXPECT_FALSE(is_reversed(&f));
    FlexItem it;
    item_init(&it, 5, 6);
    EXPECT_EQ(5, it.main);
    EXPECT_EQ(6, it.cross);
    EXPECT_EQ(0, it.grow);
    EXPECT_EQ(1000, it.shrink);
    EXPECT_EQ(0, it.min_size);
    EXPECT_EQ(0, it.max_size);
    EXPECT_EQ(0u, it.align_self);
}

TEST(FlexItems, FromMeasuredSize) {
    // Lengths are rounded up so that measured content is not cut off. NaN and negative values
    // become 0, and values too large for the integer become its maximum; these need a check before
    // the conversion, as C++ leaves the result of converting them undefined when it does not fit.
    EXPECT_EQ(0, ceil_len(0));
    EXPECT_EQ(0, ceil_len(-3.5));
    EXPECT_EQ(0, ceil_len(std::nan("")));
    EXPECT_EQ(1, ceil_len(0.001));
    EXPECT_EQ(13, ceil_len(12.2));
    EXPECT_EQ(12, ceil_len(12.0));
    EXPECT_EQ(std::numeric_limits<std::int64_t>::max(), ceil_len(1e300));
    EXPECT_EQ(std::numeric_limits<std::int64_t>::max(), ceil_len(std::numeric_limits<double>::infinity()));

    // The flag tells whether the main axis is horizontal: true takes the width 15.2 as main,
    // rounded up to 16, and false takes the height 8.5, rounded up to 9. The minimum follows the
    // main size, so the item cannot shrink below its content although shrink stays 1000.
    FlexItem r = item_from_size(15.2, 8.5, true);
    EXPECT_EQ(16, r.main);
    EXPECT_EQ(9, r.cross);
    EXPECT_EQ(16, r.min_size);
    EXPECT_EQ(1000, r.shrink);
    FlexItem c = item_from_size(15.2, 8.5, false);
    EXPECT_EQ(9, c.main);
    EXPECT_EQ(16, c.cross);
    EXPECT_EQ(9, c.min_size);
}

TEST(FlexItems, LimitsAndShrinkWeight) {
    FlexItem it;
    item_init(&it, 10, 0);
    EXPECT_EQ(0, limit_main(&it, -4)); // below 0 becomes 0
    item_set_limits(&it, 5, 20);
    EXPECT_EQ(5, limit_main(&it, 2));
    EXPECT_EQ(20, limit_main(&it, 25));
    EXPECT_EQ(12, limit_main(&it, 12));
    item_set_limits(&it, 5, -1); // a max of 0 or below is none
    EXPECT_EQ(1000, limit_main(&it, 1000));
    // A negative minimum does not allow a negative length: -5 is above -10 but still becomes 0.
    item_set_limits(&it, -10, 0);
    EXPECT_EQ(0, limit_main(&it, -5));
    // The weight is length times factor, 10 x 1000, so long items give up more than short ones. A
    // negative length below counts as 0; a negative weight would turn shrinking into growing.
    EXPECT_EQ(10000, shrink_weight(&it));
    it.main = -3;
    EXPECT_EQ(0, shrink_weight(&it));
}

TEST(FlexExtents, NaturalSizes) {
    FlexContainer f;
    container_init(&f, row);
    set_padding(&f, 1, 2, 3, 4);
    set_gaps(&f, 2, 3);
    FlexItem items[4];
    for (FlexItem& it : items)
        item_init(&it, 12, 10);
    items[1].cross = 11;
    item_set_limits(&items[3], 0, 8); // counted at its maximum
    // 12+12+12+8 + 3 gaps of 2 + paddings 1+3.
    EXPECT_EQ(54, main_extent(&f, items, 4));
    // Across the line the sizes are not added: the tallest item, 11, counts, plus the top and
    // bottom paddings 2 + 4. The gap between lines plays no part, as there is one line.
    EXPECT_EQ(11 + 6, cross_extent(&f, items, 4));
    // With no items just the paddings are left; counting one gap fewer than items must not give a
    // negative gap here.
    EXPECT_EQ(6, cross_extent(&f, items, 0));
    EXPECT_EQ(4, main_extent(&f, items, 0));
    // One line unless the container wraps.
    EXPECT_EQ(17, wrapped_cross_extent(&f, items, 4, 34));
    f.wrap = wrap_lines;
    // Against 34-4 = 30: {12, 12} then {12, 8}: 6 + 11 + 10 + 3.
    EXPECT_EQ(30, wrapped_cross_extent(&f, items, 4, 34));
    EXPECT_EQ(6, wrapped_cross_extent(&f, items, 0, 34));
    // Columns swap the axes: main paddings 2+4, cross 1+3.
    f.flex_direction = column;
    // The items' main and cross sizes keep their meaning when the direction changes; just the
    // paddings swap. The lengths still add up to 44 and the three gaps to 6, but the main paddings
    // are now 2 + 4.
    EXPECT_EQ(44 + 6 + 6, main_extent(&f, items, 4));
    EXPECT_EQ(11 + 4, cross_extent(&f, items, 4));
    Rect r{0, 0, 50, 40};
    EXPECT_EQ(34, available_main(&f, &r));
    f.flex_direction = row;
    EXPECT_EQ(46, available_main(&f, &r));
    set_padding(&f, 30, 0, 30, 0);
    EXPECT_EQ(-10, available_main(&f, &r)); // not limited at 0
}

TEST(FlexJustify, LeadAndBetween) {
    struct Case {
        std::uint32_t justify;
        std::int64_t free, n, lead, between;
    };
    // Divisions are cut toward zero, so 30 over 4 spaces gives 7 and 2 stay unused. One item with
    // space between would divide by n - 1 = 0 and has to give 0 instead. With no free space or
    // less, both results are 0, and an unknown value acts as start.
    const Case cases[] = {
        {justify_start, 30, 3, 0, 0},
        {justify_end, 30, 3, 30, 0},
        {justify_centre, 31, 3, 15, 0},
        {justify_space_between, 31, 3, 0, 15},
        {justify_space_between, 31, 1, 0, 0},
        {justify_space_around, 30, 3, 5, 10},
        {justify_space_around, 7, 2, 1, 3},
        {justify_space_evenly, 30, 3, 7, 7},
        {justify_end, 0, 3, 0, 0},
        {justify_space_evenly, -5, 3, 0, 0},
        {6, 30, 3, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.lead, justify_lead(c.justify, c.free, c.n)) << c.justify << " " << c.free;
        EXPECT_EQ(c.between, justify_between(c.justify, c.free, c.n)) << c.justify << " " << c.free;
    }
}

TEST(FlexJustify, DistributeLines) {
    std::int64_t sizes[3] = {10, 10, 10};
    // Starting at -1 shows that both results are written even when they are 0.
    std::int64_t lead = -1, between = -1;
    // Stretch is the mode that changes the sizes: 10 / 3 = 3 for each line, and the last also
    // takes the remainder of 1, so 13 + 13 + 14 = 40 uses up all the space.
    distribute_lines(content_stretch, 3, 10, sizes, &lead, &between);
    EXPECT_EQ(13, sizes[0]);
    EXPECT_EQ(13, sizes[1]);
    EXPECT_EQ(14, sizes[2]);
    EXPECT_EQ(0, lead);
    EXPECT_EQ(0, between);
    distribute_lines(content_space_between, 1, 10, sizes, &lead, &between);
    EXPECT_EQ(0, between);
    distribute_lines(content_space_around, 3, 10, sizes, &lead, &between);
    EXPECT_EQ(1, lead); // (10 / 3) / 2
    EXPECT_EQ(3, between);
    distribute_lines(content_end, 3, -4, sizes, &lead, &between);
    EXPECT_EQ(0, lead);
    // No lines at all must not lead to a division by the count, and the lead stays 0 although 10
    // units are free.
    distribute_lines(content_end, 0, 10, sizes, &lead, &between);
    EXPECT_EQ(0, lead);
    EXPECT_EQ(13, sizes[0]); // untouched by the later calls
}

} // namespace
