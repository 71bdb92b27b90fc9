// libFuzzer target: any bytes as UTF-8 text through line breaking.
// Properties: every break kind is one of the three, none before the first
// character, a mandatory one at the end of a text, and breaks only on the character
// starts the breaker's own decoder reads.
#include <cstdint>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "zel/text/linebreak.h"

namespace {
linebreak::LineBreakTable* g_table;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_table = linebreak::table_create();
    if (!g_table) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> text(data, data + size);
    std::vector<std::uint8_t> kinds(size + 1, 0xEE);
    linebreak::break_array(g_table, text.data(), size, kinds.data());

    std::vector<bool> start(size + 1, false);
    for (std::size_t i = 0, n = 0; i < size; i += n) {
        start[i] = true;
        linebreak::utf8_decode(text.data(), size, i, &n);
        FUZZ_CHECK(n >= 1);
    }
    start[size] = true;
    for (std::size_t i = 0; i <= size; ++i) {
        FUZZ_CHECK(kinds[i] <= linebreak::BREAK_MANDATORY);
        if (kinds[i] != linebreak::BREAK_NONE) FUZZ_CHECK(start[i]);
    }
    // An empty text has no line to end.
    if (size > 0) {
        FUZZ_CHECK(kinds[0] == linebreak::BREAK_NONE);
        FUZZ_CHECK(kinds[size] == linebreak::BREAK_MANDATORY);
    }
    return 0;
}
