// The tray item model: the items the tray popup lists, in one fixed table
// of 32 slots without heap memory. Each item sits in one of three areas
// (system items, listed items, hidden items) with an order key inside its
// area, and carries a menu of up to six entries. Items are never removed;
// they only move between areas. The process has one model, handed out by
// reset() as a handle; every call takes it first, and an id that names no
// item makes queries answer 0 or no text and changes do nothing.
//
//     traymodel::TrayModel* m = traymodel::reset();
//     u64 id = traymodel::add_item(m, "mail", 7, "New mail", false);
//     traymodel::menu_default(m, id);
//     traymodel::move_item(m, id, traymodel::AREA_HIDDEN, 0);
//     for (u64 n = 0; u64 i = traymodel::area_nth(m, traymodel::AREA_LISTED, n); ++n) ...
#pragma once
#include <cstddef>
#include <cstdint>

namespace traymodel {

using u64 = std::uint64_t;

inline constexpr u64 SLOTS = 32;
inline constexpr u64 MENU_ENTRIES = 6;
inline constexpr std::size_t OWNER_BYTES = 24, TIP_BYTES = 64, LABEL_BYTES = 24;
// Texts keep at most this many bytes before their terminating NUL.
inline constexpr std::size_t OWNER_MAX = OWNER_BYTES - 1, TIP_MAX = TIP_BYTES - 1,
                             LABEL_MAX = LABEL_BYTES - 1;
enum Area : u64 { AREA_SYSTEM = 1, AREA_LISTED = 2, AREA_HIDDEN = 3 };
enum Kind : u64 { KIND_NETWORK = 1, KIND_SOUND = 2, KIND_MIC = 3 };
// The flags value of a menu entry that cannot be picked.
inline constexpr u64 MENU_DISABLED = 2;
// The default menu's actions.
enum Action : u64 { ACTION_OPEN = 1, ACTION_QUIT = 2, ACTION_SETTINGS = 3 };
// What a lookup of an absent item answers.
inline constexpr u64 NO_SLOT = 0xffff;

struct TrayMenuEntry {
    char label[LABEL_BYTES];
    u64 action;
    u64 flags;
};

struct TrayItem {
    u64 id; // 0: a free slot
    u64 area;
    u64 order; // ascending within the area; 2, 4, 6 ... after renumbering
    u64 kind;
    u64 system;
    u64 menu_count;
    char owner[OWNER_BYTES];
    char tip[TIP_BYTES];
    TrayMenuEntry menu[MENU_ENTRIES];
};

struct TrayModel {
    u64 next_id;
    TrayItem items[SLOTS];
};

// Clears the one model (no items, next id 1) and answers it.
TrayModel* reset();
bool present(const TrayModel* m);

// The new item's id, or 0 when all slots are used. System items go to
// the system area, all others to the listed area, last in order.
u64 add_item(TrayModel* m, const char* owner, u64 kind, const char* tip, bool system);
u64 area_count(const TrayModel* m, u64 area);
// The id of the n-th item (from 0) of the area in key order; 0 past the end.
u64 area_nth(const TrayModel* m, u64 area, u64 n);
// Gives the area's items the keys 2, 4, 6 ... in their present order.
void area_renumber(TrayModel* m, u64 area);
// Moves the item to a position (from 0; past the end means last) of an
// area; false for an unknown id or an area outside 1..3.
bool move_item(TrayModel* m, u64 id, u64 area, u64 position);
// The area of the first item with that owner, 0 when there is none.
u64 find_owner(const TrayModel* m, const char* owner);
u64 item_kind(const TrayModel* m, u64 id);
// The item's texts; the empty text for an unknown id.
const char* item_tip(const TrayModel* m, u64 id);
const char* item_owner(const TrayModel* m, u64 id);

// False for an unknown id or a full menu.
bool menu_add(TrayModel* m, u64 id, const char* label, u64 action, u64 flags);
void menu_clear(TrayModel* m, u64 id);
// "Öffnen", "Einstellungen" and "Beenden", stored as they stand.
void menu_default(TrayModel* m, u64 id);
u64 menu_count(const TrayModel* m, u64 id);
const char* menu_label(const TrayModel* m, u64 id, u64 j);
u64 menu_action(const TrayModel* m, u64 id, u64 j);
u64 menu_flags(const TrayModel* m, u64 id, u64 j);

// The item's slot, NO_SLOT when absent (also for id 0).
u64 slot_of(const TrayModel* m, u64 id);

} // namespace traymodel
