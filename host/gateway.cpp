/*
 * Routes numbered calls to registered handlers through a table indexed from FIRST_CALL. dispatch()
 * first looks for a matching injected error, then runs the handler, and finally logs the arguments
 * and result if logging is on. Handlers, log and injections are global state with no locking.
 */
#include "host/gateway.h"

#include "abi/calls.h"
#include "abi/errors.h"
#include "host/host.h"

namespace host::gateway {
namespace {

using kabi::FIRST_CALL;
using kabi::LAST_CALL;

Handler g_handlers[LAST_CALL - FIRST_CALL + 1];

LoggedCall g_log[LOG_CAP];
std::size_t g_log_next = 0, g_log_size = 0;
bool g_log_on = false;

struct Injection {
    std::uint64_t number;
    std::int64_t err;
    int arg;
    std::uint64_t value;
    int times;
};
constexpr std::size_t INJ_CAP = 32;
Injection g_inj[INJ_CAP];
std::size_t g_inj_n = 0;

// Takes the first match in the order of inject(). A count of 0 marks a spent entry, which keeps
// its slot; a negative count is not decremented and so never runs out.
bool injected(std::uint64_t number, const std::uint64_t a[CALL_WORDS], std::int64_t* out) {
    for (std::size_t i = 0; i < g_inj_n; ++i) {
        Injection& in = g_inj[i];
        if (in.number != number || in.times == 0) continue;
        // An arg outside 1..CALL_WORDS sets no condition, so the entry matches whatever the
        // arguments are.
        if (in.arg >= 1 && in.arg <= CALL_WORDS && a[in.arg - 1] != in.value) continue;
        if (in.times > 0) --in.times;
        *out = in.err;
        return true;
    }
    return false;
}

} // namespace

bool add(std::uint64_t number, Handler h) {
    if (number < FIRST_CALL || number > LAST_CALL || !h) {
        message("private call %llu refused: %s", static_cast<unsigned long long>(number),
                h ? "outside the call numbers" : "no handler");
        return false;
    }
    if (g_handlers[number - FIRST_CALL]) {
        message("private call %llu registered twice", static_cast<unsigned long long>(number));
        return false;
    }
    g_handlers[number - FIRST_CALL] = h;
    return true;
}

Handler swap(std::uint64_t number, Handler h) {
    if (number < FIRST_CALL || number > LAST_CALL) return nullptr;
    Handler old = g_handlers[number - FIRST_CALL];
    g_handlers[number - FIRST_CALL] = h;
    return old;
}

std::int64_t dispatch(std::uint64_t number, std::uint64_t a1, std::uint64_t a2, std::uint64_t a3,
                      std::uint64_t a4, std::uint64_t a5, std::uint64_t a6) {
    const std::uint64_t a[CALL_WORDS] = {a1, a2, a3, a4, a5, a6};
    std::int64_t r;
    // Injection comes before the range check, so even a number without a handler can be given an
    // answer.
    if (!injected(number, a, &r)) {
        Handler h = (number >= FIRST_CALL && number <= LAST_CALL) ? g_handlers[number - FIRST_CALL] : nullptr;
        r = h ? h(a) : kabi::E_NOSYS;
    }
    if (g_log_on) {
        LoggedCall& c = g_log[g_log_next];
        c.number = number;
        for (int i = 0; i < CALL_WORDS; ++i)
            c.a[i] = a[i];
        c.result = r;
        g_log_next = (g_log_next + 1) % LOG_CAP;
        if (g_log_size < LOG_CAP) ++g_log_size;
    }
    return r;
}

void log_enable(bool on) {
    g_log_on = on;
}

void log_clear() {
    g_log_next = g_log_size = 0;
}

std::size_t log_size() {
    return g_log_size;
}

const LoggedCall* log_at(std::size_t i) {
    if (i >= g_log_size) return nullptr;
    // LOG_CAP is added first so the unsigned subtraction cannot wrap. With 3 calls logged this is
    // 4096 % 4096 = 0; in a full ring it is g_log_next, the slot overwritten next.
    std::size_t first = (g_log_next + LOG_CAP - g_log_size) % LOG_CAP;
    return &g_log[(first + i) % LOG_CAP];
}

std::size_t log_count(std::uint64_t number) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < g_log_size; ++i)
        if (log_at(i)->number == number) ++n;
    return n;
}

void inject(std::uint64_t number, std::int64_t err, int arg, std::uint64_t value, int times) {
    // Spent entries count towards INJ_CAP until clear_injections(); once the table is full, a
    // further call changes nothing.
    if (g_inj_n < INJ_CAP) g_inj[g_inj_n++] = {number, err, arg, value, times};
}

void clear_injections() {
    g_inj_n = 0;
}

} // namespace host::gateway
