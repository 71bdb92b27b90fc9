// The accessibility export.
#include "wlib/a11y.h"

#include <cstring>

#include "runtime/kcall.h"
#include "sys/sys.h"
#include "sys/wm.h"
#include "wlib/kinds.h"
#include "wlib/widget.h"
#include "wlib/window.h"

namespace wlib {
namespace {

// Turns the windows and widgets into one flat array of nodes for a screen reader and carries the
// reader's actions back to them. a11y_publish runs every frame, looks for a reader at intervals
// and calls a11y_send, which rebuilds the array, hashes it and sends it in chunks when the hash
// differs from the last one sent. The array, hash, reader flag and host hooks all sit in g, so
// each build overwrites what a11y_nodes points to. a11y_action takes the opposite way and posts
// the same kind of results that the frame loop reports to its caller.
constexpr u64 FNV_START = 0xcbf29ce484222325ull, FNV_PRIME = 0x100000001b3ull;
// Nodes are hashed as whole 64-bit words, so the node size must stay a multiple of 8; the division
// would leave a remainder out of the hash.
constexpr u64 NODE_WORDS = sizeof(A11yNode) / sizeof(u64);
constexpr u64 FIELD_MASK = 0xFFFF, BYTE_MASK = 0xFF;

struct State {
    A11yNode nodes[A11Y_NODES];
    u64 count;
    bool reader;
    u64 frame, next_check;
    u64 last_hash; // of the last list sent; 0 = send in full
    A11yProvider provider;
    void* provider_closure;
    A11yActionHook action;
    void* action_closure;
};

State g{};

// Each field is masked before it is shifted, so an oversized value loses its high bits instead of
// spilling into its neighbour. Role 3, state 0x03, slot 2 given twice and id 5 pack to
// 0x0005000002020303.
u64 head(u64 role, u64 state, u64 slot, u64 slot_again, u64 id) {
    return (role & BYTE_MASK) | (state & BYTE_MASK) << A11Y_STATE_SHIFT |
           (slot & BYTE_MASK) << A11Y_SLOT_SHIFT | (slot_again & BYTE_MASK) << A11Y_SLOT2_SHIFT |
           (id & FIELD_MASK) << A11Y_ID_SHIFT;
}

// Packs four 16-bit fields, x lowest: x 10, y 20, w 100, h 30 give 0x001E00640014000A.
u64 box(u64 x, u64 y, u64 w, u64 h) {
    return (x & FIELD_MASK) | (y & FIELD_MASK) << A11Y_Y_SHIFT | (w & FIELD_MASK) << A11Y_W_SHIFT |
           (h & FIELD_MASK) << A11Y_H_SHIFT;
}

u64 window_role(u64 type) {
    if (type == WIN_MENU) return A11Y_MENU_WINDOW;
    if (type == WIN_DIALOG) return A11Y_DIALOG;
    return A11Y_WINDOW;
}

void window_node(A11yNode* n, u64 slot) {
    const u64 server = window_server_id(slot);
    const i64 global = wm::query(server, wm::Q_GLOBAL_ID);
    n->head = head(window_role(win_get(slot, W_TYPE)), A11Y_ENABLED, slot, 0, 0);
    n->box = box(0, 0, window_width(slot), window_height(slot));
    // A failed query must not be cast as it is, since a negative error would read as a huge window
    // id; it becomes 0.
    n->value = kcall::is_error(global) ? 0 : u64(global);
    a11y_copy_text(n->name, window_title(slot));
}

u64 widget_state(u64 id, u64 role) {
    const u64 flags = wd_get(id, D_FLAGS);
    u64 s = 0;
    if (!(flags & F_DISABLED)) s |= A11Y_ENABLED;
    if (flags & F_FOCUSABLE) s |= A11Y_FOCUSABLE;
    if (focused_widget() == id) s |= A11Y_FOCUSED;
    if (flags & F_DEAD) s |= A11Y_DEAD;
    // D_VALUE is a selection or position for other roles, so only a check box may read it as a
    // tick.
    if (role == A11Y_CHECKBOX && wd_get(id, D_VALUE) != 0) s |= A11Y_TICKED;
    if (role == A11Y_PASSWORD) s |= A11Y_PROTECTED;
    return s;
}

u64 widget_value(u64 id, u64 role) {
    switch (role) {
    case A11Y_CHECKBOX:
        return wd_get(id, D_VALUE) != 0 ? 1 : 0;
    case A11Y_LIST:
    case A11Y_TABLE:
    case A11Y_TABS:
    case A11Y_MENU_BAR:
    case A11Y_CHOICE:
    case A11Y_SLIDER:
        return wd_get(id, D_VALUE);
    default:
        return 0;
    }
}

void widget_node(A11yNode* n, u64 id, u64 role) {
    const u64 slot = wd_get(id, D_WINDOW);
    n->head = head(role, widget_state(id, role), slot, slot, id);
    n->box = box(wd_get(id, D_X), wd_get(id, D_Y), wd_get(id, D_W), wd_get(id, D_H));
    n->value = widget_value(id, role);
    // A password's text must never leave through the name. The skipped roles keep an empty name
    // only because a11y_build cleared the node beforehand.
    if (role != A11Y_PASSWORD && role != A11Y_LIST && role != A11Y_TABLE)
        a11y_copy_text(n->name, reinterpret_cast<const char*>(wd_get(id, D_DATA)));
}

// The range test comes first so that only slots in the table are looked up. The frame loop sets
// the server id of a closed window to 0, which drops the window and its widgets from the next
// list.
bool live(u64 slot) {
    return slot < window_count() && window_server_id(slot) != 0;
}

} // namespace

void a11y_set_hooks(A11yProvider provider, void* provider_closure, A11yActionHook action,
                    void* action_closure) {
    g.provider = provider;
    g.provider_closure = provider_closure;
    g.action = action;
    g.action_closure = action_closure;
}

// The answer also decides whether a11y_build exports the widget at all. The flags matter only for
// text fields and editors, where either flag is enough to make a password.
u64 a11y_role(u64 kind, u64 flags) {
    switch (kind) {
    case K_LABEL:
        return A11Y_TEXT;
    case K_BUTTON:
    case K_TILE:
        return A11Y_BUTTON;
    case K_CHECK:
        return A11Y_CHECKBOX;
    case K_TEXT_FIELD:
    case K_EDITOR:
        return flags & (F_MASKED | F_SECRET) ? A11Y_PASSWORD : A11Y_TEXT_FIELD;
    case K_LIST:
        return A11Y_LIST;
    case K_TABLE:
        return A11Y_TABLE;
    case K_TABS:
        return A11Y_TABS;
    case K_MENU_BAR:
        return A11Y_MENU_BAR;
    case K_CHOICE:
        return A11Y_CHOICE;
    case K_SEPARATOR:
        return A11Y_SEPARATOR;
    case K_SCROLLBAR:
        return A11Y_SCROLLBAR;
    case K_SLIDER:
        return A11Y_SLIDER;
    default:
        return A11Y_NONE;
    }
}

void a11y_copy_text(char (&name)[A11Y_NAME], const char* text) {
    // The whole field is zeroed, not just terminated, because the hash covers every byte of the
    // node and old text behind the NUL would make equal lists differ.
    std::memset(name, 0, A11Y_NAME);
    for (u64 i = 0; text && i + 1 < A11Y_NAME; ++i) {
        const char c = text[i];
        if (c == '\0' || c == '\t' || c == '\n') break;
        name[i] = c;
    }
}

void a11y_node_clear(A11yNode* node) {
    std::memset(node, 0, sizeof *node);
}

// The order of windows, widgets, then host nodes is also the order of priority: when the table
// fills up, the later groups are cut short.
u64 a11y_build() {
    u64 n = 0;
    for (u64 slot = 0; slot < window_count() && n < A11Y_NODES; ++slot) {
        if (!live(slot)) continue;
        a11y_node_clear(&g.nodes[n]);
        window_node(&g.nodes[n++], slot);
    }
    const u64 widgets = widget_count();
    for (u64 id = 0; id < widgets && n < A11Y_NODES; ++id) {
        const u64 role = a11y_role(wd_get(id, D_KIND), wd_get(id, D_FLAGS));
        if (role == A11Y_NONE || !live(wd_get(id, D_WINDOW))) continue;
        a11y_node_clear(&g.nodes[n]);
        widget_node(&g.nodes[n++], id, role);
    }
    if (g.provider && n < A11Y_NODES) {
        // The host's nodes are not cleared here, so the provider has to fill each one completely
        // or old contents reach the reader and the hash.
        const u64 room = A11Y_NODES - n;
        const u64 added = g.provider(&g.nodes[n], n, room, g.provider_closure);
        // The answer is held to the room given: with room for 60 nodes, an answer of 70 counts as
        // 60, so n stays within the table.
        n += added < room ? added : room;
    }
    g.count = n;
    return n;
}

const A11yNode* a11y_nodes() {
    return g.nodes;
}

u64 a11y_hash(u64 n) {
    if (n > A11Y_NODES) n = A11Y_NODES;
    u64 h = FNV_START;
    for (u64 i = 0; i < n; ++i) {
        u64 words[NODE_WORDS];
        std::memcpy(words, &g.nodes[i], sizeof words);
        // Mixes in a word per step rather than a byte, so the result differs from bytewise FNV-1a
        // over the same memory.
        for (u64 w : words) {
            h ^= w;
            h *= FNV_PRIME;
        }
    }
    return h ^ n;
}

u64 a11y_send() {
    if (!g.reader) return 0;
    const u64 n = a11y_build();
    const u64 h = a11y_hash(n);
    // An unchanged list still answers its node count. An empty list hashes to FNV_START, not 0, so
    // after a reset even that is sent once.
    if (h == g.last_hash) return n;
    // last_hash stays as it was when the server refuses, so the next call tries the same list
    // again.
    if (kcall::is_error(sys::a11y_begin())) return 0;
    for (u64 at = 0; at < n; at += kabi::A11Y_CHUNK) {
        // The last chunk carries the rest: 20 nodes in chunks of 8 would go out as 8, 8 and 4.
        const u64 chunk = n - at < kabi::A11Y_CHUNK ? n - at : kabi::A11Y_CHUNK;
        sys::a11y_send_nodes(&g.nodes[at], chunk);
    }
    sys::a11y_end();
    g.last_hash = h;
    return n;
}

void a11y_publish(bool activity) {
    ++g.frame;
    // next_check starts at 0, so the first frame checks at once; with an interval of 4 the checks
    // fall on frames 1, 5, 9 and so on.
    if (g.frame >= g.next_check) {
        g.next_check = g.frame + A11Y_CHECK_FRAMES;
        const bool reader = sys::a11y_listening();
        if (reader != g.reader) {
            g.reader = reader;
            g.last_hash = 0; // the next list goes out in full
        }
    }
    if (g.reader && (activity || g.frame % A11Y_QUIET_FRAMES == 0)) a11y_send();
}

void a11y_action(u64 slot, u64 id) {
    // Host ids are sorted out first, since they lie outside the widget table; the slot is not
    // passed on to the hook.
    if (id >= A11Y_HOST_FIRST) {
        if (g.action) g.action(id, g.action_closure);
        return;
    }
    // The bound is tested before the widget is read, and an id that now belongs to another window
    // is ignored.
    if (id >= widget_count() || wd_get(id, D_WINDOW) != slot) return;
    if (wd_get(id, D_FLAGS) & (F_DISABLED | F_DEAD)) return;
    switch (wd_get(id, D_KIND)) {
    case K_BUTTON:
        invalidate_widget(id);
        post_result(id, RESULT_CLICKED, 0, slot);
        break;
    case K_TILE:
        invalidate_widget(id);
        post_result(id, RESULT_TILE, 0, slot);
        break;
    case K_CHECK: {
        // Any nonzero value counts as ticked and goes to 0. The new value is stored before the
        // result is posted, so the widget and the result agree.
        const u64 ticked = wd_get(id, D_VALUE) != 0 ? 0 : 1;
        wd_set(id, D_VALUE, ticked);
        invalidate_widget(id);
        post_result(id, RESULT_TOGGLED, ticked, slot);
        break;
    }
    default:
        break;
    }
}

bool a11y_reader_active() {
    return g.reader;
}

void a11y_reset() {
    // The frame counters return to 0 as well, so the next publish looks for a reader at once.
    g = State{};
}

} // namespace wlib
