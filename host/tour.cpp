/*
 * Gathers shrunken copies of screenshots in one file-wide State and lays them out as a grid in a
 * single pixel buffer that goes out as a PNG. The path doubles as the switch: while it is empty,
 * add keeps nothing and write answers true without touching a file. So start or set_path has to
 * come before the first add. A write leaves the kept pictures in place; reset drops them together
 * with the path.
 */
#include "host/tour.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/host.h"
#include "host/png.h"
#include "host/text.h"

namespace host::tour {
namespace {

constexpr int GAP = 12;            // between cells and around the sheet
constexpr int LABEL_H = 26;        // the strip under each picture
constexpr int LABEL_BASELINE = 18; // from the strip's top
constexpr std::uint64_t LABEL_PX = 15;

struct Shot {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::string label;
};

struct State {
    std::string path;
    std::vector<Shot> shots;
    bool told_full = false;
};
State g;

// Scales the picture to THUMB_W wide by averaging the source pixels that
// fall into each target pixel.
Shot scaled(const std::uint32_t* px, int w, int h) {
    Shot s;
    s.w = THUMB_W;
    // Keeps the proportions: 1280x800 becomes 640x400. The product is taken in 64 bits so it
    // cannot overflow int, and the floor of 1 gives a very wide, flat picture one row.
    s.h = std::max(1, int(std::int64_t(h) * THUMB_W / w));
    s.px.resize(std::size_t(s.w) * std::size_t(s.h));
    for (int ty = 0; ty < s.h; ++ty) {
        const int y0 = int(std::int64_t(ty) * h / s.h),
                  y1 = std::max(y0 + 1, int(std::int64_t(ty + 1) * h / s.h));
        // Source columns x0 up to, not including, x1 feed this target pixel. In a source 320 wide,
        // targets 0 and 1 both read column 0; without the x0 + 1 the box of target 0 would be
        // empty and the division by n would fail.
        for (int tx = 0; tx < s.w; ++tx) {
            const int x0 = int(std::int64_t(tx) * w / s.w),
                      x1 = std::max(x0 + 1, int(std::int64_t(tx + 1) * w / s.w));
            std::uint64_t sum[3] = {}, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x, ++n) {
                    const std::uint32_t p = px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                }
            s.px[std::size_t(ty) * std::size_t(s.w) + std::size_t(tx)] =
                std::uint32_t((sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n));
        }
    }
    return s;
}

} // namespace

void start() {
    const char* env = std::getenv("TASKBAR_TOUR");
    set_path(env);
}

bool on() {
    return !g.path.empty();
}

void set_path(const char* path) {
    g.path = path ? path : "";
}

void add(const std::uint32_t* px, int w, int h, const std::string& label) {
    if (!on() || w < 1 || h < 1) return;
    if (g.shots.size() >= std::size_t(SHOTS_MAX)) {
        // told_full limits this to one message until reset.
        if (!g.told_full) message("tour: more than %d screenshots; the rest are left off", SHOTS_MAX);
        g.told_full = true;
        return;
    }
    Shot s = scaled(px, w, h);
    s.label = label;
    g.shots.push_back(std::move(s));
}

std::size_t count() {
    return g.shots.size();
}

bool write() {
    if (!on() || g.shots.empty()) return true;
    int cell_h = 0;
    // The tallest picture sets the height of every row; under shorter ones the background shows.
    for (const Shot& s : g.shots)
        cell_h = std::max(cell_h, s.h + LABEL_H);
    // Rows round up: 7 pictures give (7 + 2) / 3 = 3 rows. Fewer than three narrow the sheet: two
    // make it 12 + 2 * 652 = 1316 pixels wide.
    const int n = int(g.shots.size()), cols = std::min(n, COLUMNS), rows = (n + COLUMNS - 1) / COLUMNS;
    const int w = GAP + cols * (THUMB_W + GAP), h = GAP + rows * (cell_h + GAP);
    std::vector<std::uint32_t> sheet(std::size_t(w) * std::size_t(h), SHEET_BG);
    for (int i = 0; i < n; ++i) {
        const Shot& s = g.shots[std::size_t(i)];
        const int x = GAP + (i % COLUMNS) * (THUMB_W + GAP), y = GAP + (i / COLUMNS) * (cell_h + GAP);
        for (int r = 0; r < s.h; ++r)
            std::copy_n(&s.px[std::size_t(r) * std::size_t(s.w)], s.w,
                        &sheet[std::size_t(y + r) * std::size_t(w) + std::size_t(x)]);
        const int strip = y + s.h;
        const text::Clip clip{x, strip, x + THUMB_W, strip + LABEL_H};
        text::draw(sheet.data(), w, h, clip, x + 2, strip + LABEL_BASELINE,
                   std::to_string(i + 1) + ". " + s.label, LABEL_PX, LABEL_INK);
    }
    if (!png::write(g.path.c_str(), sheet.data(), w, h, w)) {
        message("tour: cannot write %s", g.path.c_str());
        return false;
    }
    message("tour %s (%d screenshots)", g.path.c_str(), n);
    return true;
}

void reset() {
    g = State{};
}

} // namespace host::tour
