// Characters typed one byte at a time against a text with little room:
// the cases both line editors (the toolkit's fields and the window
// library's text field) must take whole or not at all.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct TypedChar {
    const char* name;
    std::string bytes; // one character, 2 to 4 bytes
};

inline const std::vector<TypedChar>& typed_chars() {
    static const std::vector<TypedChar> chars = {
        {"e acute", "\xC3\xA9"},
        {"euro sign", "\xE2\x82\xAC"},
        {"grinning face", "\xF0\x9F\x98\x80"},
    };
    return chars;
}

// Bytes of room left for the typed character.
inline constexpr std::uint64_t TYPED_ROOM_MAX = 3;

// The text before typing, and what it must be after: the character only
// when it fits whole.
inline const char* const TYPED_BEFORE = "ab";
inline std::string typed_want(const TypedChar& c, std::uint64_t room) {
    return c.bytes.size() <= room ? std::string(TYPED_BEFORE) + c.bytes : std::string(TYPED_BEFORE);
}

// Byte runs that are no whole character, typed into an empty text with
// room to spare, and what they leave.
struct TypedRun {
    const char* name;
    std::vector<std::uint64_t> keys;
    std::string want;
};
inline const std::vector<TypedRun>& typed_runs() {
    static const std::vector<TypedRun> runs = {
        {"a lead byte alone", {0xE2}, ""},
        {"a lead byte, then a letter", {0xE2, 'x'}, "x"},
        {"a lead byte cut by another character", {0xE2, 0x82, 0xC3, 0xA9}, "\xC3\xA9"},
        {"a stray continuation byte", {0x82, 'x'}, "x"},
        {"an overlong form", {0xC0, 0x80, 'x'}, "x"},
        {"a surrogate", {0xED, 0xA0, 0x80, 'x'}, "x"},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80, 'x'}, "x"},
    };
    return runs;
}

} // namespace testsupport
