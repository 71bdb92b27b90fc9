// Coverage rasteriser: lines and Bezier curves become exact per-pixel
// covered areas by signed-area accumulation (no supersampling). The record
// borrows its cell buffer and remembers which cells are dirty, so that
// consecutive shapes reuse one buffer without clearing it whole.
//
//     raster::Raster r;
//     raster::clear_record(&r);
//     raster::init(&r, buffer, raster::bytes_needed(w, h));
//     if (raster::begin(&r, w, h, ox, oy)) {           // cell (0, 0) at (ox, oy)
//         raster::line(&r, ax, ay, bx, by);            // ... a closed outline
//         raster::finish(&r);
//         double cov = raster::coverage_at(&r, x, y);  // 0..1
//     }
#pragma once
#include <cstddef>
#include <cstdint>

namespace raster {

// Rows up to this many remember their longest stretch of one coverage
// value, so that a compositor can blend it without reading every cell.
// A stretch at least LAZY_RUN long is left unwritten by finishing (its
// cells keep their zero deltas) until the row is first read.
inline constexpr std::uint64_t RUN_ROWS = 256;
inline constexpr std::uint64_t LAZY_RUN = 64;
// Column spans any edge of the shape touched, kept to this many; spans
// less than COL_NEAR columns apart merge.
inline constexpr std::uint64_t COL_SPANS = 8;
inline constexpr std::uint64_t COL_NEAR = 16;
// Cells each row keeps past its width: a piece ending at x deposits into
// cells up to floor(x) + 1, and x may be the width itself.
inline constexpr std::uint64_t SPARE_CELLS = 2;
// Most line pieces one curve is flattened into.
inline constexpr std::uint64_t MAX_CURVE_SEGMENTS = 400;

struct Raster {
    double* cells;          // row after row, stride cells per row; not owned;
                            // finished rows are read through row()
    std::uint64_t capacity; // bytes of cells; 0 for a view over coverage
    std::uint64_t width, height;
    std::uint64_t stride;      // width + SPARE_CELLS after begin, width in a view
    double origin_x, origin_y; // canvas position of cell (0, 0)
    std::uint64_t ok;          // the last begin fitted; adding/finishing needs it
    std::uint64_t zeroed;      // cells from the start known zero outside the dirty box
    std::uint64_t dirty_stride;
    std::uint64_t dirty_x0, dirty_y0, dirty_x1, dirty_y1; // every non-zero cell
    std::uint64_t cov_x0, cov_y0, cov_x1, cov_y1;         // cells with coverage > 0
    std::uint64_t cov_valid;
    std::uint64_t band_start, band_end, band_source; // repeated-row band
    // 1 when finishing already zeroed the band rows' deltas (they repeat
    // the source row's few edge cells), so clearing can skip those rows.
    std::uint64_t band_clean;
    // Set by finishing: cells [run_x0[y], run_x1[y]) of accumulated row y
    // all have coverage run_value[y] (x0 == x1: none known); while
    // run_pending[y], those cells still read 0 and row() writes them.
    std::uint64_t runs_valid;
    std::uint32_t run_x0[RUN_ROWS], run_x1[RUN_ROWS];
    double run_value[RUN_ROWS];
    mutable std::uint8_t run_pending[RUN_ROWS];
    // Sorted, disjoint column spans holding every cell an edge may have
    // touched (col_n > COL_SPANS: not known); the columns between them
    // carry each row's winding unchanged.
    std::uint64_t col_n;
    std::uint32_t col_x0[COL_SPANS], col_x1[COL_SPANS];
};

// What prefix-summing one row found: first and last+1 column with coverage
// above 0 (first == end when none) and the column where scanning stopped.
struct RowScan {
    std::uint64_t first;
    std::uint64_t end;
    std::uint64_t scan_end;
};

Raster* clear_record(Raster* r);
// (w + SPARE_CELLS) * h * 8; SIZE_MAX when that does not fit in 64 bits.
std::uint64_t bytes_needed(std::uint64_t w, std::uint64_t h);
void init(Raster* r, void* buffer, std::uint64_t capacity);
// Read-only view over finished coverage (w * h doubles, row after row).
void wrap_coverage(Raster* r, const double* coverage, std::uint64_t w, std::uint64_t h);

// Starts a shape of w x h cells whose cell (0, 0) lies at (ox, oy) on the
// canvas. False (and nothing drawn) when the shape does not fit the buffer.
bool begin(Raster* r, std::uint64_t w, std::uint64_t h, double ox, double oy);
// Outline pieces in canvas coordinates.
void line(Raster* r, double x0, double y0, double x1, double y1);
void quad(Raster* r, double x0, double y0, double cx, double cy, double x1, double y1);
void cubic(Raster* r, double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
           double y1);
// One piece of an outline in canvas coordinates: a line from (x0, y0) to
// (x1, y1), or with curve set the quadratic through control (cx, cy).
struct Piece {
    double x0, y0, cx, cy, x1, y1;
    bool curve;
};
// The pieces in order, each exactly as line() or quad() would add it; the
// curves of a batch are flattened before its pieces are added.
void outline(Raster* r, const Piece* pieces, std::uint64_t count);
// What adding an outline did to a raster, so that it can be done again
// exactly: every add to a cell (its index from the first cell, rows stride
// apart, and the value) and every growth of the dirty box, in order. Past
// a capacity nothing more is written, but the counts go on, so a count
// above its capacity says the log is incomplete.
struct DepositLog {
    struct Deposit {
        std::uint64_t cell;
        double v;
    };
    struct Grow {
        std::uint64_t y0, y1, x0, x1;
    };
    Deposit* deposits;
    std::uint64_t deposit_cap, deposit_n;
    Grow* grows;
    std::uint64_t grow_cap, grow_n;
};
// outline(), noting in the log what it does to the cells.
void outline_logged(Raster* r, const Piece* pieces, std::uint64_t count, DepositLog* log);
// Whether outline pieces would be added at all (the last begin fitted and
// the shape has cells).
bool takes_outline(const Raster* r);
// Flattening count for a control polygon of Manhattan length len:
// 1..MAX_CURVE_SEGMENTS.
std::uint64_t curve_segments(double len);
// Points of curves flattened so far in this process: the work a test
// bounds where a time would vary with the machine's load.
std::uint64_t curve_points();

void finish(Raster* r);
// finish_mapped's table: MAP_STEPS + 1 values over coverage 0..1.
inline constexpr double MAP_STEPS = 256.0;
// Finishes, each cell's coverage a with 0 < a < below taken through the
// table as v = a * MAP_STEPS, i = floor(v): table[i] + (table[i + 1] -
// table[i]) * (v - i), in one pass: the very doubles of finishing and then
// mapping each row's cells. The coverage box and the stretches row_run
// gives are the unmapped coverage's; nothing is left unwritten. False,
// with nothing done, where it cannot (no AVX2, a view, a refused begin):
// finish and map apart then.
bool finish_mapped(Raster* r, const double* table, double below);
// Finishes straight into 8-bit coverage, the bytes coverage_bytes would
// give for each finished row: w bytes a row at out, rows out_stride apart,
// every row of the shape written. The cells are left zeroed and the record
// empty, so nothing is read back through row(); the glyph renderer's path.
void finish_bytes(Raster* r, std::uint8_t* out, std::uint64_t out_stride);
// Finishes with rows a..b-1 said to be identical: rows a+1..b-1 then read
// row a. The rows are compared first; when they differ, no band is kept.
void finish_banded(Raster* r, std::uint64_t a, std::uint64_t b);
RowScan accumulate_row(Raster* r, std::uint64_t row);
void add_line_local(Raster* r, double x0, double y0, double x1, double y1);
// Deposits the area of one edge piece over [xl, xr] (0 <= xl <= xr <= width)
// with signed height d into one row.
void add_row_span(Raster* r, std::uint64_t row, double xl, double xr, double d);

// The stretch of one coverage v in row y (read through the band) as set by
// finishing; false when none is known. A stretch may still be unwritten:
// read its cells only through row().
bool row_run(const Raster* r, std::uint64_t y, std::uint64_t* x0, std::uint64_t* x1, double* v);
// Whether row y (through the band) holds an unwritten stretch.
bool row_pending(const Raster* r, std::uint64_t y);

double coverage_at(const Raster* r, std::uint64_t x, std::uint64_t y);
// Coverage to 8-bit coverage: each of n values clamped to 0..1, times 255,
// plus one half, truncated.
void coverage_bytes(const double* coverage, std::uint64_t n, std::uint8_t* out);
// The row's cells, read through the band (writing an unwritten stretch
// first); no checks.
double* row(const Raster* r, std::uint64_t y);
std::uint64_t row_alias(const Raster* r, std::uint64_t y);
bool row_is_alias(const Raster* r, std::uint64_t y);

// Coverage box when known, else the dirty box.
std::uint64_t box_x0(const Raster* r);
std::uint64_t box_y0(const Raster* r);
std::uint64_t box_x1(const Raster* r);
std::uint64_t box_y1(const Raster* r);
// What compositors iterate: the box cut to the shape, 0 when it has no rows.
std::uint64_t span_x0(const Raster* r);
std::uint64_t span_x1(const Raster* r);
std::uint64_t span_y0(const Raster* r);
std::uint64_t span_y1(const Raster* r);

// Declares cells written directly with finished coverage.
void mark_covered(Raster* r, std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1);
// Unions a cell rectangle into the dirty box (rows first).
void grow_dirty(Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0, std::uint64_t x1);
// grow_dirty for a chain of rectangles whose union is (y0, y1, x0, x1),
// the first spanning columns [fx0, fx1), each within COL_NEAR columns of
// the union of those before it: when growing by the union at once leaves
// the same dirty box and column spans as growing by each in turn, does
// that (true); otherwise grows nothing (false).
bool grow_dirty_chain(Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0, std::uint64_t x1,
                      std::uint64_t fx0, std::uint64_t fx1);
void clear_dirty(Raster* r);
void zero_cells(double* p, std::uint64_t bytes);

bool is_ok(const Raster* r);
std::uint64_t width(const Raster* r);
std::uint64_t height(const Raster* r);

} // namespace raster
