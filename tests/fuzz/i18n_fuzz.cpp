// libFuzzer target: the message catalogue and the language files. An input
// is the English catalogue, the German one, /etc/locale.conf, /etc/passwd
// and the user's locale file (of the user "demo"), joined by
// fuzzsupport::SECTION; a missing section is a missing file. Properties:
// every key and value ends inside its field, a key finds its own value,
// the language in effect is a valid code, and the values are valid UTF-8
// when the catalogues were.
#include <cstdint>
#include <cstring>
#include <string>

#include "host/host.h"
#include "sys/i18n.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const FILES[] = {"/usr/share/locale/en/messages", "/usr/share/locale/de/messages",
                             "/etc/locale.conf", "/etc/passwd", "/users/demo/config/locale"};
constexpr std::size_t FILE_COUNT = sizeof FILES / sizeof FILES[0];
constexpr std::size_t EN = 0, DE = 1;

testsupport::TempRoot* g_root;

bool valid_code(const char* code) {
    std::size_t n = strnlen(code, i18n::LANG_BYTES);
    if (n == 0 || n >= i18n::LANG_BYTES) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (code[i] < 'a' || code[i] > 'z') return false;
    return true;
}

void check_catalogue(bool utf8_in) {
    FUZZ_CHECK(i18n::count() <= i18n::MAX_ENTRIES);
    for (std::size_t e = 0; e < i18n::count(); ++e) {
        const char* key = i18n::key_at(e);
        const char* value = i18n::value_at(e);
        std::size_t kn = strnlen(key, i18n::KEY_BYTES), vn = strnlen(value, i18n::VALUE_BYTES);
        FUZZ_CHECK(kn < i18n::KEY_BYTES);
        FUZZ_CHECK(vn < i18n::VALUE_BYTES);
        // A key with a NUL in it reads as its part before the NUL, which
        // the catalogue may not hold: only a key that finds itself is asked.
        if (i18n::find(key, kn) == e) FUZZ_CHECK(i18n::tr(key) == value);
        if (utf8_in) FUZZ_CHECK(fuzzsupport::valid_utf8(reinterpret_cast<const std::uint8_t*>(value), vn));
    }
    // No language before an English catalogue was read.
    FUZZ_CHECK(valid_code(i18n::current_lang()) || i18n::current_lang()[0] == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    g_root =
        fuzzsupport::run_root({"/usr/share/locale/en", "/usr/share/locale/de", "/etc", "/users/demo/config"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fuzzsupport::sections(data, size, FILE_COUNT);
    fuzzsupport::put_sections(g_root, parts, FILES, FILE_COUNT);
    bool utf8_in =
        fuzzsupport::valid_utf8(parts[EN]) && (parts.size() <= DE || fuzzsupport::valid_utf8(parts[DE]));
    i18n::init();
    check_catalogue(utf8_in);
    i18n::reload_if_changed();
    check_catalogue(utf8_in);
    // Back to English and over again: the values are replaced in place.
    if (i18n::load_language("en")) check_catalogue(utf8_in);
    if (i18n::load_language("de")) check_catalogue(utf8_in);
    return 0;
}
