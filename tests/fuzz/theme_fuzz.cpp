// libFuzzer target: the theme files. An input is the style file, a scheme,
// a shape file, the colour overrides and the clock file, joined by
// fuzzsupport::SECTION (a missing section is a missing file). The theme is
// loaded from them, then the style file's mode line is rewritten and the
// theme loaded again. Properties: every colour, metric, style value, time
// and name the theme holds stays within its cap, and a mode the writer
// reports written is the mode the next load reads.
#include <cstdint>
#include <cstring>
#include <string>

#include "host/host.h"
#include "sys/theme.h"
#include "sys/theme_internal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Where each section goes; the style file names the scheme and shape of
// the demo root, which the seeds keep.
const char* const FILES[] = {"/etc/theme.conf", "/etc/schemas/slate", "/etc/shapes/rounded", "/etc/theme",
                             "/etc/time.conf"};
constexpr std::size_t FILE_COUNT = sizeof FILES / sizeof FILES[0];
constexpr theme::u64 COLOUR_MAX = 0xFFFFFF;
// The style file's decoration caps, as its keys document them.
constexpr theme::u64 STYLE_CAP[theme::STYLE_VALUES] = {120, 100, 100, 16, 100, 16};

testsupport::TempRoot* g_root;

bool plain_short_name(const char* s) {
    std::size_t n = strnlen(s, theme::NAME_CAP);
    return n < theme::NAME_CAP && std::memchr(s, '/', n) == nullptr;
}

void check_caps() {
    for (int s = 0; s < theme::SLOTS; ++s) {
        FUZZ_CHECK(theme::colour(s) <= COLOUR_MAX);
        FUZZ_CHECK(theme::scheme_colour(s) <= COLOUR_MAX);
    }
    for (int t = 0; t < theme::TOKENS; ++t)
        FUZZ_CHECK(theme::token(t) <= COLOUR_MAX);
    for (int m = 0; m < theme::METRICS; ++m) {
        const auto& def = theme::detail::METRIC_DEF[m];
        FUZZ_CHECK(theme::metric_stored(m) >= def.lo && theme::metric_stored(m) <= def.hi);
    }
    for (int w = 0; w < theme::STYLE_VALUES; ++w)
        FUZZ_CHECK(theme::style_stored(w) <= STYLE_CAP[w] + 1);
    FUZZ_CHECK(theme::mode() <= theme::MODE_AUTO);
    FUZZ_CHECK(theme::transparency() <= theme::TRANSP_STRONG);
    FUZZ_CHECK(theme::accent_override() <= theme::ACCENT_BLACK);
    FUZZ_CHECK(theme::light_start() < theme::MINUTES_PER_DAY);
    FUZZ_CHECK(theme::dark_start() < theme::MINUTES_PER_DAY);
    FUZZ_CHECK(theme::clock_offset() <= theme::MINUTES_PER_DAY);
    FUZZ_CHECK(plain_short_name(theme::scheme_file()));
    FUZZ_CHECK(plain_short_name(theme::dark_scheme_file()));
    FUZZ_CHECK(plain_short_name(theme::shape_name()));
    FUZZ_CHECK(strnlen(theme::shape_title(), theme::NAME_CAP) < theme::NAME_CAP);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    g_root = fuzzsupport::run_root({"/etc/schemas", "/etc/shapes"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fuzzsupport::sections(data, size, FILE_COUNT);
    fuzzsupport::put_sections(g_root, parts, FILES, FILE_COUNT);
    theme::load(false);
    check_caps();

    const theme::u64 mode = size % 3;
    if (theme::conf_set_mode(mode)) {
        theme::load(false);
        FUZZ_CHECK(theme::mode() == mode);
        check_caps();
    }
    return 0;
}
