// Tray plugs: the labels other programs publish through the window server,
// read by index into eight slots, with the change hash of their names.
#include <algorithm>
#include <cstring>

#include "runtime/kcall.h"
#include "sys/utf8.h"
#include "sys/wm.h"
#include "taskbar/taskbar_internal.h"

namespace taskbar {

static_assert(wm::PLUG_NAME_CAP < PLUG_BYTES);

bool plugs_update() {
    PlugsState& p = g.plugs;
    if (p.count == 0) {
        // Asked once: plugs published later than the first reading are not seen.
        const i64 n = wm::tray_plug_count();
        p.count = kcall::is_error(n) || n <= 0 ? PLUGS_OFF : std::min<u64>(u64(n), PLUG_SLOTS);
    }
    if (p.count == PLUGS_OFF) return false;
    u64 hash = CHANGE_HASH_START;
    for (u64 i = 0; i < p.count; ++i) {
        char* name = p.plug[i].name;
        const i64 r = wm::tray_plug_name(i, name, wm::PLUG_NAME_CAP);
        std::size_t n = 0;
        if (!kcall::is_error(r) && r > 0) {
            // The name ends at a NUL; a longer one arrives cut at the room,
            // maybe inside a character, which then goes.
            n = strnlen(name, std::min<std::size_t>(std::size_t(r), wm::PLUG_NAME_CAP));
            n = std::size_t(utf8::complete_length(reinterpret_cast<const std::uint8_t*>(name), n));
        }
        name[n] = '\0';
        for (std::size_t k = 0; name[k] != '\0'; ++k)
            hash = (hash ^ u64(std::uint8_t(name[k]))) * CHANGE_HASH_PRIME;
        hash = (hash ^ (i + 1)) * CHANGE_HASH_PRIME;
    }
    const bool changed = hash != p.hash;
    p.hash = hash;
    return changed;
}

u64 plug_count() {
    return g.plugs.count;
}

TrayPlug* tray_plug(std::size_t i) {
    return i < PLUG_SLOTS ? &g.plugs.plug[i] : nullptr;
}

char* plug_name(std::size_t i) {
    return i < PLUG_SLOTS ? g.plugs.plug[i].name : nullptr;
}

} // namespace taskbar
