/*
 * Turns answered system calls into text lines of one log file. record() hands the call number and
 * argument words to decode(), which picks a formatter by number and gets back an empty string for
 * a call to leave out; any other text goes to line(), which adds time and result. The open file in
 * g is the shared state, so nothing is written until start() or set_path() has opened one.
 */
#include "host/servicelog.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "abi/calls.h"
#include "abi/services.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/services.h"

namespace host::servicelog {
namespace {

constexpr std::int64_t NS_PER_MS = 1000000;
constexpr unsigned char DEL = 0x7f;
constexpr unsigned QUAD_BITS = 8, QUAD_MASK = 0xFF;
// A formatted part of a line is cut here (texts are quoted whole).
constexpr std::size_t LINE_MAX_BYTES = 512;

struct State {
    FILE* file = nullptr;
};
State g;

// An IPv4 address word as its dotted quad, most significant byte first.
std::string dotted(std::uint64_t v) {
    // The shifts are 24, 16, 8 and 0 bits, so 0x0A000005 gives 10.0.0.5. The multiplication binds
    // before the shift, and the shift before the mask.
    return fmt("%u.%u.%u.%u", unsigned(v >> 3 * QUAD_BITS & QUAD_MASK),
               unsigned(v >> 2 * QUAD_BITS & QUAD_MASK), unsigned(v >> QUAD_BITS & QUAD_MASK),
               unsigned(v & QUAD_MASK));
}

using u = unsigned long long;

// The multiplexer's sub-functions that change something; empty for the rest.
std::string service(const std::uint64_t a[gateway::CALL_WORDS]) {
    namespace sub = kabi::service;
    switch (a[0]) {
    case sub::CLIPBOARD_WRITE_SMALL: // the text may be private: its length only
        return fmt("clipboard-write slot=small bytes=%llu", u(a[3]));
    case sub::DRAG_END:
        return "drag-end";
    case sub::NOTIFY_POST: {
        // The store keeps at most TEXT_CAP bytes; a null text was refused.
        std::size_t n = a[3] > notify::TEXT_CAP ? notify::TEXT_CAP : std::size_t(a[3]);
        // The quoted text is appended outside fmt(): 512 bytes that all need escaping grow to 2050
        // with the quotes, which fmt() would cut.
        return fmt("notify-post level=%lld text=", static_cast<long long>(a[1])) +
               quoted(reinterpret_cast<const char*>(a[2]), a[2] ? n : 0);
    }
    case sub::NOTIFY_DISMISS:
        return fmt("notify-dismiss index=%llu", u(a[1]));
    default:
        return {};
    }
}

std::string audio(const std::uint64_t a[gateway::CALL_WORDS]) {
    namespace key = kabi::audio;
    switch (a[0]) {
    case key::SET_VOLUME:
        return fmt("volume value=%llu", u(a[1]));
    case key::SET_MUTE:
        return fmt("mute value=%llu", u(a[1]));
    case key::SET_MIC_MUTE:
        return fmt("mic-mute value=%llu", u(a[1]));
    default:
        return fmt("audio-set key=%llu value=%llu", u(a[0]), u(a[1]));
    }
}

std::string decode(std::uint64_t number, const std::uint64_t a[gateway::CALL_WORDS]) {
    switch (number) {
    case kabi::SYS_SERVICE:
        return service(a);
    case kabi::SYS_CLIPBOARD_WRITE_LARGE:
        return fmt("clipboard-write slot=large bytes=%llu", u(a[1]));
    case kabi::SYS_AUDIO_SET:
        return audio(a);
    case kabi::SYS_DISPLAY_SET_BRIGHTNESS:
        // An operation other than SET is logged with its raw number, so that it does not read as a
        // plain change of level.
        return a[0] == kabi::brightness::SET ? fmt("brightness level=%llu", u(a[1]))
                                             : fmt("brightness op=%llu level=%llu", u(a[0]), u(a[1]));
    case kabi::SYS_POWER_SET_PROFILE:
        return a[0] == kabi::power::SET_PROFILE ? fmt("profile value=%llu", u(a[1]))
                                                : fmt("profile op=%llu value=%llu", u(a[0]), u(a[1]));
    case kabi::SYS_TILE_SWITCH_TOGGLE:
        return a[0] == kabi::tile::TOGGLE ? std::string("tile-toggle") : fmt("tile-toggle op=%llu", u(a[0]));
    case kabi::SYS_NET_CONFIGURE:
        return "net-configure address=" + dotted(a[0]) + " netmask=" + dotted(a[1]) +
               " gateway=" + dotted(a[2]);
    case kabi::SYS_NET_SET_FALLBACK:
        return fmt("fallback mode=%llu", u(a[0]));
    default:
        return {};
    }
}

} // namespace

std::string fmt(const char* f, ...) {
    char buf[LINE_MAX_BYTES];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

void start() {
    const char* path = std::getenv("TASKBAR_SERVICE_LOG");
    set_path(path);
    // Only a path that was named but could not be opened is reported; an unset or empty variable
    // leaves the log off silently.
    if (path && *path && !g.file) host::message("service log: cannot write %s", path);
}

void set_path(const char* path) {
    // The old file is closed before the new one opens. Mode "w" truncates, so setting the same
    // path again starts it empty.
    if (g.file) std::fclose(g.file);
    g.file = path && *path ? std::fopen(path, "w") : nullptr;
}

void line(const std::string& text, std::int64_t result) {
    if (!g.file) return;
    std::fprintf(g.file, "%" PRId64 " %s = %" PRId64 "\n", clock::monotonic_ns() / NS_PER_MS, text.c_str(),
                 result);
    // Flushed line by line, so the file holds each call logged so far even if the program then
    // ends abruptly.
    std::fflush(g.file);
}

void record(std::uint64_t number, const std::uint64_t a[gateway::CALL_WORDS], std::int64_t result) {
    // line() tests this too, but testing here spares the decoding, which reads the caller's text
    // memory.
    if (!g.file) return;
    std::string text = decode(number, a);
    if (!text.empty()) line(text, result);
}

std::string quoted(const char* p, std::size_t n) {
    static const char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; p && i < n; ++i) {
        // Taken as unsigned, since a byte from 0x80 up could otherwise be negative, pass for a
        // control byte and index HEX out of range. A newline becomes \x0a.
        auto c = static_cast<unsigned char>(p[i]);
        if (c < ' ' || c >= DEL || c == '"' || c == '\\') {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

} // namespace host::servicelog
