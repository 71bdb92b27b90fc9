// Host stand-in: start and end of the simulated machine, and its identity.
#pragma once
#include <cstdint>

namespace host {

// Reads TASKBAR_SCENARIO (when set) and sets the machine up. False, with a
// message on standard error, when the scenario cannot be loaded.
bool boot();
// After the program's main: runs what is left of the timeline (virtual
// time only), so that late screenshots are still taken. Runs once.
void finish();

long machine_pid();
long machine_uid();
void set_machine_pid(std::int64_t pid);
void set_machine_uid(std::int64_t uid);

// Writes a PNG of the composed screen; false on failure (reported).
bool screenshot(const char* path);

// The host's own messages: standard error, never standard output.
void message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace host
