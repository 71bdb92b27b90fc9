// One table of UTF-8 inputs with what each form of the decoder answers:
// strict (a maximal ill-formed subpart becomes one U+FFFD), per byte (the
// same checks, but a failure consumes one byte) and lenient (bits taken
// from the lead byte and the bytes left, continuation bytes unchecked).
// The decoder's own test and every module that decodes with one of the
// forms run it, so a module cannot drift from the form it documents.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Utf8Answer {
    std::uint32_t cp;
    std::uint64_t len;
};

struct Utf8Case {
    const char* what;
    std::string bytes;
    std::uint64_t pos; // always inside the bytes
    Utf8Answer strict, per_byte, lenient;
};

inline const std::vector<Utf8Case>& utf8_cases() {
    constexpr std::uint32_t BAD = 0xFFFD;
    static const std::vector<Utf8Case> cases = {
        {"ASCII", "A", 0, {'A', 1}, {'A', 1}, {'A', 1}},
        {"NUL", std::string("\0", 1), 0, {0, 1}, {0, 1}, {0, 1}},
        {"two bytes", "\xC3\xA9", 0, {0xE9, 2}, {0xE9, 2}, {0xE9, 2}},
        {"three bytes", "\xE2\x82\xAC", 0, {0x20AC, 3}, {0x20AC, 3}, {0x20AC, 3}},
        {"four bytes", "\xF0\x9F\x98\x80", 0, {0x1F600, 4}, {0x1F600, 4}, {0x1F600, 4}},
        {"U+FFFD itself", "\xEF\xBF\xBD", 0, {BAD, 3}, {BAD, 3}, {BAD, 3}},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0, {0x10FFFF, 4}, {0x10FFFF, 4}, {0x10FFFF, 4}},
        {"overlong NUL", "\xC0\x80", 0, {BAD, 1}, {BAD, 1}, {0, 2}},
        {"overlong C1", "\xC1\xBF", 0, {BAD, 1}, {BAD, 1}, {0x7F, 2}},
        {"overlong three", "\xE0\x80\xAF", 0, {BAD, 1}, {BAD, 1}, {0x2F, 3}},
        {"overlong four", "\xF0\x8F\xBF\xBF", 0, {BAD, 1}, {BAD, 1}, {0xFFFF, 4}},
        {"surrogate D800", "\xED\xA0\x80", 0, {BAD, 1}, {BAD, 1}, {0xD800, 3}},
        {"surrogate DFFF", "\xED\xBF\xBF", 0, {BAD, 1}, {BAD, 1}, {0xDFFF, 3}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, {BAD, 1}, {BAD, 1}, {0x110000, 4}},
        {"lead F5", "\xF5\x80\x80\x80", 0, {BAD, 1}, {BAD, 1}, {0x140000, 4}},
        {"byte FF", "\xFF", 0, {BAD, 1}, {BAD, 1}, {0xFF, 1}},
        {"stray continuation", "\x80", 0, {BAD, 1}, {BAD, 1}, {0x80, 1}},
        {"stray continuation before A",
         "\xBF"
         "A",
         0,
         {BAD, 1},
         {BAD, 1},
         {0xBF, 1}},
        {"three cut by the end", "\xE2\x82", 0, {BAD, 2}, {BAD, 1}, {0x82, 2}},
        {"four cut by the end", "\xF0\x9F\x98", 0, {BAD, 3}, {BAD, 1}, {0x7D8, 3}},
        {"lone lead at the end", "ab\xE2", 2, {BAD, 1}, {BAD, 1}, {0xE2, 1}},
        {"two cut by a letter", "\xC3\x28", 0, {BAD, 1}, {BAD, 1}, {0xE8, 2}},
        {"three cut by a letter",
         "\xE2\x82"
         "A",
         0,
         {BAD, 2},
         {BAD, 1},
         {0x2081, 3}},
        {"four cut by a letter",
         "\xF0\x9F"
         "A",
         0,
         {BAD, 2},
         {BAD, 1},
         {0x7C1, 3}},
    };
    return cases;
}

} // namespace testsupport
