// What the fuzz targets share: an input cut into sections (the files of one
// run, so that a seed is the files themselves joined), a private system
// root for the whole run, a strict UTF-8 validity test, and the stop for a
// broken property, which libFuzzer reports and keeps like a crash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "abi/errors.h"
#include "abi/wserver.h"
#include "sys/utf8.h"
#include "tests/support/temp_root.h"
#include "zel/text/shape.h"
#include "zel/text/text.h"
#include "zel/text/unidata.h"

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

// Answers the window-list call (slot, record, its size; a[0..2]) from
// records laid out slot by slot: an all-zero record is an empty slot, and
// past the records the list ends.
inline std::int64_t list_answer(std::string_view list, const std::uint64_t* a) {
    constexpr std::size_t ENTRY = sizeof(kabi::WindowListEntry);
    constexpr std::int64_t EMPTY_SLOT = 0, HELD_SLOT = 1;
    if (a[2] < ENTRY) return kabi::E_INVAL;
    if (a[0] >= list.size() / ENTRY) return kabi::E_NOENT;
    const char* rec = list.data() + a[0] * ENTRY;
    bool empty = true;
    for (std::size_t i = 0; i < ENTRY; ++i)
        empty = empty && rec[i] == 0;
    if (empty) return EMPTY_SLOT;
    std::memcpy(reinterpret_cast<void*>(a[1]), rec, ENTRY);
    return HELD_SLOT;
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

// Whether kept is what a text cut short to keep bytes holds of sent: a
// prefix of it, and a zero-width joiner after the prefix exactly where the
// cut goes through a joined word, all within keep bytes. For a well-formed
// text the prefix ends on a whole character and is all of it, or the next
// character (with the joiner it would need) would not fit. Where only
// marks follow to the end of a text that may go on, the next letter is
// unknown: the joiner may be there or not, and the letter those marks
// belong to may go too.
inline bool cut_of(std::string_view sent, std::string_view kept, std::size_t keep) {
    if (kept.size() > keep) return false;
    const auto* s = reinterpret_cast<const std::uint8_t*>(sent.data());
    const std::uint64_t n = utf8::complete_length(s, sent.size());
    const bool well_formed = valid_utf8(sent);
    const std::string_view joiner(text::JOINER, text::JOINER_BYTES);
    const auto* table = reinterpret_cast<const shape::UnicodeTable*>(unidata::SHAPE_TABLE);
    auto marks_to_end = [&](std::uint64_t at) {
        if (at >= n) return false;
        for (std::uint64_t i = at, len = 1; i < n; i += len)
            if (shape::joining_type(table, utf8::decode(s, n, i, &len)) != shape::JOIN_T) return false;
        return true;
    };
    auto fits = [&](std::string_view prefix, bool joined) {
        if (sent.substr(0, prefix.size()) != prefix) return false;
        if (!well_formed) return true;
        const bool unknown = marks_to_end(prefix.size());
        if (!unknown && joined != text::joins_at(sent.data(), n, prefix.size())) return false;
        if (prefix.size() == sent.size()) return true;
        std::uint64_t len = 0;
        utf8::decode(s, sent.size(), prefix.size(), &len);
        const std::uint64_t next = prefix.size() + len;
        return valid_utf8(prefix) &&
               (next > keep || (text::joins_at(sent.data(), n, next) && next + text::JOINER_BYTES > keep) ||
                unknown || marks_to_end(next));
    };
    if (fits(kept, false)) return true;
    return kept.size() >= joiner.size() && kept.substr(kept.size() - joiner.size()) == joiner &&
           fits(kept.substr(0, kept.size() - joiner.size()), true);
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
