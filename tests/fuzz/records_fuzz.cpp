// libFuzzer target: the window server's records as the server could send
// them. An input is window-list records (128 bytes each, slot by slot; a
// short tail ends the list) and, after fuzzsupport::SECTION, input events
// (16 bytes each). The target answers the list and poll calls with them in
// place of the stand-in's window server and reads them as the product
// does: the window-list wrapper, the event's payload accessors, and the
// window library's frame loop, whose window of widgets (a button, a check
// box, a text field, a list, a slider and a pixel canvas) takes the events
// as pointer, key, wheel, resize, close and reader events.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "abi/calls.h"
#include "host/gateway.h"
#include "host/host.h"
#include "host/wserver.h"
#include "runtime/kcall.h"
#include "sys/wm.h"
#include "tests/fuzz/fuzz_support.h"
#include "wlib/wlib.h"
#include "zel/text/edit.h"

namespace {

std::string_view g_list, g_events;
std::size_t g_next_event;

constexpr std::size_t ENTRY = sizeof(kabi::WindowListEntry), EVENT = sizeof(kabi::InputEvent);
constexpr std::int64_t LIST_HELD_SLOT = 1;

// A slot of all zero bytes is an empty one; past the records the list ends.
std::int64_t answer_list(const std::uint64_t a[host::gateway::CALL_WORDS]) {
    return fuzzsupport::list_answer(g_list, a);
}

// A window's side as the server gives it: 1..MAX_SIDE pixels.
std::uint64_t server_side(std::uint64_t v) {
    return v % std::uint64_t(host::wserver::MAX_SIDE) + 1;
}

// An input's event, except that a resize carries sizes the server can
// send: the library fills every pixel of a window it is told is bigger.
std::int64_t answer_poll(const std::uint64_t a[host::gateway::CALL_WORDS]) {
    if (g_next_event + EVENT > g_events.size()) return 0;
    kabi::InputEvent ev;
    std::memcpy(&ev, g_events.data() + g_next_event, EVENT);
    if (ev.type == kabi::EV_RESIZED)
        ev.payload = kabi::event_payload(server_side(kabi::event_a(ev)), server_side(kabi::event_b(ev)),
                                         kabi::event_c(ev));
    std::memcpy(reinterpret_cast<void*>(a[1]), &ev, EVENT);
    g_next_event += EVENT;
    return 1;
}

// The form the frame loop's events go to.
constexpr std::uint64_t FORM_W = 320, FORM_H = 240, ROW_H = 28, PAD = 8;
constexpr std::uint64_t FIELD_CAPACITY = 16, SLIDER_MIN = 10, SLIDER_MAX = 90;
// A key steps a slider within 0..KEY_TOP, whatever its own ends.
constexpr std::uint64_t KEY_TOP = 100;
// Each frame reads at most 64 events a window: this many frames drain any input.
constexpr int MAX_FRAMES = 4096 / 16 / 64 + 2;

struct Form {
    char field[FIELD_CAPACITY] = {};
    std::uint32_t pixels[64 * 32] = {};
    std::uint64_t win = wlib::MAXWIN, text = wlib::MAXWD, slider = wlib::MAXWD, list = wlib::MAXWD,
                  canvas = wlib::MAXWD;
};

std::uint64_t add(std::uint64_t kind, const void* data, std::uint64_t row) {
    const std::uint64_t id =
        wlib::widget_create(kind, reinterpret_cast<std::uint64_t>(data), FORM_W - 2 * PAD, ROW_H, true);
    if (id >= wlib::MAXWD) std::abort();
    wlib::wd_set(id, wlib::D_X, PAD);
    wlib::wd_set(id, wlib::D_Y, PAD + row * (ROW_H + PAD / 2));
    return id;
}

void open_form(Form* f) {
    // A window closed by an event is gone for the library but not for the
    // server: start both afresh.
    wlib::reset();
    host::wserver::reset();
    if (!wlib::init(false, false)) std::abort();
    f->win = wlib::window_create(10, 10, FORM_W, FORM_H, "records", wlib::WIN_ORDINARY);
    if (f->win >= wlib::MAXWIN) std::abort();
    wlib::window_set_takes_keys(f->win, true);
    wlib::set_current_window(f->win);
    add(wlib::K_BUTTON, "Press", 0);
    add(wlib::K_CHECK, "Tick", 1);
    f->text = add(wlib::K_TEXT_FIELD, f->field, 2);
    wlib::wd_set(f->text, wlib::D_CAPACITY, FIELD_CAPACITY);
    f->list = add(wlib::K_LIST, "one\ntwo\nthree\nfour\nfive\nsix", 3);
    wlib::wd_set(f->list, wlib::D_H, 2 * ROW_H);
    f->slider = add(wlib::K_SLIDER, "Level", 5);
    wlib::wd_set(f->slider, wlib::D_SLIDER_MIN, SLIDER_MIN);
    wlib::wd_set(f->slider, wlib::D_SLIDER_MAX, SLIDER_MAX);
    wlib::wd_set(f->slider, wlib::D_VALUE, SLIDER_MIN);
    wlib::set_next_widget_size(64, 32);
    f->canvas = wlib::canvas_create(f->pixels, 64, 32);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    fuzzsupport::run_root({"/etc"});
    edit::install_field_editor();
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

    // The same events through the window library's frame loop.
    static Form form;
    form = Form{};
    open_form(&form);
    g_next_event = 0;
    for (int frame = 0; frame < MAX_FRAMES && wlib::windows_alive(); ++frame) {
        const std::uint64_t r = wlib::run_frame();
        FUZZ_CHECK(r == wlib::MAXWD || r < wlib::widget_count());
        wlib::CanvasEvent ce{};
        while (wlib::event_pop(form.canvas, &ce))
            FUZZ_CHECK(ce.type >= wlib::CE_PRESS && ce.type <= wlib::CE_WHEEL2);
    }
    // A text field never holds more than its capacity and ends in its NUL.
    FUZZ_CHECK(std::memchr(form.field, 0, FIELD_CAPACITY) != nullptr);
    FUZZ_CHECK(wlib::wd_get(form.text, wlib::D_CARET) <= std::strlen(form.field));
    const std::uint64_t level = wlib::wd_get(form.slider, wlib::D_VALUE);
    // The pointer keeps it within its own ends, a key within 0..KEY_TOP.
    FUZZ_CHECK((level >= SLIDER_MIN && level <= SLIDER_MAX) || level <= KEY_TOP);
    const std::uint64_t focus = wlib::focused_widget();
    FUZZ_CHECK(focus == wlib::MAXWD || focus < wlib::widget_count());
    return 0;
}
