// Host stand-in: churn, a seeded stream of random scenario lines for long
// runs of the machine (the soak). From its time, for SPAN, churn makes one
// line every 1 to 2 * MEAN milliseconds (default 2000) and hands it to the
// scenario's own parser as if written at that moment: input anywhere on the
// screen, keys and hot keys, windows of other programs opening, retitled,
// minimised, focused and closing, notifications, battery, charger, network,
// sound, a second monitor, tray plugs, the theme's mode, and rewrites of
// /etc/taskbar.conf and /etc/tray.items, broken ones among them. The same
// seed makes the same lines on every machine.
//
//   at 0ms churn 42 3600s          an hour of churn from seed 42
//   at 0ms churn 7 86400s 500      a day, a line every 0.5 to 1 s
//
// Only one churn runs at a time: a second one replaces the first's stream.
#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace host::churn {

// Registers the "churn" action.
bool install();

inline constexpr std::int64_t MEAN_MS_DEFAULT = 2000;
// Windows of other programs the churn keeps open at most.
inline constexpr int WINDOWS_MAX = 14;

// Lines made so far, and how many of them the parser refused (each one is
// reported on standard error: a refused line is the churn's own fault).
std::uint64_t lines();
std::uint64_t refused();
// The files the churn wrote or deleted (paths under the root).
const std::set<std::string>& touched();
// The last line made (for a report when something goes wrong).
const std::string& last_line();

// Stops the stream and forgets the counts (tests).
void reset();

} // namespace host::churn
