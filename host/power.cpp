// Host stand-in: power and battery (1750, 1751), brightness (1810, 1811),
// the quick-settings tile switch (1820, 1821), remote control (1843) and
// audio with the microphone (1850, 1851).
#include <functional>
#include <string>

#include "host/gateway.h"
#include "host/scenario.h"
#include "host/services.h"

namespace host {
namespace {

using scenario::Action;
using scenario::Words;

constexpr std::uint64_t EV_BATTERY = 0x4, EV_SOURCE = 0x8;

power::State g_power{true, 1, true, 80, false, 0, 100, false, false};
audio::State g_audio{true, 50, false, true, 0, false, 0};

std::int64_t power_1750(const std::uint64_t a[6]) {
    switch (a[0]) {
    case 0: return g_power.profiles ? 1 : 0;
    case 1: return g_power.profiles ? g_power.profile : gateway::E_NOSYS;
    case 24: return g_power.battery ? 1 : 0;
    case 25: return g_power.battery ? g_power.level : gateway::E_NOENT;
    case 27: return g_power.battery && g_power.external && g_power.level < 100 ? 2 : 0;
    case 34: return g_power.external ? 1 : 0;
    case 53: {
        std::int64_t m = std::int64_t(g_power.events);
        g_power.events = 0;
        return m;
    }
    default: return gateway::E_INVAL;
    }
}

std::int64_t power_1751(const std::uint64_t a[6]) {
    if (a[0] != 0 || a[1] > 2) return gateway::E_INVAL;
    if (!g_power.profiles) return gateway::E_NOSYS;
    g_power.profile = std::int64_t(a[1]);
    return 0;
}

std::int64_t brightness_1810(const std::uint64_t a[6]) {
    return a[0] == 16 ? g_power.brightness : gateway::E_INVAL;
}

std::int64_t brightness_1811(const std::uint64_t a[6]) {
    if (a[0] != 3 || a[1] < 20 || a[1] > 200) return gateway::E_INVAL;
    g_power.brightness = std::int64_t(a[1]);
    return 0;
}

std::int64_t tile_1820(const std::uint64_t a[6]) { return a[0] == 0 ? (g_power.tile ? 1 : 0) : gateway::E_INVAL; }

std::int64_t tile_1821(const std::uint64_t a[6]) {
    if (a[0] != 29) return gateway::E_INVAL;
    g_power.tile = !g_power.tile;
    return 0;
}

std::int64_t remote_1843(const std::uint64_t a[6]) {
    if (a[0] != 0 || a[1] != 8) return gateway::E_INVAL;
    return g_power.remote ? 1 : 0;
}

std::int64_t audio_1850(const std::uint64_t a[6]) {
    switch (a[0]) {
    case 0: return g_audio.present ? 1 : 0;
    case 4: return g_audio.present ? g_audio.volume : gateway::E_NOENT;
    case 21: return g_audio.muted ? 1 : 0;
    case 54: return g_audio.mic ? 1 : 0;
    case 55: return g_audio.mic ? g_audio.mic_users : 0;
    case 56: return g_audio.mic_muted ? 1 : 0;
    case 60: return g_audio.mic && g_audio.mic_users > 0 ? g_audio.mic_pid : 0;
    default: return gateway::E_INVAL;
    }
}

std::int64_t audio_1851(const std::uint64_t a[6]) {
    switch (a[0]) {
    case 0:
        if (a[1] > 100) return gateway::E_INVAL;
        if (!g_audio.present) return gateway::E_NOENT;
        g_audio.volume = std::int64_t(a[1]);
        return 0;
    case 2:
        if (a[1] > 1) return gateway::E_INVAL;
        g_audio.muted = a[1] == 1;
        return 0;
    case 16:
        if (a[1] > 1) return gateway::E_INVAL;
        g_audio.mic_muted = a[1] == 1;
        return 0;
    default:
        return gateway::E_INVAL;
    }
}

bool on_off(const Words& w, bool* on, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    if (w[1] == "on" || w[1] == "start") *on = true;
    else if (w[1] == "off" || w[1] == "stop") *on = false;
    else {
        *err = "expected on or off, not '" + w[1] + "'";
        return false;
    }
    return true;
}

bool number(const Words& w, std::int64_t lo, std::int64_t hi, std::int64_t* v, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    if (!scenario::parse_int(w[1], v) || *v < lo || *v > hi) {
        *err = "'" + w[0] + "' takes a number " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    return true;
}

// Keywords that serve both as set-up and as timeline actions: the parser
// validates and returns what to apply.
using Apply = std::function<void()>;
using Parse = bool (*)(const Words& w, Apply* out, std::string* err);

bool p_battery(const Words& w, Apply* out, std::string* err) {
    if (w.size() == 2 && w[1] == "none") {
        *out = [] {
            g_power.battery = false;
            g_power.events |= EV_BATTERY;
        };
        return true;
    }
    std::int64_t v;
    if (!number(w, 0, 100, &v, err)) return false;
    *out = [v] {
        g_power.battery = true;
        power::set_level(v);
    };
    return true;
}

bool p_drain(const Words& w, Apply* out, std::string* err) {
    std::int64_t v;
    if (!number(w, 0, 100, &v, err)) return false;
    *out = [v] { power::set_level(g_power.level - v); };
    return true;
}

bool p_power(const Words& w, Apply* out, std::string* err) {
    bool on;
    if (!on_off(w, &on, err)) return false;
    *out = [on] { power::set_external(on); };
    return true;
}

bool p_profile(const Words& w, Apply* out, std::string* err) {
    if (w.size() == 2 && w[1] == "none") {
        *out = [] { g_power.profiles = false; };
        return true;
    }
    std::int64_t v;
    if (!number(w, 0, 2, &v, err)) return false;
    *out = [v] {
        g_power.profiles = true;
        g_power.profile = v;
    };
    return true;
}

bool p_brightness(const Words& w, Apply* out, std::string* err) {
    std::int64_t v;
    if (!number(w, 20, 200, &v, err)) return false;
    *out = [v] { g_power.brightness = v; };
    return true;
}

bool p_tile(const Words& w, Apply* out, std::string* err) {
    bool on;
    if (!on_off(w, &on, err)) return false;
    *out = [on] { g_power.tile = on; };
    return true;
}

bool p_remote(const Words& w, Apply* out, std::string* err) {
    bool on;
    if (!on_off(w, &on, err)) return false;
    *out = [on] { g_power.remote = on; };
    return true;
}

bool p_volume(const Words& w, Apply* out, std::string* err) {
    if (w.size() == 2 && w[1] == "none") {
        *out = [] { g_audio.present = false; };
        return true;
    }
    std::int64_t v;
    if (!number(w, 0, 100, &v, err)) return false;
    *out = [v] {
        g_audio.present = true;
        g_audio.volume = v;
    };
    return true;
}

bool p_mute(const Words& w, Apply* out, std::string* err) {
    bool on;
    if (!on_off(w, &on, err)) return false;
    *out = [on] { g_audio.muted = on; };
    return true;
}

// mic none | mic USERS PID | mic muted | mic unmuted
bool p_mic(const Words& w, Apply* out, std::string* err) {
    if (w.size() == 2 && (w[1] == "none" || w[1] == "muted" || w[1] == "unmuted")) {
        std::string word = w[1];
        *out = [word] {
            if (word == "none") g_audio.mic = false;
            else g_audio.mic_muted = word == "muted";
        };
        return true;
    }
    std::int64_t users, pid;
    if (w.size() != 3 || !scenario::parse_int(w[1], &users) || users < 0 || !scenario::parse_int(w[2], &pid) ||
        pid < 0) {
        *err = "expected: mic USERS PID | none | muted | unmuted";
        return false;
    }
    *out = [users, pid] {
        g_audio.mic = true;
        g_audio.mic_users = users;
        g_audio.mic_pid = pid;
    };
    return true;
}

struct Keyword {
    const char* word;
    Parse parse;
};
constexpr Keyword KEYWORDS[] = {
    {"battery", p_battery}, {"battery-drain", p_drain}, {"power", p_power},   {"profile", p_profile},
    {"brightness", p_brightness}, {"tile", p_tile},     {"remote", p_remote}, {"volume", p_volume},
    {"mute", p_mute},       {"mic", p_mic},
};

Parse find(const std::string& word) {
    for (const auto& k : KEYWORDS)
        if (word == k.word) return k.parse;
    return nullptr;
}

bool setup_any(const Words& w, std::string* err) {
    Apply apply;
    Parse p = find(w[0]);
    if (!p || !p(w, &apply, err)) return false;
    apply();
    return true;
}

bool action_any(const Words& w, Action* out, std::string* err) {
    Apply apply;
    Parse p = find(w[0]);
    if (!p || !p(w, &apply, err)) return false;
    *out = apply;
    return true;
}

bool register_all() {
    bool ok = gateway::add(1750, power_1750) && gateway::add(1751, power_1751) &&
              gateway::add(1810, brightness_1810) && gateway::add(1811, brightness_1811) &&
              gateway::add(1820, tile_1820) && gateway::add(1821, tile_1821) && gateway::add(1843, remote_1843) &&
              gateway::add(1850, audio_1850) && gateway::add(1851, audio_1851);
    for (const auto& k : KEYWORDS)
        ok = ok && scenario::add_setup(k.word, setup_any) && scenario::add_action(k.word, action_any);
    return ok;
}

[[maybe_unused]] const bool g_reg = register_all();

} // namespace

namespace power {
State& state() { return g_power; }
void set_level(std::int64_t percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    if (g_power.level != percent) g_power.events |= EV_BATTERY;
    g_power.level = percent;
}
void set_external(bool on) {
    if (g_power.external != on) g_power.events |= EV_SOURCE | (g_power.battery ? EV_BATTERY : 0);
    g_power.external = on;
}
} // namespace power

namespace audio {
State& state() { return g_audio; }
} // namespace audio

} // namespace host
