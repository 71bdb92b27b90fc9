// The accessibility export: while a screen reader listens, the library
// publishes a flat list of nodes (abi/a11y.h) for its windows, its widgets
// and the nodes its host (the toolkit's app module) adds for the elements
// of its scenes, and sends the list again only when it changed. A reader's
// action on a node presses a button or tile, toggles a check box, or goes
// to the host for the host's nodes.
//
//     wlib::a11y_set_hooks(snapshot_fill, app, snapshot_action, app);  // once
//     wlib::a11y_publish(had_activity);                                // every frame
//
// The frame loop publishes once per frame and passes accessibility-action
// events to a11y_action. A reader is looked for every A11Y_CHECK_FRAMES
// frames; while one listens, a frame without activity still publishes every
// A11Y_QUIET_FRAMES frames, and a list equal to the last one sent is not
// sent again.
#pragma once
#include <cstdint>

#include "abi/a11y.h"
#include "wlib/lib.h"

namespace wlib {

using kabi::A11yNode;

// The node table: the library's widget limit.
inline constexpr u64 A11Y_NODES = MAXWD;
inline constexpr u64 A11Y_NAME = sizeof(A11yNode::name);
// Host nodes carry ids from here (the toolkit: 0x8000 + window * 256 + element).
inline constexpr u64 A11Y_HOST_FIRST = 0x8000;
inline constexpr u64 A11Y_CHECK_FRAMES = 4, A11Y_QUIET_FRAMES = 16;

enum A11yRole : u64 {
    A11Y_NONE = 0, // not exported
    A11Y_WINDOW = 1,
    A11Y_TEXT = 2,
    A11Y_BUTTON = 3,
    A11Y_CHECKBOX = 4,
    A11Y_TEXT_FIELD = 5,
    A11Y_PASSWORD = 6,
    A11Y_LIST = 7,
    A11Y_TABLE = 8,
    A11Y_TABS = 9,
    A11Y_MENU_BAR = 10,
    A11Y_CHOICE = 11,
    A11Y_SEPARATOR = 12,
    A11Y_SCROLLBAR = 13,
    A11Y_MENU_WINDOW = 14,
    A11Y_DIALOG = 15,
    A11Y_SLIDER = 16
};

enum A11yState : u64 {
    A11Y_ENABLED = 0x01,
    A11Y_FOCUSABLE = 0x02,
    A11Y_FOCUSED = 0x04,
    A11Y_DEAD = 0x10,
    A11Y_TICKED = 0x20,
    A11Y_PROTECTED = 0x40
};

// Where the fields sit in a node's head and box words.
inline constexpr int A11Y_STATE_SHIFT = 8, A11Y_SLOT_SHIFT = 16, A11Y_SLOT2_SHIFT = 24, A11Y_ID_SHIFT = 48;
inline constexpr int A11Y_Y_SHIFT = 16, A11Y_W_SHIFT = 32, A11Y_H_SHIFT = 48;

// The host's hooks: the provider writes at most room nodes from first (the
// node at index index of the list) and answers how many; the action hook
// carries out a reader's action on a host node. Each gets its closure last.
using A11yProvider = u64 (*)(A11yNode* first, u64 index, u64 room, void* closure);
using A11yActionHook = void (*)(u64 id, void* closure);
void a11y_set_hooks(A11yProvider provider, void* provider_closure, A11yActionHook action,
                    void* action_closure);

// Builds the list: a node per live window, a node per exported widget of a
// live window, then the host's nodes; the number of nodes.
u64 a11y_build();
// The list as last built.
const A11yNode* a11y_nodes();
// FNV-1a 64 over the first n nodes' words, then XOR n.
u64 a11y_hash(u64 n);
// Builds and sends the list while a reader listens, unless it equals the
// last one sent: the number of nodes, 0 when no reader listens or the
// server refused to begin.
u64 a11y_send();
// Once per frame; activity: the frame read events or painted pixels.
void a11y_publish(bool activity);
// A reader's action on node id of a window.
void a11y_action(u64 slot, u64 id);
// Whether a reader listened at the last check.
bool a11y_reader_active();

// The role of a widget kind, A11Y_NONE when it is not exported; a text field
// or editor showing masked or secret text is a password field.
u64 a11y_role(u64 kind, u64 flags);
// Copies text up to its first NUL, tab or newline, at most A11Y_NAME - 1
// bytes, into a zero-filled name; a null text gives the empty name.
void a11y_copy_text(char (&name)[A11Y_NAME], const char* text);
void a11y_node_clear(A11yNode* node);

// Forgets the hooks, the reader and the last list sent (reset()).
void a11y_reset();

} // namespace wlib
