// Host stand-in: the private-call gateway of the simulated kernel.
// Every private call (kabi::FIRST_CALL..kabi::LAST_CALL) arrives here and is
// routed by number to a handler that a host module registered at install
// (host/host.h); an unknown number answers kabi::E_NOSYS.
#pragma once
#include <cstddef>
#include <cstdint>

namespace host::gateway {

inline constexpr int CALL_WORDS = 6;
using Handler = std::int64_t (*)(const std::uint64_t a[CALL_WORDS]);

// Registers the handler of a call number. A number outside the range or
// taken already is refused with a message on standard error: false.
bool add(std::uint64_t number, Handler h);
// Puts h in place of the registered handler and answers that one (null:
// none), so that a fuzz target can answer a call with records of its own
// and put the stand-in's handler back.
Handler swap(std::uint64_t number, Handler h);
std::int64_t dispatch(std::uint64_t number, std::uint64_t a1, std::uint64_t a2, std::uint64_t a3,
                      std::uint64_t a4, std::uint64_t a5, std::uint64_t a6);

// The call log (off until enabled; keeps the newest LOG_CAP calls).
struct LoggedCall {
    std::uint64_t number;
    std::uint64_t a[CALL_WORDS];
    std::int64_t result;
};
inline constexpr std::size_t LOG_CAP = 4096;
void log_enable(bool on);
void log_clear();
std::size_t log_size();
const LoggedCall* log_at(std::size_t i); // 0 = oldest kept
std::size_t log_count(std::uint64_t number);

// Error injection: call `number` answers `err` instead of running, only
// when argument `arg` (1..CALL_WORDS; 0 = any) equals `value`, for the
// next `times` matching calls (-1 = until cleared).
void inject(std::uint64_t number, std::int64_t err, int arg = 0, std::uint64_t value = 0, int times = -1);
void clear_injections();

} // namespace host::gateway
