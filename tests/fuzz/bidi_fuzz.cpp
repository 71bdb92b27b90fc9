// libFuzzer target: any bytes as UTF-8 text through bidirectional ordering.
// The first byte picks the base direction and the line length; the rest is
// the text, decoded as the text module decodes it and cut into lines.
// Properties: every level stays within the embedding depth, and each
// line's visual order is a permutation of its characters.
#include <cstdint>
#include <memory>
#include <vector>

#include "sys/utf8.h"
#include "tests/fuzz/fuzz_support.h"
#include "zel/text/shape.h"

namespace {

shape::UnicodeTable* g_table;
std::unique_ptr<shape::BidiBuffers> g_buffers;

// Base directions the first byte picks from: automatic, right-to-left, and
// left-to-right.
constexpr int DIRECTIONS[] = {shape::DIRECTION_AUTO, shape::DIRECTION_RTL, 1};
// Line lengths run 1..LINE_SPAN characters.
constexpr std::size_t LINE_SPAN = 85;
// The deepest embedding, plus one for a character that goes one above it.
constexpr std::uint8_t LEVEL_MAX = shape::BIDI_MAX_DEPTH + 1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_table = shape::unicode_table_create();
    if (!g_table) std::abort();
    g_buffers = std::make_unique<shape::BidiBuffers>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int direction = DIRECTIONS[data[0] % 3];
    const std::size_t line_span = 1 + data[0] / 3 % LINE_SPAN;
    std::vector<std::uint8_t> text(data + 1, data + size);

    std::vector<std::uint32_t> cps;
    for (std::uint64_t i = 0, len = 0; i < text.size() && cps.size() < shape::BIDI_MAX_CHARS; i += len)
        cps.push_back(utf8::decode(text.data(), text.size(), i, &len));
    const std::size_t n = cps.size();
    // Shaping asks this first; the ordering must hold for any text all the same.
    (void)shape::needs_bidi(g_table, cps.data(), n, direction);

    shape::BidiWork w;
    shape::bidi_work_bind(&w, g_table, cps.data(), n, g_buffers.get());
    shape::bidi_resolve(&w, direction);
    for (std::size_t i = 0; i < n; ++i)
        FUZZ_CHECK(w.levels[i] <= LEVEL_MAX);

    std::vector<std::uint8_t> levels(n);
    std::vector<std::uint32_t> visual(n);
    std::vector<std::uint8_t> seen(n);
    for (std::size_t start = 0; start < n; start += line_span) {
        const std::size_t end = start + line_span < n ? start + line_span : n, m = end - start;
        shape::bidi_line_levels(&w, start, end, levels.data());
        for (std::size_t i = 0; i < m; ++i)
            FUZZ_CHECK(levels[i] <= LEVEL_MAX);
        shape::bidi_visual_order(levels.data(), m, visual.data());
        std::fill(seen.begin(), seen.end(), 0);
        for (std::size_t v = 0; v < m; ++v) {
            FUZZ_CHECK(visual[v] < m && !seen[visual[v]]);
            seen[visual[v]] = 1;
        }
    }
    return 0;
}
