// Input bindings: handlers attached to scene nodes by their user key, with
// events that travel the node tree in three phases: capturing from the
// root down to the target's parent, at the target (capture listeners
// first), and bubbling back up to the root. A handler answers flags that
// stop the travel after its node or at once, or cancel the default action.
//
//     bindings::BindingTable table{};
//     bindings::add(&table, key, bindings::kind_bit(bindings::KIND_POINTER), 0, on_click, env);
//     bindings::BindingEvent ev;
//     bindings::event_init(&ev, bindings::KIND_POINTER);
//     ev.target = node;
//     if (bindings::dispatch(&table, &scene, &ev)) { /* the default action runs */ }
//
// The scene runner consults a table, when one is attached, before its
// node-event hook.
#pragma once
#include <cstdint>

namespace scene {
struct Scene;
}

namespace bindings {

inline constexpr std::uint64_t MAX_BINDINGS = 64;
// Nodes of one event's path; a deeper target's path is cut at its top.
inline constexpr std::uint64_t MAX_PATH = 32;
// Pointer events from the scene runner.
inline constexpr std::uint32_t KIND_POINTER = 14;

enum Phase : std::uint32_t { phase_idle = 0, phase_capturing = 1, phase_target = 2, phase_bubbling = 3 };
enum Stop : std::uint32_t { travel_on = 0, stop_after_node = 1, stop_now = 2 };

// Handler answers.
namespace flag {
inline constexpr std::uint32_t stop = 0x1;     // after this node
inline constexpr std::uint32_t stop_now = 0x2; // no further binding, not even on this node
inline constexpr std::uint32_t prevent = 0x4;  // cancel the default action
} // namespace flag

struct BindingEvent {
    std::uint32_t kind;
    std::uint32_t phase; // Phase
    std::uint64_t target, current;
    std::uint32_t button;
    std::uint32_t state; // 1 press; 2 and 3 copied from the runner's phase
    std::uint32_t clicks;
    double x, y;
    double dx, dy, extra_x, extra_y; // further event data for handlers
    std::uint32_t code;
    double scale;
    std::uint64_t word1, word2, time; // time: the runner's time stamp
    std::uint32_t stop;               // Stop
    std::uint32_t prevented;
    std::uint32_t pointer_phase;
    std::uint32_t modifiers;
};

using Handler = std::uint32_t (*)(std::uint64_t env, BindingEvent* event);

struct InputBinding {
    std::int32_t key;     // 0 never matches
    std::uint32_t kinds;  // bit n = kind n
    std::int32_t capture; // 1: capturing phase and first at the target; 0: at the target and bubbling
    Handler handler;
    std::uint64_t env;
};

struct BindingTable {
    InputBinding entries[MAX_BINDINGS];
    std::uint64_t count;
    std::uint64_t cut_paths; // paths cut at MAX_PATH nodes
};

BindingEvent* event_init(BindingEvent* ev, std::uint32_t kind);
inline std::uint32_t kind_bit(std::uint32_t kind) {
    return std::uint32_t(1) << (kind % 32);
}
// Appends a binding; false when the table is full. A null handler takes
// default_handler.
bool add(BindingTable* t, std::int32_t key, std::uint32_t kinds, std::int32_t capture, Handler handler,
         std::uint64_t env);
// True when no handler prevented the default.
bool dispatch(BindingTable* t, const scene::Scene* s, BindingEvent* ev);
// Runs the node's bindings of one listener type (capture 1 or 0).
void dispatch_at(BindingTable* t, const scene::Scene* s, BindingEvent* ev, std::uint64_t node,
                 std::uint32_t phase, std::int32_t capture);
// A pointer event of the runner's node-event phase, dispatched at node.
bool pointer_event(BindingTable* t, const scene::Scene* s, std::uint64_t node, std::uint32_t phase,
                   std::uint32_t modifiers, std::uint64_t time, double x, double y);
std::uint32_t default_handler(std::uint64_t env, BindingEvent* event);

} // namespace bindings
