// The UI snapshot for the accessibility export: the scene nodes of every
// toolkit window as 96-byte accessibility records (role, state, box,
// value, name, description), and the reader's actions carried back into
// the window they name. The app module registers both with the window
// library when a window is attached:
//
//     wlib::a11y_set_hooks(snapshot::fill, nullptr, snapshot::action, nullptr);
//     snapshot::set_description(KEY_WIFI, "Wireless networks");
//
// Ids of toolkit nodes are 0x8000 + slot * 256 + node. Descriptions are
// copied (at most 31 bytes) and kept per window across rebuilds.
#pragma once
#include <cstdint>

#include "abi/a11y.h"

namespace snapshot {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

inline constexpr u64 ID_BASE = 0x8000;
inline constexpr u64 NODES_PER_WINDOW = 256;

void set_description(u32 key, const char* text);
const char* description(u32 key); // null when the key has none
u64 role(u64 node);
void copy_text(char* dest, const char* src, u64 src_len, u64 field_size);
// The provider and the action hook (closures unused).
u64 fill(kabi::A11yNode* records, u64 first_free, u64 room, void* closure);
u64 fill_window(kabi::A11yNode* records, u64 room, u64 slot);
void action(u64 id, void* closure);
void perform(u64 id);

} // namespace snapshot
