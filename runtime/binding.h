// What the runtime needs of the machine below it beyond Linux: the clock,
// the process's identity, and the machine's start and finish around the
// program's main. On this build the host stand-in answers, bound in one
// file (runtime/host_binding.cpp) together with the private-call gateway
// (kcall::call); nothing else in the runtime reaches the stand-in.
#pragma once
#include <cstdint>

namespace binding {

// Sets the machine up before the program's main; false, after a message on
// standard error, when it cannot run (the program then exits with 2).
bool start();
// After the program's main or on exit: lets the machine finish. Runs once.
// False when the machine failed at something the run was for (a
// screenshot it could not write): the program then exits non-zero.
bool finish();

std::int64_t monotonic_ns();
std::int64_t wall_ms(); // milliseconds since 1970-01-01 00:00
void sleep_ns(std::int64_t ns);
void yield();

long pid();
long uid();
// The owner and group a file of the machine has for the system, from the
// ones Linux reports for it.
long file_owner(long real_uid);
long file_group(long real_gid);
// While on, the kernel judges the process's file work as it would the
// system's user's (on this build, a stand-in run by the administrator for an
// ordinary user gives up the administrator's overrides meanwhile).
void user_checks(bool on);
// Before a file's data go to the disk: the machine's disk may take its time
// (on this build the stand-in holds the call as long as a test asked).
void disk_sync();

} // namespace binding
