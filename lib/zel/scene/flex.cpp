#include "zel/scene/flex.h"

#include <cmath>

namespace flex {

namespace {

// Sizes, gaps and paddings may be anything a caller measured (a size of
// 1e300 becomes INT64_MAX), so every sum and position saturates at the
// ends of the 64-bit range instead of wrapping.
std::int64_t clamp64(__int128 v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}
std::int64_t add(std::int64_t a, std::int64_t b) {
    return clamp64(static_cast<__int128>(a) + b);
}
std::int64_t sub(std::int64_t a, std::int64_t b) {
    return clamp64(static_cast<__int128>(a) - b);
}

std::int64_t main_pad_sum(const FlexContainer* c) {
    return is_row(c) ? add(c->pad_left, c->pad_right) : add(c->pad_top, c->pad_bottom);
}

std::int64_t cross_pad_sum(const FlexContainer* c) {
    return is_row(c) ? add(c->pad_top, c->pad_bottom) : add(c->pad_left, c->pad_right);
}

std::int64_t gaps(std::int64_t gap, std::size_t n) {
    return n > 1 ? clamp64(static_cast<__int128>(gap) * static_cast<__int128>(n - 1)) : 0;
}

// Breaks items into lines against the available main length: an item that
// would overflow a non-empty line starts the next one, so an item longer
// than the whole length still gets a line of its own. Returns the count.
std::size_t break_lines(const FlexContainer* c, const FlexItem* items, std::size_t n, std::int64_t available,
                        std::size_t* first, std::size_t* count) {
    std::size_t lines = 0;
    std::int64_t run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t len = limit_main(&items[i], items[i].main);
        std::int64_t t = add(run, len);
        if (run > 0) t = add(t, c->main_gap);
        if (lines == 0 || (run > 0 && t > available)) {
            first[lines] = i;
            count[lines] = 0;
            ++lines;
            t = len;
        }
        ++count[lines - 1];
        run = t;
    }
    return lines;
}

} // namespace

void container_init(FlexContainer* c, std::uint32_t direction) {
    *c = FlexContainer{};
    c->flex_direction = direction;
    c->align_items = align_stretch;
    c->align_content = content_stretch;
}

void item_init(FlexItem* item, std::int64_t main, std::int64_t cross) {
    *item = FlexItem{};
    item->main = main;
    item->cross = cross;
    item->shrink = FACTOR_ONE;
}

std::int64_t ceil_len(double len) {
    if (!(len > 0)) return 0;
    double c = std::ceil(len);
    if (c >= double(INT64_MAX)) return INT64_MAX; // 2^63: INT64_MAX rounds up to it
    return static_cast<std::int64_t>(c);
}

FlexItem item_from_size(double width, double height, bool row_dir) {
    std::int64_t w = ceil_len(width);
    std::int64_t h = ceil_len(height);
    FlexItem item;
    item_init(&item, row_dir ? w : h, row_dir ? h : w);
    item.min_size = item.main;
    return item;
}

std::int64_t limit_main(const FlexItem* item, std::int64_t size) {
    if (size < item->min_size) size = item->min_size;
    if (item->max_size > 0 && size > item->max_size) size = item->max_size;
    return size < 0 ? 0 : size;
}

std::int64_t grow_weight(const FlexItem* item) {
    return item->grow < 0 ? 0 : item->grow;
}

std::int64_t shrink_weight(const FlexItem* item) {
    __int128 w = static_cast<__int128>(item->shrink) * item->main;
    return w < 0 ? 0 : clamp64(w);
}

std::int64_t main_extent(const FlexContainer* c, const FlexItem* items, std::size_t n) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum = add(sum, limit_main(&items[i], items[i].main));
    return add(add(sum, gaps(c->main_gap, n)), main_pad_sum(c));
}

std::int64_t cross_extent(const FlexContainer* c, const FlexItem* items, std::size_t n) {
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (items[i].cross > largest) largest = items[i].cross;
    return add(largest, cross_pad_sum(c));
}

std::int64_t wrapped_cross_extent(const FlexContainer* c, const FlexItem* items, std::size_t n,
                                  std::int64_t main_size) {
    if (c->wrap == wrap_none || n == 0) return cross_extent(c, items, n);
    if (n > MAX_ITEMS) n = MAX_ITEMS;
    std::size_t first[MAX_ITEMS], count[MAX_ITEMS];
    std::size_t lines = break_lines(c, items, n, sub(main_size, main_pad_sum(c)), first, count);
    std::int64_t sum = 0;
    for (std::size_t l = 0; l < lines; ++l) {
        std::int64_t largest = 0;
        for (std::size_t k = 0; k < count[l]; ++k)
            if (items[first[l] + k].cross > largest) largest = items[first[l] + k].cross;
        sum = add(sum, largest);
    }
    return add(add(cross_pad_sum(c), sum), gaps(c->cross_gap, lines));
}

std::int64_t available_main(const FlexContainer* c, const Rect* r) {
    return sub(is_row(c) ? r->w : r->h, main_pad_sum(c));
}

std::int64_t justify_lead(std::uint32_t justify, std::int64_t free, std::int64_t n) {
    if (free <= 0 || n <= 0) return 0;
    switch (justify) {
    case justify_end:
        return free;
    case justify_centre:
        return free / 2;
    case justify_space_around:
        return free / (2 * n);
    case justify_space_evenly:
        return free / (n + 1);
    default:
        return 0;
    }
}

std::int64_t justify_between(std::uint32_t justify, std::int64_t free, std::int64_t n) {
    if (free <= 0 || n <= 0) return 0;
    switch (justify) {
    case justify_space_between:
        return n >= 2 ? free / (n - 1) : 0;
    case justify_space_around:
        return free / n;
    case justify_space_evenly:
        return free / (n + 1);
    default:
        return 0;
    }
}

void distribute_lines(std::uint32_t align_content, std::size_t lines, std::int64_t free,
                      std::int64_t* line_sizes, std::int64_t* lead, std::int64_t* between) {
    *lead = 0;
    *between = 0;
    if (lines == 0 || free <= 0) return;
    const std::int64_t m = static_cast<std::int64_t>(lines);
    switch (align_content) {
    case content_end:
        *lead = free;
        break;
    case content_centre:
        *lead = free / 2;
        break;
    case content_stretch:
        for (std::size_t l = 0; l < lines; ++l)
            line_sizes[l] = add(line_sizes[l], free / m);
        line_sizes[lines - 1] = add(line_sizes[lines - 1], free - m * (free / m));
        break;
    case content_space_between:
        if (m > 1) *between = free / (m - 1);
        break;
    case content_space_around:
        *lead = (free / m) / 2;
        *between = free / m;
        break;
    case content_space_evenly:
        *lead = *between = free / (m + 1);
        break;
    default:
        break;
    }
}

void resolve_line(const FlexContainer* c, const FlexItem* items, std::size_t first, std::size_t n,
                  std::int64_t available, std::int64_t* sizes, std::uint8_t* frozen) {
    const FlexItem* line = items + first;
    const std::int64_t g = gaps(c->main_gap, n);
    // Whether the line grows or shrinks is decided once, from the limited
    // base sizes, and holds for every distribution: freezing an item at a
    // limit never turns a growing line into a shrinking one or back.
    __int128 limited_sum = 0;
    for (std::size_t k = 0; k < n; ++k)
        limited_sum += limit_main(&line[k], line[k].main);
    const bool shrinking = static_cast<__int128>(available) - g - limited_sum < 0;
    auto weight_of = [&](std::size_t k) {
        return shrinking ? shrink_weight(&line[k]) : grow_weight(&line[k]);
    };
    // An item whose base size lies outside its limits takes the limited
    // size and is frozen, except one above its maximum on a line that must
    // shrink: it shrinks from its base size like the others (and is held
    // at its maximum only if it shrinks too little), so that it never stays
    // at a maximum larger than the line.
    for (std::size_t k = 0; k < n; ++k) {
        sizes[k] = line[k].main;
        frozen[k] = 0;
        std::int64_t limited = limit_main(&line[k], line[k].main);
        if (limited != line[k].main && !(shrinking && limited < line[k].main)) {
            sizes[k] = limited;
            frozen[k] = 1;
        }
    }
    // Every exit leaves each size inside its item's limits, and a line that
    // still overflows gives up what items able to shrink can take: when the
    // moves of one distribution up to a minimum and down to a maximum
    // cancel out, every item that moved freezes, and that distribution's
    // rounding remainder has no unfrozen item left to go to. An item frozen
    // at its maximum can still shrink within its limits; the last items
    // give first, as the remainder rule hands it out.
    auto settle = [&] {
        __int128 sum = 0;
        for (std::size_t k = 0; k < n; ++k) {
            sizes[k] = limit_main(&line[k], sizes[k]);
            sum += sizes[k];
        }
        __int128 rest = static_cast<__int128>(available) - g - sum;
        for (std::size_t k = n; k-- > 0 && rest < 0;) {
            if (shrink_weight(&line[k]) == 0) continue;
            const std::int64_t moved = limit_main(&line[k], clamp64(sizes[k] + rest));
            if (moved >= sizes[k]) continue;
            rest -= static_cast<__int128>(moved) - sizes[k];
            sizes[k] = moved;
        }
    };
    // Each distribution shares out the space left by the frozen items and
    // the unfrozen items' base sizes, starting every unfrozen item again
    // from its base size: a size an earlier distribution moved past a limit
    // is never carried into the next.
    std::int64_t target[MAX_ITEMS];
    for (std::size_t round = 0; round <= n; ++round) {
        __int128 sum = 0;
        for (std::size_t k = 0; k < n; ++k)
            sum += frozen[k] ? sizes[k] : line[k].main;
        const std::int64_t free = clamp64(static_cast<__int128>(available) - g - sum);
        if (free == 0) break;
        __int128 total_weight = 0;
        for (std::size_t k = 0; k < n; ++k)
            if (!frozen[k]) total_weight += weight_of(k);
        if (total_weight < 1) break;

        // Each item's share, and how far its limits move it: the sum of the
        // moves (up at a minimum, down at a maximum) says which items are
        // frozen at their limits; the others try again with what is left.
        __int128 distributed = 0, violation = 0;
        bool hit = false;
        for (std::size_t k = 0; k < n; ++k) {
            if (frozen[k]) continue;
            // |share| <= |free| since weight <= total_weight.
            std::int64_t share =
                static_cast<std::int64_t>(static_cast<__int128>(free) * weight_of(k) / total_weight);
            target[k] = clamp64(static_cast<__int128>(line[k].main) + share);
            distributed += share;
            const std::int64_t limited = limit_main(&line[k], target[k]);
            violation += static_cast<__int128>(limited) - target[k];
            hit = hit || limited != target[k];
        }
        if (!hit) {
            for (std::size_t k = 0; k < n; ++k)
                if (!frozen[k]) sizes[k] = target[k];
            // The rounding remainder goes to the last items that grow or
            // shrink and still can, within their limits; an item that
            // neither grows nor shrinks, or one already at a limit, takes
            // none of it.
            __int128 rest = free - distributed;
            for (std::size_t k = n; k-- > 0 && rest != 0;) {
                if (frozen[k] || weight_of(k) == 0) continue;
                const std::int64_t moved = limit_main(&line[k], clamp64(sizes[k] + rest));
                rest -= static_cast<__int128>(moved) - sizes[k];
                sizes[k] = moved;
            }
            return settle();
        }
        // Items moved up to a minimum are frozen when the moves add up to
        // more, those moved down to a maximum when they add up to less, and
        // all of them when they cancel out. An item frozen at its maximum
        // while others fell below their minimum would hold space the line
        // does not have.
        for (std::size_t k = 0; k < n; ++k) {
            if (frozen[k]) continue;
            const std::int64_t limited = limit_main(&line[k], target[k]);
            const bool freeze = violation > 0   ? limited > target[k]
                                : violation < 0 ? limited < target[k]
                                                : limited != target[k];
            if (freeze) {
                sizes[k] = limited;
                frozen[k] = 1;
            }
        }
    }
    settle();
}

void layout(const FlexContainer* c, const Rect* r, const FlexItem* items, std::size_t n, Rect* rects,
            std::int64_t* sizes, std::uint8_t* frozen) {
    if (n == 0) return;
    if (n > MAX_ITEMS) n = MAX_ITEMS;
    const bool row_dir = is_row(c);

    // Content box: the rectangle inside the paddings.
    const std::int64_t content_x = add(r->x, c->pad_left);
    const std::int64_t content_y = add(r->y, c->pad_top);
    std::int64_t content_w = sub(sub(r->w, c->pad_left), c->pad_right);
    std::int64_t content_h = sub(sub(r->h, c->pad_top), c->pad_bottom);
    if (content_w < 0) content_w = 0;
    if (content_h < 0) content_h = 0;
    const std::int64_t available = available_main(c, r);
    const std::int64_t main_start = row_dir ? content_x : content_y;
    const std::int64_t cross_start = row_dir ? content_y : content_x;
    const std::int64_t content_cross = row_dir ? content_h : content_w;

    std::size_t first[MAX_ITEMS], count[MAX_ITEMS];
    std::size_t lines;
    if (c->wrap == wrap_none) {
        first[0] = 0;
        count[0] = n;
        lines = 1;
    } else {
        lines = break_lines(c, items, n, available, first, count);
    }

    // A single line spans the whole content box, so its items align in it.
    std::int64_t line_size[MAX_ITEMS];
    std::int64_t cross_free = 0;
    if (c->wrap == wrap_none) {
        line_size[0] = content_cross;
    } else {
        std::int64_t used = gaps(c->cross_gap, lines);
        for (std::size_t l = 0; l < lines; ++l) {
            std::int64_t largest = 0;
            for (std::size_t k = 0; k < count[l]; ++k)
                if (items[first[l] + k].cross > largest) largest = items[first[l] + k].cross;
            line_size[l] = largest;
            used = add(used, largest);
        }
        cross_free = sub(content_cross, used);
        if (cross_free < 0) cross_free = 0;
    }
    std::int64_t lead = 0, between = 0;
    distribute_lines(c->align_content, lines, cross_free, line_size, &lead, &between);

    std::int64_t pos_cross = add(cross_start, lead);
    for (std::size_t step = 0; step < lines; ++step) {
        const std::size_t l = c->wrap == wrap_reverse ? lines - 1 - step : step;
        const std::size_t f = first[l], cnt = count[l];
        resolve_line(c, items, f, cnt, available, sizes, frozen);

        std::int64_t used = gaps(c->main_gap, cnt);
        for (std::size_t k = 0; k < cnt; ++k)
            used = add(used, sizes[k]);
        std::int64_t free = sub(available, used);
        if (free < 0) free = 0;
        const std::int64_t n_line = static_cast<std::int64_t>(cnt);
        std::int64_t pos = add(main_start, justify_lead(c->justify, free, n_line));
        const std::int64_t spacing = justify_between(c->justify, free, n_line);

        std::int64_t base = 0;
        bool have_base = false;
        for (std::size_t k = 0; k < cnt; ++k) {
            const FlexItem& it = items[f + k];
            std::uint32_t al = it.align_self != align_auto ? it.align_self : c->align_items;
            if (al == align_baseline && (!have_base || it.baseline > base)) {
                base = it.baseline;
                have_base = true;
            }
        }

        const std::int64_t ls = line_size[l];
        for (std::size_t k = 0; k < cnt; ++k) {
            const FlexItem& it = items[f + k];
            const std::int64_t size = sizes[k];
            std::uint32_t al = it.align_self != align_auto ? it.align_self : c->align_items;
            std::int64_t cross_size = it.cross;
            std::int64_t cross_off = pos_cross;
            switch (al) {
            case align_stretch:
                cross_size = ls;
                break;
            case align_centre:
                cross_off = add(pos_cross, sub(ls, it.cross) / 2);
                break;
            case align_end:
                cross_off = add(pos_cross, sub(ls, it.cross));
                break;
            case align_baseline:
                cross_off = add(pos_cross, sub(base, it.baseline));
                break;
            default:
                break;
            }
            // Reversed directions mirror the line inside the available length.
            const std::int64_t main_off = is_reversed(c)
                                              ? clamp64(static_cast<__int128>(main_start) + available -
                                                        (static_cast<__int128>(pos) - main_start) - size)
                                              : pos;
            Rect& out = rects[f + k];
            if (row_dir)
                out = Rect{main_off, cross_off, size, cross_size};
            else
                out = Rect{cross_off, main_off, cross_size, size};
            pos = add(add(add(pos, size), c->main_gap), spacing);
        }
        pos_cross = add(add(add(pos_cross, ls), c->cross_gap), between);
    }
}

} // namespace flex
