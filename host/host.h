// Host stand-in: start and end of the simulated machine, its identity, and
// where its files lie.
//
//   if (!host::install() || !host::boot()) return 2;   // the runtime's start
//   ... the program ...
//   host::finish();
#pragma once
#include <cstddef>
#include <cstdint>

namespace host {

// Registers every private-call handler and scenario keyword of the stand-in
// (each module's own install, in one list). Once per process, before the
// first call: a second install, or any call number or keyword taken twice,
// is refused with a message on standard error naming it, and the answer is
// false; the caller must not run then.
bool install();

// Reads TASKBAR_SCENARIO (when set) and sets the machine up. False, with a
// message on standard error, when the scenario cannot be loaded.
bool boot();
// Puts the whole machine back as it booted: every module's state, the call
// log and injected answers, the clock, the screen, the window server, the
// timeline, the process identity (tests: each test starts on a fresh
// machine). The root and the registrations stay.
void reset();
// After the program's main: runs what is left of the timeline (virtual
// time only), so that late screenshots are still taken. Runs once. False
// when a screenshot of the run could not be written.
bool finish();

long machine_pid();
long machine_uid();
// True once the program's main returned (or it exited): the machine only
// plays out what the scenario left for after it.
bool machine_finished();
void set_machine_pid(std::int64_t pid);
void set_machine_uid(std::int64_t uid);
// Who owns a file of the simulated machine, given its real owner and group
// on this one: what the process running the stand-in owns is the
// simulated user's (whose group has the user's own id), so that a test run
// by the machine's administrator still sees an ordinary user's files; any
// other owner stays as it is (a file made another user's stands for one
// the user does not own).
long machine_file_owner(long real_uid);
long machine_file_group(long real_gid);
// While on (calls nest), the kernel judges the process's file work as the
// simulated user's: a process run by the administrator for an ordinary user
// gives up the overrides of ownership and permission meanwhile, so the
// kernel applies the permission bits, the groups the process is in and the
// rules of ownership; otherwise the process's own ids are the user's.
void machine_user_checks(bool on);
// A slow disk: every sync of a file's data waits this long in real time
// first (tests of writers taking turns, or a scenario's disk-sync line for
// a program run whole; 0, the default, waits not at all).
void set_disk_sync_ms(long ms);
// Something else that happens while a sync waits (another program's write
// landing inside a save; null for none): called at every sync, first.
using SyncHook = void (*)(void* ctx);
void set_disk_sync_hook(SyncHook hook, void* ctx);
void machine_disk_sync();
// A test's look at the files as each step the kernel judges as the
// simulated user's begins (a replace's start, its new file's change of
// owner and of ACL; null for none): called first at every
// machine_user_checks(true).
void set_user_checks_hook(SyncHook hook, void* ctx);

// The machine's root, where the stand-in reads the system's files (the
// font service's faces): TASKBAR_ROOT, else the build's default root, as
// the program's own root; set_root overrides both (tests).
const char* root();
void set_root(const char* dir);
// The real path of one of the stand-in's fixed system paths ("/lib/...")
// under the root; false when it does not fit.
bool system_path(const char* path, char* out, std::size_t cap);

// Writes a PNG of the composed screen; false on failure (reported). The
// tour (host/tour.h) keeps it under the label, or the file's name.
bool screenshot(const char* path, const char* label = nullptr);

// The host's own messages: standard error, never standard output.
void message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace host
