// Host stand-in: power and battery, brightness, the quick-settings tile
// switch, remote control and audio with the microphone.
#include <functional>
#include <string>

#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "host/gateway.h"
#include "host/scenario.h"
#include "host/servicelog.h"
#include "host/services.h"

namespace host {
namespace {

using scenario::Action;
using scenario::Words;

using kabi::power::EVENT_BATTERY;
using kabi::power::EVENT_SOURCE;
using kabi::power::LEVEL_FULL;

// The machine at boot: profiles available and balanced, a battery at 80 %
// on its own power, full brightness; audio at half volume, a microphone
// nobody uses.
constexpr std::int64_t BOOT_LEVEL = 80, BOOT_BRIGHTNESS = 100, BOOT_VOLUME = 50;
// The start value of g_power and what power::reset() copies back, together with BOOT_AUDIO. No
// events are pending in it.
constexpr power::State BOOT_POWER{
    true, kabi::power::PROFILE_BALANCED, true, BOOT_LEVEL, false, 0, BOOT_BRIGHTNESS, false, false};
constexpr audio::State BOOT_AUDIO{true, BOOT_VOLUME, false, true, 0, false, 0};
power::State g_power = BOOT_POWER;
audio::State g_audio = BOOT_AUDIO;

std::int64_t power_query(const std::uint64_t a[6]) {
    namespace op = kabi::power;
    switch (a[0]) {
    case op::PROFILES:
        return g_power.profiles ? 1 : 0;
    case op::PROFILE:
        // Without profiles the call answers as if the service did not exist; the stored profile is
        // kept but not shown.
        return g_power.profiles ? g_power.profile : kabi::E_NOSYS;
    case op::BATTERY_PRESENT:
        return g_power.battery ? 1 : 0;
    case op::BATTERY_LEVEL:
        return g_power.battery ? g_power.level : kabi::E_NOENT;
    case op::BATTERY_FLAGS:
        // Charging is derived, not stored: it needs a battery, external power and a level below
        // full. At boot the battery is at 80 without external power, so the flag is 0; "power on"
        // sets it, and reaching LEVEL_FULL clears it again.
        return g_power.battery && g_power.external && g_power.level < LEVEL_FULL ? op::BATTERY_CHARGING : 0;
    case op::EXTERNAL:
        return g_power.external ? 1 : 0;
    // Reading takes the pending events: they are handed over once and then cleared, so a second
    // query with no change in between returns 0. With several readers, each event reaches only the
    // first to ask.
    case op::EVENTS: {
        std::int64_t m = std::int64_t(g_power.events);
        g_power.events = 0;
        return m;
    }
    default:
        return kabi::E_INVAL;
    }
}

// A bad operation or profile number is refused as invalid before the check for missing profiles,
// so the caller can tell a wrong argument from a machine without the service.
std::int64_t power_set_profile(const std::uint64_t a[6]) {
    if (a[0] != kabi::power::SET_PROFILE || a[1] > std::uint64_t(kabi::power::PROFILE_MAXIMUM))
        return kabi::E_INVAL;
    if (!g_power.profiles) return kabi::E_NOSYS;
    g_power.profile = std::int64_t(a[1]);
    return 0;
}

std::int64_t brightness_get(const std::uint64_t a[6]) {
    return a[0] == kabi::brightness::GET ? g_power.brightness : kabi::E_INVAL;
}

std::int64_t brightness_set(const std::uint64_t a[6]) {
    using namespace kabi::brightness;
    // a[1] is unsigned, so a negative brightness arrives as a huge value and fails the upper
    // bound.
    if (a[0] != SET || a[1] < std::uint64_t(MIN) || a[1] > std::uint64_t(MAX)) return kabi::E_INVAL;
    g_power.brightness = std::int64_t(a[1]);
    return 0;
}

std::int64_t tile_query(const std::uint64_t a[6]) {
    return a[0] == kabi::tile::QUERY ? (g_power.tile ? 1 : 0) : kabi::E_INVAL;
}

std::int64_t tile_toggle(const std::uint64_t a[6]) {
    if (a[0] != kabi::tile::TOGGLE) return kabi::E_INVAL;
    // A flip rather than a set: two calls in a row restore the earlier state.
    g_power.tile = !g_power.tile;
    return 0;
}

std::int64_t remote_query(const std::uint64_t a[6]) {
    if (a[0] != kabi::remote::GROUP || a[1] != kabi::remote::AGENT) return kabi::E_INVAL;
    return g_power.remote ? 1 : 0;
}

// Volume is an error without an audio device, whereas the muted state is answered regardless.
// Microphone users and their process id read as 0 when there is no microphone, even if earlier
// numbers are still stored.
std::int64_t audio_query(const std::uint64_t a[6]) {
    namespace key = kabi::audio;
    switch (a[0]) {
    case key::PRESENT:
        return g_audio.present ? 1 : 0;
    case key::VOLUME:
        return g_audio.present ? g_audio.volume : kabi::E_NOENT;
    case key::MUTED:
        return g_audio.muted ? 1 : 0;
    case key::MIC_PRESENT:
        return g_audio.mic ? 1 : 0;
    case key::MIC_USERS:
        return g_audio.mic ? g_audio.mic_users : 0;
    case key::MIC_MUTED:
        return g_audio.mic_muted ? 1 : 0;
    case key::MIC_USER_PID:
        return g_audio.mic && g_audio.mic_users > 0 ? g_audio.mic_pid : 0;
    default:
        return kabi::E_INVAL;
    }
}

std::int64_t audio_set(const std::uint64_t a[6]) {
    namespace key = kabi::audio;
    switch (a[0]) {
    case key::SET_VOLUME:
        // The range is checked before the device, so an excessive volume gives E_INVAL even when
        // no audio device is present.
        if (a[1] > std::uint64_t(key::VOLUME_MAX)) return kabi::E_INVAL;
        if (!g_audio.present) return kabi::E_NOENT;
        g_audio.volume = std::int64_t(a[1]);
        return 0;
    case key::SET_MUTE:
        // Just 0 and 1 are accepted; other values are refused rather than taken as true.
        if (a[1] > 1) return kabi::E_INVAL;
        g_audio.muted = a[1] == 1;
        return 0;
    case key::SET_MIC_MUTE:
        if (a[1] > 1) return kabi::E_INVAL;
        g_audio.mic_muted = a[1] == 1;
        return 0;
    default:
        return kabi::E_INVAL;
    }
}

// Takes "start" and "stop" as synonyms of "on" and "off". On failure *on is left unset, so callers
// must return without reading it.
bool on_off(const Words& w, bool* on, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    if (w[1] == "on" || w[1] == "start")
        *on = true;
    else if (w[1] == "off" || w[1] == "stop")
        *on = false;
    else {
        *err = "expected on or off, not '" + w[1] + "'";
        return false;
    }
    return true;
}

// Both bounds are inclusive. *v may already hold an out-of-range number when this returns false.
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

// "none" clears the presence flag but keeps the level, and raises the battery event even if there
// was no battery before. A number brings the battery back and goes through set_level(), which
// raises the event when the level differs.
bool p_battery(const Words& w, Apply* out, std::string* err) {
    if (w.size() == 2 && w[1] == "none") {
        *out = [] {
            g_power.battery = false;
            g_power.events |= EVENT_BATTERY;
        };
        return true;
    }
    std::int64_t v;
    if (!number(w, 0, LEVEL_FULL, &v, err)) return false;
    *out = [v] {
        g_power.battery = true;
        power::set_level(v);
    };
    return true;
}

// The level is read when the closure runs, not when the line is parsed, so drains add up: from 80,
// two drains of 30 give 50 and then 20. One of 95 would give -15, which set_level() cuts to 0.
bool p_drain(const Words& w, Apply* out, std::string* err) {
    std::int64_t v;
    if (!number(w, 0, LEVEL_FULL, &v, err)) return false;
    *out = [v] { power::set_level(g_power.level - v); };
    return true;
}

bool p_power(const Words& w, Apply* out, std::string* err) {
    bool on;
    if (!on_off(w, &on, err)) return false;
    *out = [on] { power::set_external(on); };
    return true;
}

// Hiding the profiles leaves the chosen one stored; giving a number makes them available again and
// selects it in one step.
bool p_profile(const Words& w, Apply* out, std::string* err) {
    if (w.size() == 2 && w[1] == "none") {
        *out = [] { g_power.profiles = false; };
        return true;
    }
    std::int64_t v;
    if (!number(w, kabi::power::PROFILE_SAVE, kabi::power::PROFILE_MAXIMUM, &v, err)) return false;
    *out = [v] {
        g_power.profiles = true;
        g_power.profile = v;
    };
    return true;
}

bool p_brightness(const Words& w, Apply* out, std::string* err) {
    std::int64_t v;
    if (!number(w, kabi::brightness::MIN, kabi::brightness::MAX, &v, err)) return false;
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

// "none" removes the device but keeps the volume and the muted state. A number restores the device
// along with the new volume.
bool p_volume(const Words& w, Apply* out, std::string* err) {
    if (w.size() == 2 && w[1] == "none") {
        *out = [] { g_audio.present = false; };
        return true;
    }
    std::int64_t v;
    if (!number(w, 0, kabi::audio::VOLUME_MAX, &v, err)) return false;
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
        // The word is copied into the closure because the action may run long after the words it
        // was parsed from are gone.
        std::string word = w[1];
        *out = [word] {
            if (word == "none")
                g_audio.mic = false;
            else
                g_audio.mic_muted = word == "muted";
        };
        return true;
    }
    std::int64_t users, pid;
    // The size test comes first, so w[1] and w[2] are read only when they exist. USERS and PID may
    // both be 0, which describes a microphone nobody uses.
    if (w.size() != 3 || !scenario::parse_int(w[1], &users) || users < 0 ||
        !scenario::parse_int(w[2], &pid) || pid < 0) {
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

// Ties a scenario keyword to its parser. The parsers are plain function pointers, which lets the
// table be constexpr.
struct Keyword {
    const char* word;
    Parse parse;
};
// A new keyword needs just a parser and a row here: install() registers each row for set-up and
// for the timeline alike.
constexpr Keyword KEYWORDS[] = {
    {"battery", p_battery}, {"battery-drain", p_drain},   {"power", p_power},
    {"profile", p_profile}, {"brightness", p_brightness}, {"tile", p_tile},
    {"remote", p_remote},   {"volume", p_volume},         {"mute", p_mute},
    {"mic", p_mic},
};

// Gives nullptr for an unknown word; both callers test for it before calling through the result.
Parse find(const std::string& word) {
    for (const auto& k : KEYWORDS)
        if (word == k.word) return k.parse;
    return nullptr;
}

// One handler serves all the keywords: w[0] picks the parser again from the table. The change is
// applied at once, unlike in action_any(), which hands it back to be run later.
bool setup_any(const Words& w, std::string* err) {
    Apply apply;
    Parse p = find(w[0]);
    if (!p || !p(w, &apply, err)) return false;
    apply();
    return true;
}

// *out is written only after a successful parse, so a faulty line leaves the caller's action
// untouched.
bool action_any(const Words& w, Action* out, std::string* err) {
    Apply apply;
    Parse p = find(w[0]);
    if (!p || !p(w, &apply, err)) return false;
    *out = apply;
    return true;
}

} // namespace

namespace power {
// Registration stops at the first failure, and the keywords are then skipped as well. Calls that
// change something are wrapped by the service log, while queries are registered bare.
bool install() {
    bool ok = gateway::add(kabi::SYS_POWER_QUERY, power_query) &&
              gateway::add(kabi::SYS_POWER_SET_PROFILE,
                           servicelog::logged<power_set_profile, kabi::SYS_POWER_SET_PROFILE>) &&
              gateway::add(kabi::SYS_DISPLAY_BRIGHTNESS, brightness_get) &&
              gateway::add(kabi::SYS_DISPLAY_SET_BRIGHTNESS,
                           servicelog::logged<brightness_set, kabi::SYS_DISPLAY_SET_BRIGHTNESS>) &&
              gateway::add(kabi::SYS_TILE_SWITCH_QUERY, tile_query) &&
              gateway::add(kabi::SYS_TILE_SWITCH_TOGGLE,
                           servicelog::logged<tile_toggle, kabi::SYS_TILE_SWITCH_TOGGLE>) &&
              gateway::add(kabi::SYS_REMOTE_QUERY, remote_query) &&
              gateway::add(kabi::SYS_AUDIO_QUERY, audio_query) &&
              gateway::add(kabi::SYS_AUDIO_SET, servicelog::logged<audio_set, kabi::SYS_AUDIO_SET>);
    for (const auto& k : KEYWORDS)
        ok = ok && scenario::add_setup(k.word, setup_any) && scenario::add_action(k.word, action_any);
    return ok;
}

State& state() {
    return g_power;
}
// Resets audio along with power, since both states live in this namespace; pending events are
// dropped too.
void reset() {
    g_power = BOOT_POWER;
    g_audio = BOOT_AUDIO;
}
// The single place where the level changes after boot apart from a reset, so the limits and the
// event stay together. The event is raised only on a real change: setting 80 at 80 is silent, and
// so is 120 when the level is already LEVEL_FULL.
void set_level(std::int64_t percent) {
    if (percent < 0) percent = 0;
    if (percent > LEVEL_FULL) percent = LEVEL_FULL;
    if (g_power.level != percent) g_power.events |= EVENT_BATTERY;
    g_power.level = percent;
}
void set_external(bool on) {
    // Plugging in or out also raises the battery event when there is a battery, because the
    // charging flag in power_query() depends on the source. Setting the source it already has
    // raises nothing.
    if (g_power.external != on) g_power.events |= EVENT_SOURCE | (g_power.battery ? EVENT_BATTERY : 0);
    g_power.external = on;
}
} // namespace power

namespace audio {
// Gives direct access to the live state: changes made through the reference show in the next query
// without any check of range.
State& state() {
    return g_audio;
}
} // namespace audio

} // namespace host
