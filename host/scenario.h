// Host stand-in: scenario files. A scenario sets up the simulated machine
// and holds a timeline of actions at virtual times.
//
//   # a comment; blank lines are skipped
//   screen 1920 1080             set-up lines: one keyword and its words
//   clock 2026-02-28 23:59:30
//   at 500ms screenshot out.png  timeline: "at TIME ACTION WORDS..."
//   at 2s quit                   TIME is N ms, N s or N.N s, at most 1000000000s
//
// Host modules register their own set-up keywords and actions at install
// (host/host.h). An unknown or malformed line stops the load with
// "FILE:LINE: reason". docs/scenario.md describes every keyword; a keyword
// added here is added there.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host::scenario {

using Words = std::vector<std::string>; // words[0] is the keyword
using SetupFn = bool (*)(const Words& w, std::string* err);
using Action = std::function<void()>;
using ActionParser = bool (*)(const Words& w, Action* out, std::string* err);

// Registers the machine core's own keywords (clock, clock-local, uid, pid, disk-sync;
// screenshot, quit, set-clock).
bool install();
// A keyword taken already (or no room left) is refused with a message on
// standard error: false.
bool add_setup(const char* keyword, SetupFn fn);
bool add_action(const char* keyword, ActionParser parse);
// A set-up line that is checked like an action and applied only once the
// whole file loaded, in the order of its lines, before the timeline starts:
// for set-up that leaves traces outside the machine's state (files), so
// that a file refused at a later line changes nothing. It shares the
// set-up keywords' names.
bool add_staged_setup(const char* keyword, ActionParser parse);

// Every registered keyword, set-up and action (a word registered as both
// comes twice).
std::vector<std::string> keywords();

bool load_file(const char* path, std::string* err);
// `name` stands for the file name in messages.
bool load_text(const char* name, const std::string& text, std::string* err);

// Adds an action delay_ns from now on the timeline, after those already
// due then (an action that keeps a stream going schedules its next step).
void schedule_ns(std::int64_t delay_ns, Action act);

// The timeline: the earliest pending action's time in monotonic ns.
bool next_due(std::int64_t* ns);
void run_next();
// Runs every pending action (virtual time moves to each in turn).
void run_all();
std::size_t pending();
// Drops every pending action and the quit request: the timeline of a fresh
// machine (tests).
void clear();

// Helpers for parsers.
bool parse_int(const std::string& s, std::int64_t* out);
bool parse_time_ns(const std::string& s, std::int64_t* out);
bool expect_words(const Words& w, std::size_t n, std::string* err);

// True once a "quit" action ran.
bool quit_requested();
// Does what the "quit" action does, now (the live display's window closed).
void quit();
// Called when "quit" runs (the window server closes the program's windows).
void on_quit(void (*fn)());

} // namespace host::scenario
