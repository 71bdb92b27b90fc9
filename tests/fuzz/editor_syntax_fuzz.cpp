// libFuzzer target: the editor's tokenizer on one line. The first byte
// picks the language, the rest is the line, read from an exactly sized
// buffer. Property: from every start offset the tokens cover the line in
// order, each at least one byte and never past its end.
#include <cstdint>
#include <memory>

#include "tests/fuzz/fuzz_support.h"
#include "zel/app/editor_syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint64_t language = data[0] % 4;
    const std::size_t n = size - 1;
    std::unique_ptr<std::uint8_t[]> line(new std::uint8_t[n ? n : 1]);
    for (std::size_t i = 0; i < n; ++i)
        line[i] = data[i + 1];
    for (std::uint64_t from = 0; from < n && from < 16; ++from) {
        std::uint64_t p = from;
        while (p < n) {
            const std::uint64_t t = editor::token_at(language, line.get(), n, p);
            FUZZ_CHECK(editor::token_length(t) >= 1);
            FUZZ_CHECK(editor::token_length(t) <= n - p);
            FUZZ_CHECK(editor::token_kind(t) <= editor::T_NUMBER);
            p += editor::token_length(t);
        }
        FUZZ_CHECK(p == n);
        FUZZ_CHECK(editor::token_at(language, line.get(), n, n) == 0);
    }
    return 0;
}
