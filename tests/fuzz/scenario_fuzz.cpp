// libFuzzer target: the stand-in's scenario files. An input is one
// scenario, loaded with every keyword the stand-in registers; its set-up
// lines take effect (files only in the target's own root), its timeline is
// parsed but never run. Properties: a refused file says why as "FILE:LINE: reason",
// LINE one of its lines, and a loaded one leaves the error text alone.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "host/scenario.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char NAME[] = "fuzz.scenario";
constexpr char UNTOUCHED[] = "untouched";

testsupport::TempRoot* g_root;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    // Set-up lines may name files of the system: a root of its own.
    g_root = fuzzsupport::run_root({"/etc"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string err = UNTOUCHED;
    const bool ok = host::scenario::load_text(NAME, text, &err);
    if (ok) {
        FUZZ_CHECK(err == UNTOUCHED);
    } else {
        const std::string prefix = std::string(NAME) + ":";
        FUZZ_CHECK(err.compare(0, prefix.size(), prefix) == 0);
        std::size_t digits = prefix.size();
        while (digits < err.size() && err[digits] >= '0' && err[digits] <= '9')
            ++digits;
        FUZZ_CHECK(digits > prefix.size() && digits - prefix.size() <= 10);
        const long line = std::strtol(err.c_str() + prefix.size(), nullptr, 10);
        std::size_t lines = 1;
        for (char c : text)
            lines += c == '\n';
        FUZZ_CHECK(line >= 1 && std::size_t(line) <= lines);
        FUZZ_CHECK(err.compare(digits, 2, ": ") == 0 && err.size() > digits + 2);
    }
    host::scenario::clear();
    host::reset();
    return 0;
}
