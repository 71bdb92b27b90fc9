// The one binding of the host stand-in: on this build the kernel's private
// calls, the clock, the process's identity and the machine's start and
// finish are answered by the stand-in in the same process.
#include "host/clock.h"
#include "host/gateway.h"
#include "host/host.h"
#include "runtime/binding.h"
#include "runtime/kcall.h"

namespace kcall {

std::int64_t call(std::uint64_t number, std::uint64_t a1, std::uint64_t a2, std::uint64_t a3,
                  std::uint64_t a4, std::uint64_t a5, std::uint64_t a6) {
    return host::gateway::dispatch(number, a1, a2, a3, a4, a5, a6);
}

} // namespace kcall

namespace binding {

bool start() {
    return host::install() && host::boot();
}
bool finish() {
    return host::finish();
}

std::int64_t monotonic_ns() {
    return host::clock::monotonic_ns();
}
std::int64_t wall_ms() {
    return host::clock::wall_ms();
}
void sleep_ns(std::int64_t ns) {
    host::clock::sleep_ns(ns);
}
void yield() {
    host::clock::yield();
}

long pid() {
    return host::machine_pid();
}
long uid() {
    return host::machine_uid();
}
long file_owner(long real_uid) {
    return host::machine_file_owner(real_uid);
}
long file_group(long real_gid) {
    return host::machine_file_group(real_gid);
}
void user_checks(bool on) {
    host::machine_user_checks(on);
}
void disk_sync() {
    host::machine_disk_sync();
}

} // namespace binding
