// Host stand-in: program starts (SYS_SPAWN, SYS_SPAWN_EX). Starts are
// recorded, never executed. TASKBAR_HOST_LOG names a file that gets one
// line per recorded start ("start pid=N path=P arg=A ... flags=0xF", the
// program's texts with control bytes as \xNN); it starts empty each run.
//
// Fake programs: a started program may open a window of another program
// (focused) with its app name, so that what starts it can find it in the
// window list: /bin/launcher opens "launcher"; /apps/NAME.apb/start opens
// NAME when the root holds that start file; the scenario names others.
//   program PATH APP [X Y W H] [TITLE...]   starting PATH opens a window of APP
//   program PATH none                       starting PATH opens nothing
//   spawn-fails [N]                         every start fails (E_IO), or the N-th
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/a11y.h"

namespace host::programs {

// Registers program starts, process names, policy, flags and accessibility
// publishing, with their scenario keywords.
bool install();

struct Start {
    std::uint64_t call; // kabi::SYS_SPAWN or kabi::SYS_SPAWN_EX
    std::string path;
    std::vector<std::string> args;
    std::uint64_t flags; // bits above the count (SYS_SPAWN_EX only)
    long pid;
};

// Empties the start log (at boot), so that it holds this run's starts only.
void start_log();

const std::vector<Start>& starts();
void clear();

inline constexpr std::size_t APP_NAME_MAX = 23; // the window list's app field
// Where a started program's window opens unless the scenario says.
inline constexpr int WINDOW_X = 120, WINDOW_Y = 90, WINDOW_W = 640, WINDOW_H = 480;
struct Program {
    std::string path, app, title;
    int x = WINDOW_X, y = WINDOW_Y, w = WINDOW_W, h = WINDOW_H;
    bool window = true; // false: starts of it open nothing
};
// Replaces the program of the same path, or adds one.
void set_program(const Program& p);
Program default_launcher();
// 1..23 letters, digits, '-', '_' or '.', not starting with '.'.
bool plain_app_name(const std::string& name);
// -1 off, 0 every start fails, N only the N-th from now.
void set_spawn_fails(int nth);
// Starts, names, policy, flags and published trees as at boot (tests).
void reset();
// Makes SYS_SPAWN_EX answer E_NOSYS, as an older kernel without it would.
void set_spawn_ex_missing(bool missing);

// Process names for SYS_PROCESS_INFO (kabi::process::NAME_LOW and NAME_HIGH:
// 8 bytes each, little-endian).
void set_process_name(long pid, const std::string& name);
void clear_processes();

// System policy (SYS_POLICY_QUERY, kabi::policy) and flags (SYS_FLAG_QUERY,
// kabi::flag). Unset keys answer 0.
inline constexpr std::uint64_t KEYS = 64;
void set_policy(std::uint64_t key, std::int64_t value);
void set_flag(std::uint64_t key, std::int64_t value);

// Accessibility trees published with SYS_A11Y_PUBLISH: begin, chunks of at
// most A11Y_CHUNK nodes, end. The last complete tree is kept, up to
// A11Y_MAX_NODES nodes.
inline constexpr std::size_t A11Y_NODE = sizeof(kabi::A11yNode), A11Y_CHUNK = kabi::A11Y_CHUNK;
inline constexpr std::size_t A11Y_MAX_NODES = 4096;
const std::vector<std::uint8_t>& a11y_tree(); // whole nodes, in order
std::size_t a11y_trees();                     // complete trees so far

} // namespace host::programs
