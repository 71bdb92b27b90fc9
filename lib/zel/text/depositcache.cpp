#include "zel/text/depositcache.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

#include "runtime/rt.h"
#include "zel/draw/raster.h"

namespace depositcache {
namespace {

// An entry's words, in order: its growths (two words each: y0 | y1 << 32,
// x0 | x1 << 32), its rows (two words each: row | first column << 32,
// cells | cells with several adds << 16 | their adds << 32), for each row
// those cells (column
// in the row's span | adds << 32), then every cell's sum, row after row,
// then the adds of the cells with several, cell after cell.
struct Slot {
    Key key;
    std::uint64_t width, height; // the raster's the entry was recorded in
    double right, bottom;        // the glyph's bounds in its cells
    std::uint64_t first;         // first word in the pool; UINT64_MAX: empty
    std::uint32_t grows, rows, multi, sums;
    // Whether the growths form a chain (each within raster::COL_NEAR
    // columns of those before it), their union and the first's columns.
    bool chained;
    std::uint64_t uy0, uy1, ux0, ux1, fx0, fx1;
};

struct State {
    Slot* slots;         // SLOTS
    std::uint64_t* pool; // POOL_WORDS
    std::uint64_t used;  // words of the pool taken
    std::uint64_t tried; // the memory was asked for (once)
    raster::DepositLog log;
    raster::DepositLog::Deposit* deposits; // MAX_DEPOSITS
    raster::DepositLog::Grow* grows;       // MAX_GROWS
    std::uint64_t* order;                  // MAX_DEPOSITS: cell << ORDER_SHIFT | add
    std::uint32_t* counts;                 // SORT_RANGE + 1: adds a cell, then places
    std::uint64_t* seen;                   // SEEN: hashes of keys missed once
    Stats stats;
};
State g_cache{};

// The add's number in the low bits of a sort key; MAX_DEPOSITS fits.
constexpr std::uint64_t ORDER_SHIFT = 20;
static_assert(MAX_DEPOSITS <= (std::uint64_t(1) << ORDER_SHIFT));
constexpr std::uint64_t HALF = 32, LOW = 0xFFFFFFFFu, QUARTER = 16, SHORT = 0xFFFFu;
// Growths a new one is compared with when dropping those that add nothing.
constexpr std::uint64_t GROW_LOOKBACK = 64;
// Keys missed before, remembered by hash with their misses in the low
// bits: a glyph is kept at its third miss, so that glyphs whose pens come
// back seldom (a line whose words move) are not recorded in vain (keeping
// costs some walks).
constexpr std::uint64_t SEEN = 8192;
constexpr std::uint64_t SIGHT_MASK = 3, MISSES_BEFORE_KEEPING = 2;
// Adds are ordered by cell by counting when their cells lie within this
// many of each other (a glyph's box), else by sorting.
constexpr std::uint64_t SORT_RANGE = 1u << 16;
// One entry takes at most this share of the pool.
constexpr std::uint64_t MAX_ENTRY_WORDS = POOL_WORDS / 8;

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

template <typename T> T* take(std::uint64_t n) {
    return static_cast<T*>(rt::mem_alloc(n * sizeof(T)));
}
template <typename T> void give(T*& p, std::uint64_t n) {
    if (p) rt::mem_free(p, n * sizeof(T));
    p = nullptr;
}

void empty() {
    State& s = g_cache;
    for (std::uint64_t i = 0; i < SLOTS; ++i)
        s.slots[i].first = UINT64_MAX;
    s.used = 0;
    s.stats.entries = 0;
    s.stats.words = 0;
}

bool ready() {
    State& s = g_cache;
    if (s.slots) return true;
    if (s.tried) return false;
    s.tried = 1;
    s.slots = take<Slot>(SLOTS);
    s.pool = take<std::uint64_t>(POOL_WORDS);
    s.deposits = take<raster::DepositLog::Deposit>(MAX_DEPOSITS);
    s.grows = take<raster::DepositLog::Grow>(MAX_GROWS);
    s.order = take<std::uint64_t>(MAX_DEPOSITS);
    s.counts = take<std::uint32_t>(SORT_RANGE + 1);
    s.seen = take<std::uint64_t>(SEEN);
    if (s.slots && s.pool && s.deposits && s.grows && s.order && s.counts && s.seen) {
        std::memset(s.counts, 0, (SORT_RANGE + 1) * sizeof *s.counts);
        std::memset(s.seen, 0, SEEN * sizeof *s.seen);
        empty();
        return true;
    }
    give(s.slots, SLOTS);
    give(s.pool, POOL_WORDS);
    give(s.deposits, MAX_DEPOSITS);
    give(s.grows, MAX_GROWS);
    give(s.order, MAX_DEPOSITS);
    give(s.counts, SORT_RANGE + 1);
    give(s.seen, SEEN);
    return false;
}

std::uint64_t hash(const Key* k) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t v : k->w) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xC2B2AE3D27D4EB4Full;
    }
    return h ^ (h >> 29);
}

bool same(const Key* a, const Key* b) {
    return std::memcmp(a->w, b->w, sizeof a->w) == 0;
}

// Whether an entry recorded in a width x height raster adds the same to r:
// the same size, or the glyph a cell inside both (its edges then meet
// neither raster's right or bottom bound, the only parts of the walk the
// size changes).
bool fits(const Slot& e, const raster::Raster* r) {
    const std::uint64_t w = raster::width(r), h = raster::height(r);
    if (e.width == w && e.height == h) return true;
    const double W = double(std::int64_t(w < e.width ? w : e.width));
    const double H = double(std::int64_t(h < e.height ? h : e.height));
    return e.right + 1.0 <= W && e.bottom + 1.0 <= H;
}

Slot* find(const Key* k) {
    State& s = g_cache;
    for (std::uint64_t i = hash(k) & (SLOTS - 1); s.slots[i].first != UINT64_MAX; i = (i + 1) & (SLOTS - 1))
        if (same(&s.slots[i].key, k)) return &s.slots[i];
    return nullptr;
}

// The growths that change something: one inside both the box of those
// kept before it and the columns of one of them adds nothing (the dirty
// box already holds it, and the column spans only ever widen). Writes the
// kept ones to out (two words each); returns their count.
std::uint64_t kept_grows(const raster::DepositLog::Grow* g, std::uint64_t n, std::uint64_t* out) {
    std::uint64_t kept = 0, by0 = 0, by1 = 0, bx0 = 0, bx1 = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const raster::DepositLog::Grow& a = g[i];
        if (a.y1 <= a.y0 || a.x1 <= a.x0) continue; // grows nothing
        bool needed = kept == 0 || a.y0 < by0 || a.y1 > by1 || a.x0 < bx0 || a.x1 > bx1;
        if (!needed) {
            needed = true;
            const std::uint64_t from = kept > GROW_LOOKBACK ? kept - GROW_LOOKBACK : 0;
            for (std::uint64_t j = from; j < kept && needed; ++j) {
                const std::uint64_t x0 = out[2 * j + 1] & LOW, x1 = out[2 * j + 1] >> HALF;
                if (x0 <= a.x0 && a.x1 <= x1) needed = false;
            }
        }
        if (!needed) continue;
        out[2 * kept] = a.y0 | a.y1 << HALF;
        out[2 * kept + 1] = a.x0 | a.x1 << HALF;
        if (kept == 0) {
            by0 = a.y0, by1 = a.y1, bx0 = a.x0, bx1 = a.x1;
        } else {
            by0 = std::min(by0, a.y0), by1 = std::max(by1, a.y1);
            bx0 = std::min(bx0, a.x0), bx1 = std::max(bx1, a.x1);
        }
        ++kept;
    }
    return kept;
}

// Whether the kept growths form a chain; their union and first columns.
void chain_of(Slot* e, const std::uint64_t* g) {
    e->chained = true;
    e->uy0 = e->ux0 = UINT64_MAX;
    e->uy1 = e->ux1 = 0;
    e->fx0 = e->fx1 = 0;
    for (std::uint64_t i = 0; i < e->grows; ++i, g += 2) {
        const std::uint64_t y0 = g[0] & LOW, y1 = g[0] >> HALF, x0 = g[1] & LOW, x1 = g[1] >> HALF;
        if (i == 0) {
            e->fx0 = x0, e->fx1 = x1;
        } else if (!(x1 + raster::COL_NEAR >= e->ux0 && x0 <= e->ux1 + raster::COL_NEAR)) {
            e->chained = false;
        }
        e->uy0 = std::min(e->uy0, y0), e->uy1 = std::max(e->uy1, y1);
        e->ux0 = std::min(e->ux0, x0), e->ux1 = std::max(e->ux1, x1);
    }
    if (e->grows == 0) e->chained = false;
}

// c[x] += v[x] for n cells, two at a time (the same adds).
inline void add_cells(double* c, const double* v, std::uint64_t n) {
    std::uint64_t x = 0;
    for (; x + 2 <= n; x += 2)
        _mm_storeu_pd(c + x, _mm_add_pd(_mm_loadu_pd(c + x), _mm_loadu_pd(v + x)));
    if (x < n) c[x] += v[x];
}

// s.order: the log's n adds ordered by cell, each cell's in the order
// they were made (cell << ORDER_SHIFT | add); rows stride cells apart.
void order_adds(const raster::DepositLog* log, std::uint64_t n, std::uint64_t stride) {
    State& s = g_cache;
    // The adds' box: rows y0..y1, columns x0..x1.
    std::uint64_t y0 = UINT64_MAX, y1 = 0, x0 = UINT64_MAX, x1 = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t y = log->deposits[i].cell / stride, x = log->deposits[i].cell % stride;
        y0 = std::min(y0, y), y1 = std::max(y1, y), x0 = std::min(x0, x), x1 = std::max(x1, x);
    }
    const std::uint64_t bw = n ? x1 - x0 + 1 : 0, cells = n ? (y1 - y0 + 1) * bw : 0;
    if (n == 0 || cells >= SORT_RANGE) {
        for (std::uint64_t i = 0; i < n; ++i)
            s.order[i] = log->deposits[i].cell << ORDER_SHIFT | i;
        std::sort(s.order, s.order + n);
        return;
    }
    // Counted by place in the box (which orders as the cells do): each
    // place's adds, then where its first goes; placed in the order made,
    // which keeps each cell's in that order.
    std::uint32_t* count = s.counts;
    auto place = [&](std::uint64_t cell) { return (cell / stride - y0) * bw + cell % stride - x0; };
    for (std::uint64_t i = 0; i < n; ++i)
        ++count[place(log->deposits[i].cell) + 1];
    for (std::uint64_t c = 1; c <= cells; ++c)
        count[c] += count[c - 1];
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t cell = log->deposits[i].cell;
        s.order[count[place(cell)]++] = cell << ORDER_SHIFT | i;
    }
    std::memset(count, 0, (cells + 1) * sizeof *count);
}

} // namespace

Key key_of(std::uint64_t serial, std::uint64_t glyph, double scale, double shear, double x, double y,
           const raster::Raster* r) {
    return Key{
        {serial, glyph, bits(scale), bits(shear), bits(x), bits(y), bits(r->origin_x), bits(r->origin_y)}};
}

bool replay(const Key* k, raster::Raster* r) {
    State& s = g_cache;
    if (!ready() || !raster::takes_outline(r)) return false;
    const Slot* e = find(k);
    if (!e || !fits(*e, r)) {
        ++s.stats.misses;
        return false;
    }
    ++s.stats.hits;
    // Every cell outside the dirty box holds zero: only the columns of a
    // row the box holds already may need the adds one by one.
    const std::uint64_t by0 = r->dirty_y0, by1 = r->dirty_y1, bx1 = r->dirty_x1;
    const std::uint64_t* w = s.pool + e->first;
    if (!e->chained || !raster::grow_dirty_chain(r, e->uy0, e->uy1, e->ux0, e->ux1, e->fx0, e->fx1))
        for (std::uint32_t i = 0; i < e->grows; ++i)
            raster::grow_dirty(r, w[2 * i] & LOW, w[2 * i] >> HALF, w[2 * i + 1] & LOW, w[2 * i + 1] >> HALF);
    const std::uint64_t* rows = w + 2 * std::uint64_t(e->grows);
    const std::uint64_t* multi = rows + 2 * std::uint64_t(e->rows);
    const double* sum = reinterpret_cast<const double*>(multi + e->multi);
    const double* adds = sum + e->sums;
    for (std::uint32_t i = 0; i < e->rows; ++i, rows += 2) {
        const std::uint64_t y = rows[0] & LOW, col0 = rows[0] >> HALF;
        double* c = r->cells + y * r->stride + col0;
        const std::uint64_t n = rows[1] & SHORT, several = (rows[1] >> QUARTER) & SHORT;
        // A cell of one add at most takes its sum as that add; one of several
        // adds that holds zero takes the sum the adds make from zero.
        bool zero = true;
        if (y >= by0 && y < by1 && col0 < bx1) {
            const std::uint64_t held = bx1 - col0;
            for (std::uint64_t m = 0; m < several && zero && (multi[m] & LOW) < held; ++m)
                zero = c[multi[m] & LOW] == 0.0;
        }
        if (zero) {
            add_cells(c, sum, n);
            adds += rows[1] >> HALF; // the row's adds, not needed
            multi += several;
        } else {
            std::uint64_t next = multi[0] & LOW, m = 0;
            for (std::uint64_t x = 0; x < n; ++x) {
                if (x != next) {
                    c[x] += sum[x];
                    continue;
                }
                const std::uint64_t count = multi[m] >> HALF;
                if (c[x] == 0.0) {
                    // From zero the adds make the sum, as when it was kept.
                    c[x] = sum[x];
                } else {
                    double v = c[x];
                    for (std::uint64_t a = 0; a < count; ++a)
                        v += adds[a];
                    c[x] = v;
                }
                adds += count;
                next = ++m < several ? multi[m] & LOW : UINT64_MAX;
            }
            multi += several;
        }
        sum += n;
    }
    return true;
}

raster::DepositLog* log(const Key* k) {
    State& s = g_cache;
    if (!ready()) return nullptr;
    // The low bits count the misses before; 0 marks a free place.
    const std::uint64_t h = (hash(k) & ~SIGHT_MASK) | 1;
    std::uint64_t& seen = s.seen[(h >> 7) & (SEEN - 1)];
    if ((seen & ~SIGHT_MASK) != (h & ~SIGHT_MASK)) {
        seen = h;
        return nullptr;
    }
    if ((seen & SIGHT_MASK) < MISSES_BEFORE_KEEPING) {
        ++seen;
        return nullptr;
    }
    s.log = raster::DepositLog{s.deposits, MAX_DEPOSITS, 0, s.grows, MAX_GROWS, 0};
    return &s.log;
}

void insert(const Key* k, const raster::Raster* r, const raster::DepositLog* log, double right,
            double bottom) {
    State& s = g_cache;
    if (!ready() || log != &s.log || !raster::takes_outline(r)) return;
    if (log->deposit_n > log->deposit_cap || log->grow_n > log->grow_cap) return;
    if (!(right < 4294967295.0 && bottom < 4294967295.0) || r->stride >= LOW || raster::height(r) >= LOW)
        return;
    // The adds ordered by cell, each cell's in the order they were made.
    const std::uint64_t n = log->deposit_n;
    order_adds(log, n, r->stride);
    const std::uint64_t stride = r->stride;
    auto cell_of = [&](std::uint64_t i) { return s.order[i] >> ORDER_SHIFT; };
    // Counted first: rows, cells of their spans, cells with several adds
    // and those adds.
    std::uint64_t rows = 0, sums = 0, multi = 0, adds = 0;
    for (std::uint64_t i = 0; i < n;) {
        const std::uint64_t row = cell_of(i) / stride, col0 = cell_of(i) % stride;
        std::uint64_t last = col0;
        while (i < n && cell_of(i) / stride == row) {
            const std::uint64_t cell = cell_of(i);
            std::uint64_t j = i;
            while (j < n && cell_of(j) == cell)
                ++j;
            if (j - i > 1) ++multi, adds += j - i;
            last = cell % stride;
            i = j;
        }
        ++rows;
        sums += last - col0 + 1;
        if (last - col0 + 1 > SHORT) return; // a row's cells are counted in 16 bits
    }
    std::uint64_t* grow_words = s.pool + s.used;
    const std::uint64_t fixed = 2 * rows + multi + sums + adds;
    // The growths need at most two words each before dropping.
    const std::uint64_t most = fixed + 2 * log->grow_n;
    if (most > MAX_ENTRY_WORDS) return;
    if (s.stats.entries >= SLOTS / 2 || POOL_WORDS - s.used < most) {
        empty();
        ++s.stats.flushes;
        grow_words = s.pool;
    }
    Slot* e = nullptr;
    for (std::uint64_t i = hash(k) & (SLOTS - 1);; i = (i + 1) & (SLOTS - 1)) {
        if (s.slots[i].first == UINT64_MAX) {
            e = &s.slots[i];
            break;
        }
        if (same(&s.slots[i].key, k)) return; // kept already (for another size)
    }
    const std::uint64_t grows = kept_grows(log->grows, log->grow_n, grow_words);
    std::uint64_t* row_w = grow_words + 2 * grows;
    std::uint64_t* multi_w = row_w + 2 * rows;
    double* sum_w = reinterpret_cast<double*>(multi_w + multi);
    double* add_w = sum_w + sums;
    for (std::uint64_t i = 0; i < n;) {
        const std::uint64_t row = cell_of(i) / stride, col0 = cell_of(i) % stride;
        std::uint64_t cells = 0, several = 0, row_adds = 0;
        while (i < n && cell_of(i) / stride == row) {
            const std::uint64_t cell = cell_of(i), col = cell % stride;
            for (; col0 + cells < col; ++cells)
                *sum_w++ = 0.0;
            // Summed from zero in the order made, as the cell was.
            double v = 0.0;
            std::uint64_t j = i;
            for (; j < n && cell_of(j) == cell; ++j)
                v += log->deposits[s.order[j] & ((std::uint64_t(1) << ORDER_SHIFT) - 1)].v;
            if (j - i > 1) {
                *multi_w++ = (col - col0) | (j - i) << HALF;
                ++several;
                row_adds += j - i;
                for (std::uint64_t a = i; a < j; ++a)
                    *add_w++ = log->deposits[s.order[a] & ((std::uint64_t(1) << ORDER_SHIFT) - 1)].v;
            }
            *sum_w++ = v;
            ++cells;
            i = j;
        }
        *row_w++ = row | col0 << HALF;
        *row_w++ = cells | several << QUARTER | row_adds << HALF;
    }
    e->key = *k;
    e->width = raster::width(r);
    e->height = raster::height(r);
    e->right = right;
    e->bottom = bottom;
    e->first = std::uint64_t(grow_words - s.pool);
    e->grows = std::uint32_t(grows);
    e->rows = std::uint32_t(rows);
    e->multi = std::uint32_t(multi);
    e->sums = std::uint32_t(sums);
    chain_of(e, grow_words);
    s.used = e->first + 2 * grows + fixed;
    ++s.stats.entries;
    s.stats.words = s.used;
}

Stats stats() {
    return g_cache.stats;
}

void flush() {
    if (g_cache.slots) empty();
}

} // namespace depositcache
