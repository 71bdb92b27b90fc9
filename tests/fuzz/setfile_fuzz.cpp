// libFuzzer target: the settings writers' merge of another writer's file.
// An input is three texts joined by fuzzsupport::SECTION: the text the
// writer last saw, its new text and the file at its turn (another writer's
// or a hand edit), split into lines as the bar's reader splits them (at
// LF, or at a CR that ends a value). Properties: the merge never writes past its buffer and
// says so when the text does not fit; every line it makes is a line of the
// new text or of the file; a key the writer changed reads (last line wins)
// as the writer has it, or is gone when the writer dropped it; any other
// key of the file reads as the file has it. The same for a save's own keys
// set into the file, which a second setting leaves as it is.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sys/setfile.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t CAP = 512;

// The text's lines, as the bar's reader splits them (a CR after the "="
// ends a line too): a merge that split them otherwise would keep or drop a
// setting the reader sees.
std::vector<std::string_view> lines(std::string_view t) {
    std::vector<std::string_view> out;
    for (std::size_t pos = 0; pos < t.size();) {
        const setfile::LineEnd e = setfile::line_end(t.data(), t.size(), pos);
        out.push_back(t.substr(pos, e.end - pos));
        pos = e.next;
    }
    return out;
}

// The key of a line ("" for none), as the writer's merge takes it.
std::string_view key_of(std::string_view l) {
    if (l.empty() || l[0] == '#') return {};
    const std::size_t eq = l.find('=');
    return eq == std::string_view::npos || eq == 0 ? std::string_view{} : l.substr(0, eq);
}

// The last line of the text with the key, or false.
bool last(std::string_view t, std::string_view key, std::string_view* out) {
    bool any = false;
    for (std::string_view l : lines(t))
        if (key_of(l) == key) *out = l, any = true;
    return any;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzzsupport::sections(data, size, 3);
    const std::string_view base = parts.size() > 0 ? parts[0] : "", mine = parts.size() > 1 ? parts[1] : "",
                           now = parts.size() > 2 ? parts[2] : "";
    std::vector<char> out(CAP + 1, '\x5a');
    const std::size_t n = setfile::merge(base.data(), base.size(), mine.data(), mine.size(), now.data(),
                                         now.size(), out.data(), CAP);
    FUZZ_CHECK(out[CAP] == '\x5a'); // nothing past the buffer
    if (n > CAP) return 0;
    const std::string_view got(out.data(), n);
    FUZZ_CHECK(n == 0 || got.back() == '\n' || got.back() == '\r'); // its last line ends
    const auto mine_lines = lines(mine), now_lines = lines(now);
    for (std::string_view l : lines(got)) {
        bool known = false;
        // A text's last line without its end gets a LF, which takes a CR
        // it ended with (no line end: there was no "=" before it) as its
        // own: the line without that CR, no setting either way.
        auto same = [&](std::string_view src) {
            return src == l ||
                   (src.size() == l.size() + 1 && src.back() == '\r' && src.substr(0, l.size()) == l);
        };
        for (std::string_view m : mine_lines)
            known = known || same(m);
        for (std::string_view f : now_lines)
            known = known || same(f);
        FUZZ_CHECK(known);
    }
    auto check_key = [&](std::string_view key) {
        if (key.empty()) return;
        std::string_view b, m, f, r;
        const bool in_base = last(base, key, &b), in_mine = last(mine, key, &m), in_now = last(now, key, &f);
        const bool changed = in_base != in_mine || (in_mine && b != m);
        const bool in_out = last(got, key, &r);
        if (changed) {
            FUZZ_CHECK(in_out == in_mine);
            if (in_mine) FUZZ_CHECK(r == m);
        } else {
            FUZZ_CHECK(in_out == in_now);
            if (in_now) FUZZ_CHECK(r == f);
        }
    };
    for (std::string_view l : mine_lines)
        check_key(key_of(l));
    for (std::string_view l : now_lines)
        check_key(key_of(l));

    // A save's own keys set into the file (those of the new text's lines
    // of odd length): each reads as the new text has it, any other key as
    // the file has it, and setting them again into the result changes
    // nothing (a save reads the file back and asks just that).
    std::vector<std::string> own;
    for (std::string_view l : mine_lines) // a key is named by a C string: none with a NUL
        if (!key_of(l).empty() && key_of(l).find('\0') == std::string_view::npos && l.size() % 2 == 1)
            own.emplace_back(key_of(l));
    std::vector<const char*> keys;
    for (const std::string& k : own)
        keys.push_back(k.c_str());
    std::vector<char> set(CAP + 1, '\x5a'), again(CAP + 1, '\x5a');
    const std::size_t sn = setfile::set_keys(keys.data(), keys.size(), mine.data(), mine.size(), now.data(),
                                             now.size(), set.data(), CAP);
    FUZZ_CHECK(set[CAP] == '\x5a');
    if (sn > CAP) return 0;
    const std::string_view result(set.data(), sn);
    auto is_own = [&](std::string_view key) {
        for (const std::string& k : own)
            if (k == key) return true;
        return false;
    };
    auto check_set = [&](std::string_view key) {
        if (key.empty() || key.find('\0') != std::string_view::npos) return;
        std::string_view want, r;
        const bool in_src = last(is_own(key) ? mine : now, key, &want), in_out = last(result, key, &r);
        FUZZ_CHECK(in_out == in_src);
        if (in_src) FUZZ_CHECK(r == want || (want.size() == r.size() + 1 && want.back() == '\r'));
    };
    for (std::string_view l : mine_lines)
        check_set(key_of(l));
    for (std::string_view l : now_lines)
        check_set(key_of(l));
    const std::size_t an = setfile::set_keys(keys.data(), keys.size(), mine.data(), mine.size(),
                                             result.data(), result.size(), again.data(), CAP);
    FUZZ_CHECK(an == sn && std::memcmp(again.data(), set.data(), sn) == 0);
    return 0;
}
