// The tray item model (see traymodel.h): one block of 32 slots, the ids
// handed out from 1 upward and never reused, and order keys that a move
// makes odd for a moment, between two renumbered even keys.
#include "taskbar/popups/traymodel.h"

#include <cstring>

namespace traymodel {

namespace {

struct State {
    TrayModel model;
    // The area's ids in order while it is renumbered.
    u64 scratch[SLOTS];
};

State g_state;

constexpr u64 FIRST_ID = 1;
// Keys step by two, so that a moved item's odd key falls between two others.
constexpr u64 KEY_STEP = 2;

bool valid_area(u64 area) {
    return area >= AREA_SYSTEM && area <= AREA_HIDDEN;
}

const TrayItem* item_of(const TrayModel* m, u64 id) {
    const u64 s = slot_of(m, id);
    return s == NO_SLOT ? nullptr : &m->items[s];
}

TrayItem* item_of(TrayModel* m, u64 id) {
    const u64 s = slot_of(m, id);
    return s == NO_SLOT ? nullptr : &m->items[s];
}

// Copies at most limit bytes of the text into the zeroed field; a longer
// text is cut at that byte count.
void store_text(char* field, std::size_t room, const char* text, std::size_t length, std::size_t limit) {
    std::memset(field, 0, room);
    if (!text) return;
    std::memcpy(field, text, length < limit ? length : limit);
}

std::size_t bounded_length(const char* text, std::size_t most) {
    return text ? strnlen(text, most) : 0;
}

// The largest key of the area + KEY_STEP; KEY_STEP for an empty area.
u64 next_order(const TrayModel* m, u64 area) {
    u64 top = 0;
    for (const TrayItem& it : m->items)
        if (it.id != 0 && it.area == area && it.order > top) top = it.order;
    return top + KEY_STEP;
}

// The stored owner equals the name's first OWNER_MAX bytes and ends there.
bool owner_eq(const char* stored, const char* name) {
    const std::size_t n = bounded_length(name, OWNER_MAX);
    return std::memcmp(stored, name, n) == 0 && stored[n] == '\0';
}

} // namespace

TrayModel* reset() {
    g_state = State{};
    g_state.model.next_id = FIRST_ID;
    return &g_state.model;
}

bool present(const TrayModel* m) {
    return m != nullptr;
}

u64 slot_of(const TrayModel* m, u64 id) {
    if (!m || id == 0) return NO_SLOT;
    for (u64 s = 0; s < SLOTS; ++s)
        if (m->items[s].id == id) return s;
    return NO_SLOT;
}

u64 add_item(TrayModel* m, const char* owner, u64 kind, const char* tip, bool system) {
    if (!m) return 0;
    for (TrayItem& it : m->items) {
        if (it.id != 0) continue;
        it = TrayItem{};
        const u64 id = m->next_id++;
        it.area = system ? AREA_SYSTEM : AREA_LISTED;
        it.system = system ? 1 : 0;
        it.order = next_order(m, it.area);
        it.kind = kind;
        // A text longer than the limit needs only limit + 1 bytes looked at.
        store_text(it.owner, OWNER_BYTES, owner, bounded_length(owner, OWNER_MAX + 1), OWNER_MAX);
        store_text(it.tip, TIP_BYTES, tip, bounded_length(tip, TIP_MAX + 1), TIP_MAX);
        it.id = id; // last: the slot counts as used only now
        return id;
    }
    return 0;
}

u64 area_count(const TrayModel* m, u64 area) {
    if (!m) return 0;
    u64 n = 0;
    for (const TrayItem& it : m->items)
        if (it.id != 0 && it.area == area) ++n;
    return n;
}

u64 area_nth(const TrayModel* m, u64 area, u64 n) {
    if (!m) return 0;
    u64 last_key = 0, id = 0;
    for (u64 step = 0; step <= n; ++step) {
        const TrayItem* best = nullptr;
        for (const TrayItem& it : m->items)
            if (it.id != 0 && it.area == area && it.order > last_key && (!best || it.order < best->order))
                best = &it; // ties keep the lower slot
        if (!best) return 0;
        last_key = best->order;
        id = best->id;
    }
    return id;
}

void area_renumber(TrayModel* m, u64 area) {
    if (!m) return;
    u64 count = 0;
    for (u64 id; count < SLOTS && (id = area_nth(m, area, count)) != 0; ++count)
        g_state.scratch[count] = id;
    for (u64 i = 0; i < count; ++i)
        if (TrayItem* it = item_of(m, g_state.scratch[i])) it->order = KEY_STEP * i + KEY_STEP;
}

bool move_item(TrayModel* m, u64 id, u64 area, u64 position) {
    TrayItem* it = item_of(m, id);
    if (!it || !valid_area(area)) return false;
    const u64 old_area = it->area;
    it->area = 0; // out of every area while the target is renumbered
    area_renumber(m, area);
    const u64 count = area_count(m, area);
    it->area = area;
    it->order = KEY_STEP * (position < count ? position : count) + 1;
    area_renumber(m, area);
    if (old_area != area && old_area != 0) area_renumber(m, old_area);
    return true;
}

u64 find_owner(const TrayModel* m, const char* owner) {
    if (!m || !owner) return 0;
    for (const TrayItem& it : m->items)
        if (it.id != 0 && owner_eq(it.owner, owner)) return it.area;
    return 0;
}

u64 item_kind(const TrayModel* m, u64 id) {
    const TrayItem* it = item_of(m, id);
    return it ? it->kind : 0;
}

const char* item_tip(const TrayModel* m, u64 id) {
    const TrayItem* it = item_of(m, id);
    return it ? it->tip : "";
}

const char* item_owner(const TrayModel* m, u64 id) {
    const TrayItem* it = item_of(m, id);
    return it ? it->owner : "";
}

bool menu_add(TrayModel* m, u64 id, const char* label, u64 action, u64 flags) {
    TrayItem* it = item_of(m, id);
    if (!it || it->menu_count >= MENU_ENTRIES) return false;
    TrayMenuEntry& e = it->menu[it->menu_count++];
    store_text(e.label, LABEL_BYTES, label, bounded_length(label, LABEL_MAX + 1), LABEL_MAX);
    e.action = action;
    e.flags = flags;
    return true;
}

void menu_clear(TrayModel* m, u64 id) {
    TrayItem* it = item_of(m, id);
    if (!it) return;
    for (TrayMenuEntry& e : it->menu)
        e = TrayMenuEntry{};
    it->menu_count = 0;
}

void menu_default(TrayModel* m, u64 id) {
    menu_clear(m, id);
    menu_add(m, id, "Öffnen", ACTION_OPEN, 0);
    menu_add(m, id, "Einstellungen", ACTION_SETTINGS, 0);
    menu_add(m, id, "Beenden", ACTION_QUIT, 0);
}

u64 menu_count(const TrayModel* m, u64 id) {
    const TrayItem* it = item_of(m, id);
    return it ? it->menu_count : 0;
}

const char* menu_label(const TrayModel* m, u64 id, u64 j) {
    const TrayItem* it = item_of(m, id);
    return it && j < it->menu_count ? it->menu[j].label : "";
}

u64 menu_action(const TrayModel* m, u64 id, u64 j) {
    const TrayItem* it = item_of(m, id);
    return it && j < it->menu_count ? it->menu[j].action : 0;
}

u64 menu_flags(const TrayModel* m, u64 id, u64 j) {
    const TrayItem* it = item_of(m, id);
    return it && j < it->menu_count ? it->menu[j].flags : 0;
}

} // namespace traymodel
