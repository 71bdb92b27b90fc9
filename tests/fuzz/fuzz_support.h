// What the fuzz targets share: an input cut into sections (the files of one
// run, so that a seed is the files themselves joined), a private system
// root for the whole run, a strict UTF-8 validity test, and the stop for a
// broken property, which libFuzzer reports and keeps like a crash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "sys/utf8.h"
#include "tests/support/temp_root.h"

namespace fuzzsupport {

// Sections are joined by this line; a section that must end in a newline
// carries its own before it.
inline constexpr std::string_view SECTION = "\n@@\n";

// At most `most` sections; the last one holds the rest of the input.
inline std::vector<std::string_view> sections(const std::uint8_t* data, std::size_t size, std::size_t most) {
    std::vector<std::string_view> out;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (out.size() + 1 < most) {
        std::size_t at = rest.find(SECTION);
        if (at == std::string_view::npos) break;
        out.push_back(rest.substr(0, at));
        rest.remove_prefix(at + SECTION.size());
    }
    out.push_back(rest);
    return out;
}

// Puts section i of an input into file i of the root (a missing section
// is a missing file).
inline void put_sections(testsupport::TempRoot* root, const std::vector<std::string_view>& parts,
                         const char* const* files, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i < parts.size())
            root->put(files[i], std::string(parts[i]));
        else
            root->remove(files[i]);
    }
}

// A private root with the given folders, the runtime pointed at it; it is
// removed when the run ends (a run that finds a fault leaves it behind).
inline testsupport::TempRoot* run_root(std::initializer_list<const char*> folders) {
    static testsupport::TempRoot* root = nullptr;
    if (!root) {
        root = new testsupport::TempRoot;
        std::atexit([] { delete root; });
    }
    if (!root->make("fuzz-roots", folders)) std::abort();
    return root;
}

// Well-formed UTF-8 by the system's strict decoder (a real U+FFFD passes).
inline bool valid_utf8(const std::uint8_t* s, std::size_t n) {
    for (std::uint64_t i = 0, len = 0; i < n; i += len) {
        std::uint32_t cp = utf8::decode(s, n, i, &len);
        if (cp == utf8::REPLACEMENT && !(len == 3 && s[i] == 0xEF && s[i + 1] == 0xBF && s[i + 2] == 0xBD))
            return false;
    }
    return true;
}
inline bool valid_utf8(std::string_view s) {
    return valid_utf8(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

} // namespace fuzzsupport

// Stops the run when a property of the target does not hold.
#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) fuzzsupport::broken(#cond, __FILE__, __LINE__);                                         \
    } while (0)
