// libFuzzer target: the window server's records as the server could send
// them. An input is window-list records (128 bytes each, slot by slot; a
// short tail ends the list) and, after fuzzsupport::SECTION, input events
// (16 bytes each). The target answers the list and poll calls with them in
// place of the stand-in's window server and reads them as the product
// does. Readers of these records join here as they come: today the
// window-list wrapper and the event's payload accessors.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "abi/calls.h"
#include "host/gateway.h"
#include "host/host.h"
#include "runtime/kcall.h"
#include "sys/wm.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string_view g_list, g_events;
std::size_t g_next_event;

constexpr std::size_t ENTRY = sizeof(kabi::WindowListEntry), EVENT = sizeof(kabi::InputEvent);
constexpr std::int64_t LIST_EMPTY_SLOT = 0, LIST_HELD_SLOT = 1;

// A slot of all zero bytes is an empty one; past the records the list ends.
std::int64_t answer_list(const std::uint64_t a[host::gateway::CALL_WORDS]) {
    if (a[2] < ENTRY) return kabi::E_INVAL;
    if (a[0] >= g_list.size() / ENTRY) return kabi::E_NOENT;
    const char* rec = g_list.data() + a[0] * ENTRY;
    bool empty = true;
    for (std::size_t i = 0; i < ENTRY; ++i)
        empty = empty && rec[i] == 0;
    if (empty) return LIST_EMPTY_SLOT;
    std::memcpy(reinterpret_cast<void*>(a[1]), rec, ENTRY);
    return LIST_HELD_SLOT;
}

std::int64_t answer_poll(const std::uint64_t a[host::gateway::CALL_WORDS]) {
    if (g_next_event + EVENT > g_events.size()) return 0;
    std::memcpy(reinterpret_cast<void*>(a[1]), g_events.data() + g_next_event, EVENT);
    g_next_event += EVENT;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    host::gateway::swap(kabi::SYS_WINDOW_LIST_ENTRY, answer_list);
    host::gateway::swap(kabi::SYS_WINDOW_POLL_EVENT, answer_poll);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fuzzsupport::sections(data, size, 2);
    g_list = parts[0];
    g_events = parts.size() > 1 ? parts[1] : std::string_view();
    g_next_event = 0;

    // The window list, slot by slot until its end.
    for (std::uint64_t slot = 0; slot < kabi::LIST_SLOTS; ++slot) {
        wm::WindowListEntry e;
        std::memset(&e, 0xA5, sizeof e);
        std::int64_t r = wm::window_entry(slot, &e);
        if (kabi::is_error(r)) break;
        if (r == LIST_HELD_SLOT) FUZZ_CHECK(std::memcmp(&e, g_list.data() + slot * ENTRY, ENTRY) == 0);
    }
    // Input events, drained as a frame loop drains them.
    wm::InputEvent ev;
    while (kcall::call(kabi::SYS_WINDOW_POLL_EVENT, 1, kcall::ptr(&ev)) == 1) {
        FUZZ_CHECK(wm::event_a(ev) <= kabi::HALF_MASK && wm::event_b(ev) <= kabi::HALF_MASK &&
                   wm::event_c(ev) <= kabi::HALF_MASK);
        FUZZ_CHECK(wm::event_payload(wm::event_a(ev), wm::event_b(ev), wm::event_c(ev)) ==
                   (ev.payload & 0xFFFFFFFFFFFFull));
    }
    return 0;
}
