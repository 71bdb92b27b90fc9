// Host stand-in: the network service and the network fallback.
#include <cstdio>

#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "host/gateway.h"
#include "host/scenario.h"
#include "host/servicelog.h"
#include "host/services.h"

namespace host::net {
namespace {

using scenario::Action;
using scenario::Words;

namespace key = kabi::net;

// At boot the machine is online as 192.168.1.20/24 behind 192.168.1.1.
constexpr std::uint32_t BOOT_ADDRESS = 0xC0A80114u, BOOT_NETMASK = 0xFFFFFF00u, BOOT_GATEWAY = 0xC0A80101u;
// Arguments arrive as 64-bit words, so net_configure() compares against this before it narrows
// them; otherwise 0x100000001 would be stored as address 1.
constexpr std::uint64_t IPV4_MAX = 0xFFFFFFFFu;

// The start value of g_state and what reset() copies back. The fallback is off here, so queries
// about it report it as not in use until a call or a scenario line changes the mode.
constexpr State BOOT_STATE{true, BOOT_ADDRESS, BOOT_NETMASK, BOOT_GATEWAY, key::FALLBACK_OFF};
State g_state = BOOT_STATE;

// The stored fields are returned as they are, but the connection is worked out afresh on each
// query, so it cannot disagree with the link, address and gateway it rests on.
std::int64_t net_query(const std::uint64_t a[6]) {
    switch (a[0]) {
    case key::Q_LINK:
        return g_state.link ? 1 : 0;
    case key::Q_ADDRESS:
        return g_state.address;
    case key::Q_NETMASK:
        return g_state.netmask;
    case key::Q_GATEWAY:
        return g_state.gateway;
    case key::Q_CONNECTION:
        return connection();
    default:
        return kabi::E_INVAL;
    }
}

// All three values are checked before the first is stored, so a refused call changes nothing. The
// link and the fallback mode are left alone: with the link up, an address of 0 makes connection()
// answer NO_ADDRESS.
std::int64_t net_configure(const std::uint64_t a[6]) {
    if (a[0] > IPV4_MAX || a[1] > IPV4_MAX || a[2] > IPV4_MAX) return kabi::E_INVAL;
    // All zero takes the network down.
    g_state.address = std::uint32_t(a[0]);
    g_state.netmask = std::uint32_t(a[1]);
    g_state.gateway = std::uint32_t(a[2]);
    return 0;
}

// The selector is the second argument here, not the first as in net_query(); a[0] is not looked
// at.
std::int64_t fallback_query(const std::uint64_t a[6]) {
    switch (a[1]) {
    case key::FALLBACK_MODE:
        return g_state.fallback;
    case key::FALLBACK_IN_USE: {
        // The fallback answers in place of the network: always, or when
        // offline and the network is not online.
        bool in_use = g_state.fallback == key::FALLBACK_ALWAYS ||
                      (g_state.fallback == key::FALLBACK_WHEN_OFFLINE && connection() != key::ONLINE);
        return in_use ? key::FALLBACK_ACTIVE : 0;
    }
    default:
        return kabi::E_INVAL;
    }
}

std::int64_t set_fallback(const std::uint64_t a[6]) {
    // One unsigned comparison bounds both ends: a negative mode arrives as a huge number and is
    // refused too.
    if (a[0] > std::uint64_t(key::FALLBACK_ALWAYS)) return kabi::E_INVAL;
    g_state.fallback = std::int64_t(a[0]);
    return 0;
}

bool parse_ip(const std::string& s, std::uint32_t* out) {
    unsigned b[4];
    char tail;
    if (std::sscanf(s.c_str(), "%u.%u.%u.%u%c", &b[0], &b[1], &b[2], &b[3], &tail) != 4) return false;
    for (unsigned v : b)
        if (v > 255) return false;
    *out = b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
    return true;
}

// network up [ADDR MASK GW] | network down | network noaddr
bool parse_network(const Words& w, State* st, std::string* err) {
    *st = g_state;
    // *st starts as a copy of the current state, so "down" changes the link alone and keeps the
    // addresses, and a plain "up" afterwards in the set-up brings the same ones back.
    if (w.size() == 2 && w[1] == "down") {
        st->link = false;
        return true;
    }
    if (w.size() == 2 && w[1] == "noaddr") {
        st->link = true;
        st->address = st->netmask = st->gateway = 0;
        return true;
    }
    if (w.size() == 2 && w[1] == "up") {
        st->link = true;
        return true;
    }
    // A bad address can leave *st partly overwritten. That does no harm because both callers drop
    // their copy when this returns false.
    if (w.size() == 5 && w[1] == "up" && parse_ip(w[2], &st->address) && parse_ip(w[3], &st->netmask) &&
        parse_ip(w[4], &st->gateway)) {
        st->link = true;
        return true;
    }
    *err = "expected: network up [ADDR MASK GATEWAY] | down | noaddr";
    return false;
}

bool setup_network(const Words& w, std::string* err) {
    State st;
    if (!parse_network(w, &st, err)) return false;
    g_state = st;
    return true;
}

// The line is parsed when the scenario is read, so a mistake is reported then, and the finished
// state is applied when the action runs.
bool act_network(const Words& w, Action* out, std::string* err) {
    State st;
    if (!parse_network(w, &st, err)) return false;
    *out = [st] {
        // st carries the fallback mode of parse time. The mode in force when the action runs is
        // kept instead, so a network action does not undo a fallback change made in between.
        std::int64_t fb = g_state.fallback;
        g_state = st;
        g_state.fallback = fb;
    };
    return true;
}

bool parse_fallback(const Words& w, std::int64_t* mode, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    if (!scenario::parse_int(w[1], mode) || *mode < key::FALLBACK_OFF || *mode > key::FALLBACK_ALWAYS) {
        *err = "fallback mode is 0, 1 or 2";
        return false;
    }
    return true;
}

bool setup_fallback(const Words& w, std::string* err) {
    std::int64_t m;
    if (!parse_fallback(w, &m, err)) return false;
    g_state.fallback = m;
    return true;
}

bool act_fallback(const Words& w, Action* out, std::string* err) {
    std::int64_t m;
    if (!parse_fallback(w, &m, err)) return false;
    *out = [m] { g_state.fallback = m; };
    return true;
}

} // namespace

bool install() {
    return gateway::add(kabi::SYS_NET_QUERY, net_query) &&
           gateway::add(kabi::SYS_NET_CONFIGURE,
                        servicelog::logged<net_configure, kabi::SYS_NET_CONFIGURE>) &&
           gateway::add(kabi::SYS_NET_FALLBACK_QUERY, fallback_query) &&
           gateway::add(kabi::SYS_NET_SET_FALLBACK,
                        servicelog::logged<set_fallback, kabi::SYS_NET_SET_FALLBACK>) &&
           scenario::add_setup("network", setup_network) && scenario::add_action("network", act_network) &&
           scenario::add_setup("fallback", setup_fallback) && scenario::add_action("fallback", act_fallback);
}

State& state() {
    return g_state;
}
void reset() {
    g_state = BOOT_STATE;
}

// The checks go from the lowest layer up and the first thing lacking decides the answer: with the
// link down the result is NO_CARRIER even if address and gateway are 0 as well. The netmask plays
// no part.
std::int64_t connection() {
    if (!g_state.link) return key::NO_CARRIER;
    if (g_state.address == 0) return key::NO_ADDRESS;
    if (g_state.gateway == 0) return key::NO_ROUTE;
    return key::ONLINE;
}

} // namespace host::net
