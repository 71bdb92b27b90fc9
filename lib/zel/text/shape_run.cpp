// Shaped text runs: until they are built every text is declined, which the
// text module answers with its simple per-character path. The other entries
// are reached only for a shaped text, so they measure and draw nothing.
#include "zel/draw/painter.h"
#include "zel/text/shape.h"

namespace shape {

std::uint64_t shape_text(painter::Painter* p, const text::TextStyle*, const char*, std::uint64_t) {
    p->shaped_count = 0;
    return 0;
}

std::uint64_t byte_offset(painter::Painter*, std::uint64_t) {
    return 0;
}

double run_width(painter::Painter*, const text::TextStyle*, std::uint64_t, std::uint64_t) {
    return 0.0;
}

std::uint64_t index_at(painter::Painter*, const text::TextStyle*, std::uint64_t, std::uint64_t end, double) {
    return end;
}

void line_break(painter::Painter*, const text::TextStyle*, std::uint64_t, std::uint64_t end, double,
                std::uint64_t* line_end, std::uint64_t* next_start) {
    *line_end = *next_start = end;
}

void raster_line(painter::Painter*, const text::TextStyle*, double, double, double, double) {}

double draw_line(painter::Painter*, const text::TextStyle*, std::uint32_t, std::uint64_t, std::uint64_t,
                 std::uint64_t, double x, double, double) {
    return x;
}

double draw_ellipsized(painter::Painter*, const text::TextStyle*, std::uint32_t, std::uint64_t, std::uint64_t,
                       std::uint64_t, double x, double, double) {
    return x;
}

std::uint64_t draw_wrapped(painter::Painter*, const text::TextStyle*, std::uint32_t, std::uint64_t,
                           std::uint64_t, std::uint64_t, double, double, double, double, bool) {
    return 0;
}

} // namespace shape
