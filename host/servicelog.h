// Host stand-in: the service log. TASKBAR_SERVICE_LOG names a file that
// gets one decoded line per system call that changes the machine, for
// end-to-end golden files beside the window server's request log
// (TASKBAR_REQUEST_LOG):
//
//   <ms> <what> <arguments> = <result>
//
//   120 notify-post level=1 text="Battery low" = 0
//   130 notify-dismiss index=0 = 0
//   140 volume value=40 = 0             mute value=1, mic-mute value=1
//   150 brightness level=120 = 0
//   160 profile value=2 = 0
//   170 tile-toggle = 0
//   180 net-configure address=10.0.0.5 netmask=255.255.255.0 gateway=10.0.0.1 = 0
//   190 fallback mode=1 = 0
//   200 clipboard-write slot=small bytes=12 = 0
//   210 drag-end = 0
//   220 start path="/apps/editor.apb/start" arg="x" flags=0x0 = 1234
//
// <ms> is the virtual monotonic time in milliseconds. Texts are quoted with
// control bytes, quotes, backslashes and bytes from 0x7f up as \xNN, so no
// text can forge a line. What the clipboard is given is never written, only
// its length. Calls that only ask are left out; a refused change is logged
// with its error. The file starts empty at boot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/gateway.h"

namespace host::servicelog {

// Opens TASKBAR_SERVICE_LOG afresh (at boot); nothing when it is unset.
void start();
// Writes to path from now on instead; null or "" stops the log (tests).
void set_path(const char* path);

// One line "<ms> <text> = <result>", when the log is open.
void line(const std::string& text, std::int64_t result);
// The decoded line of a call just answered; nothing for calls that change
// nothing.
void record(std::uint64_t number, const std::uint64_t a[gateway::CALL_WORDS], std::int64_t result);

// A call's handler as registered: answers, then records.
template <gateway::Handler F, std::uint64_t N>
std::int64_t logged(const std::uint64_t a[gateway::CALL_WORDS]) {
    const std::int64_t r = F(a);
    record(N, a, r);
    return r;
}

// n bytes of outside text in quotes, escaped as above (null: "").
std::string quoted(const char* p, std::size_t n);
// printf into a string, cut at 511 bytes (the logs' numbers and names).
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));

} // namespace host::servicelog
