// Host stand-in: the network service (1300, 1301) and the network fallback
// (1310, 1313).
#include <cstdio>

#include "host/gateway.h"
#include "host/scenario.h"
#include "host/services.h"

namespace host::net {
namespace {

using scenario::Action;
using scenario::Words;

State g_state{true, 0xC0A80114u, 0xFFFFFF00u, 0xC0A80101u, 0};

std::int64_t query_1300(const std::uint64_t a[6]) {
    switch (a[0]) {
    case 0: return g_state.link ? 1 : 0;
    case 1: return g_state.address;
    case 2: return g_state.netmask;
    case 3: return g_state.gateway;
    case 8: return connection();
    default: return gateway::E_INVAL;
    }
}

std::int64_t configure_1301(const std::uint64_t a[6]) {
    if (a[0] > 0xFFFFFFFFu || a[1] > 0xFFFFFFFFu || a[2] > 0xFFFFFFFFu) return gateway::E_INVAL;
    // All zero takes the network down.
    g_state.address = std::uint32_t(a[0]);
    g_state.netmask = std::uint32_t(a[1]);
    g_state.gateway = std::uint32_t(a[2]);
    return 0;
}

std::int64_t fallback_1310(const std::uint64_t a[6]) {
    switch (a[1]) {
    case 13: return g_state.fallback;
    case 14: {
        // The fallback answers in place of the network: always, or when
        // offline and the network is not online.
        bool in_use = g_state.fallback == 2 || (g_state.fallback == 1 && connection() != 3);
        return in_use ? 2 : 0;
    }
    default: return gateway::E_INVAL;
    }
}

std::int64_t set_fallback_1313(const std::uint64_t a[6]) {
    if (a[0] > 2) return gateway::E_INVAL;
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

bool act_network(const Words& w, Action* out, std::string* err) {
    State st;
    if (!parse_network(w, &st, err)) return false;
    *out = [st] {
        std::int64_t fb = g_state.fallback;
        g_state = st;
        g_state.fallback = fb;
    };
    return true;
}

bool parse_fallback(const Words& w, std::int64_t* mode, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    if (!scenario::parse_int(w[1], mode) || *mode < 0 || *mode > 2) {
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

[[maybe_unused]] const bool g_reg =
    gateway::add(1300, query_1300) && gateway::add(1301, configure_1301) && gateway::add(1310, fallback_1310) &&
    gateway::add(1313, set_fallback_1313) && scenario::add_setup("network", setup_network) &&
    scenario::add_action("network", act_network) && scenario::add_setup("fallback", setup_fallback) &&
    scenario::add_action("fallback", act_fallback);

} // namespace

State& state() { return g_state; }

std::int64_t connection() {
    if (!g_state.link) return 0;
    if (g_state.address == 0) return 1;
    if (g_state.gateway == 0) return 2;
    return 3;
}

} // namespace host::net
