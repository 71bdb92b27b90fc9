// Host stand-in: clipboard (the service multiplexer's small slot and the
// large-slot calls), drag state, notifications and hot keys.
#include "host/services.h"

#include <cstring>
#include <vector>

#include "abi/calls.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "host/clock.h"
#include "host/gateway.h"
#include "host/scenario.h"
#include "host/servicelog.h"

namespace host {
namespace {

using scenario::Action;
using scenario::Words;

// The handlers, the scenario keywords and the accessors below all share this state through sv().
// The member defaults are the boot state, which reset() relies on.
struct Services {
    std::string small, large;
    bool drag = false;
    // Counts only drags ended by DRAG_END while one was active; drag::set_active(false) does not
    // add to it.
    int drag_ends = 0;
    std::vector<notify::Entry> notes; // newest first
    // Goes up on each post and each removal, so a change shows even when the count stays the same,
    // as when a post to a full store pushes out the oldest.
    std::uint64_t serial = 0;
    std::uint64_t presses = 0;
    // 0 until the first press, which is also START_MENU; only the press count tells the two apart.
    std::int64_t last_key = 0;
    std::int64_t last_press_ns = 0;
    bool key_fails = false; // the key query answers E_IO
};

Services& sv() {
    // Made on first use and never deleted, so it can be used during static initialisation and
    // until the process ends.
    static Services* s = new Services();
    return *s;
}

const char* mem(std::uint64_t addr) {
    return reinterpret_cast<const char*>(addr);
}
char* out_mem(std::uint64_t addr) {
    return reinterpret_cast<char*>(addr);
}

// Copies at most cap bytes out; the bytes copied.
std::int64_t copy_out(const std::string& s, std::uint64_t buf, std::uint64_t cap) {
    // The size is compared in 64 bits before narrowing. A 5-byte text with cap 3 copies 3 bytes
    // and answers 3; with cap 0 or an empty text the answer is 0 even for a null buffer.
    std::size_t n = s.size() < cap ? s.size() : std::size_t(cap);
    if (n && !buf) return kabi::E_FAULT;
    if (n) std::memcpy(out_mem(buf), s.data(), n);
    return std::int64_t(n);
}

std::string join(const Words& w, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < w.size(); ++i) {
        if (i > from) s += ' ';
        s += w[i];
    }
    return s;
}

std::int64_t service(const std::uint64_t a[6]) {
    namespace sub = kabi::service;
    Services& s = sv();
    switch (a[0]) {
    case sub::CLIPBOARD_WRITE_SMALL: // selector, data, length
        // Too long a text is refused and the slot keeps its old content, whereas
        // clipboard::set_small() cuts. A length of 0 empties the slot.
        if (a[3] > clipboard::SMALL) return kabi::E_INVAL;
        if (a[3] && !a[2]) return kabi::E_FAULT;
        s.small.assign(mem(a[2]), std::size_t(a[3]));
        return 0;
    case sub::CLIPBOARD_READ_SMALL: // selector, buffer, capacity
        return copy_out(s.small, a[2], a[3]);
    case sub::DRAG_END:
        // Ending when no drag is active still answers 0 but is not counted, so ends() counts drags
        // and not calls.
        if (s.drag) ++s.drag_ends;
        s.drag = false;
        return 0;
    case sub::DRAG_ACTIVE:
        return s.drag ? 1 : 0;
    case sub::NOTIFY_POST: { // level, text, length
        if (a[3] && !a[2]) return kabi::E_FAULT;
        // post() cuts as well; the cut here bounds how much of the caller's memory is read.
        std::size_t n = a[3] > notify::TEXT_CAP ? notify::TEXT_CAP : std::size_t(a[3]);
        notify::post(std::int64_t(a[1]), std::string(mem(a[2]), n));
        return 0;
    }
    case sub::NOTIFY_DISMISS: // index, buffer, 1
        return notify::dismiss(std::size_t(a[1])) ? 0 : kabi::E_INVAL;
    case sub::NOTIFY_QUERY: // op, index
        switch (a[1]) {
        case kabi::notify::Q_COUNT:
        case kabi::notify::Q_STATE: // the store keeps no separate unread count
            return std::int64_t(s.notes.size());
        case kabi::notify::Q_LEVEL:
            // The index is an unsigned word, so a negative one arrives as a huge number and is
            // refused by the same test.
            if (a[2] >= s.notes.size()) return kabi::E_INVAL;
            return s.notes[a[2]].level;
        case kabi::notify::Q_SERIAL:
            return std::int64_t(s.serial);
        default:
            return kabi::E_INVAL;
        }
    case sub::NOTIFY_TEXT: { // index, buffer, capacity
        // Copies what fits, answers the whole text's length: the caller caps.
        if (a[1] >= s.notes.size()) return kabi::E_INVAL;
        // A 20-byte text with capacity 8 copies 8 bytes and answers 20. Capacity 0 copies nothing,
        // needs no buffer and so asks for the length alone.
        std::int64_t n = copy_out(s.notes[a[1]].text, a[2], a[3]);
        return n < 0 ? n : std::int64_t(s.notes[a[1]].text.size());
    }
    default:
        return kabi::E_INVAL;
    }
}

std::int64_t clip_write_large(const std::uint64_t a[6]) {
    if (a[1] > clipboard::LARGE) return kabi::E_INVAL;
    if (a[1] && !a[0]) return kabi::E_FAULT;
    sv().large.assign(mem(a[0]), std::size_t(a[1]));
    // Answers the number of bytes stored, where the small slot's write answers 0.
    return std::int64_t(a[1]);
}

std::int64_t clip_read_large(const std::uint64_t a[6]) {
    return copy_out(sv().large, a[0], a[1]);
}

std::int64_t hotkey_query(const std::uint64_t a[6]) {
    Services& s = sv();
    switch (a[0]) {
    case kabi::hotkey::Q_PRESSES:
        return std::int64_t(s.presses);
    case kabi::hotkey::Q_KEY:
        return s.key_fails ? kabi::E_IO : s.last_key;
    case kabi::hotkey::Q_TIME:
        return s.last_press_ns;
    default:
        return kabi::E_INVAL;
    }
}

// Sets *on only when it returns true. Callers leave their variable uninitialised and must return
// on false before using it.
bool parse_on_off(const std::string& w, bool* on, std::string* err) {
    if (w == "on" || w == "start")
        *on = true;
    else if (w == "off" || w == "end")
        *on = false;
    else {
        *err = "expected on or off, not '" + w + "'";
        return false;
    }
    return true;
}

bool parse_level(const Words& w, std::int64_t* level, std::string* err) {
    // w[0] is the keyword and w[1] the level, so at least one word of text is required.
    if (w.size() < 3) {
        *err = "expected: notify LEVEL TEXT...";
        return false;
    }
    if (!scenario::parse_int(w[1], level) || *level < 0) {
        *err = "bad level '" + w[1] + "'";
        return false;
    }
    return true;
}

bool setup_clipboard(const Words& w, std::string* err) {
    if (w.size() < 2) {
        *err = "expected: clipboard TEXT...";
        return false;
    }
    // As a long copy leaves it: the whole text large, its head small.
    std::string text = join(w, 1);
    clipboard::set_small(text);
    // A text of at most SMALL bytes leaves the large slot empty, clearing what an earlier line put
    // there; one byte more fills both slots.
    clipboard::set_large(text.size() > clipboard::SMALL ? text : std::string());
    return true;
}

bool setup_drag(const Words& w, std::string* err) {
    bool on;
    if (!scenario::expect_words(w, 2, err) || !parse_on_off(w[1], &on, err)) return false;
    drag::set_active(on);
    return true;
}

bool act_drag(const Words& w, Action* out, std::string* err) {
    bool on;
    // The words are checked while the scenario is read, so a mistake is reported then and not at
    // time T. The action captures the parsed value by copy, because this local is gone when it
    // runs.
    if (!scenario::expect_words(w, 2, err) || !parse_on_off(w[1], &on, err)) return false;
    *out = [on] { drag::set_active(on); };
    return true;
}

bool setup_notify(const Words& w, std::string* err) {
    std::int64_t level;
    if (!parse_level(w, &level, err)) return false;
    notify::post(level, join(w, 2));
    return true;
}

bool act_notify(const Words& w, Action* out, std::string* err) {
    std::int64_t level;
    if (!parse_level(w, &level, err)) return false;
    std::string text = join(w, 2);
    *out = [level, text] { notify::post(level, text); };
    return true;
}

// "at T notify-dismiss N": the user dismisses notification N (0 = newest)
// elsewhere, as the store's own viewer would.
bool act_notify_dismiss(const Words& w, Action* out, std::string* err) {
    std::int64_t i;
    if (!scenario::expect_words(w, 2, err)) return false;
    // Only the store's capacity can be checked here, as the number of notifications at time T is
    // not yet known. If there is no such entry by then, dismiss() changes nothing.
    if (!scenario::parse_int(w[1], &i) || i < 0 || std::uint64_t(i) >= notify::CAP) {
        *err = "bad notification index '" + w[1] + "'";
        return false;
    }
    *out = [i] { notify::dismiss(std::size_t(i)); };
    return true;
}

// "start" (the start-menu key), one character by its code, or a number.
bool act_hotkey(const Words& w, Action* out, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    std::int64_t key;
    // The order matters: a single character is taken before a number, so "5" means code 53 and not
    // key 5, while "336" is parsed as a number.
    if (w[1] == "start")
        key = hotkey::START_MENU;
    else if (w[1].size() == 1)
        key = static_cast<unsigned char>(w[1][0]);
    else if (!scenario::parse_int(w[1], &key) || key < 0) {
        *err = "bad hot key '" + w[1] + "'";
        return false;
    }
    *out = [key] { hotkey::press(key); };
    return true;
}

bool act_hotkey_key_fails(const Words& w, Action* out, std::string* err) {
    bool on;
    if (!scenario::expect_words(w, 2, err) || !parse_on_off(w[1], &on, err)) return false;
    *out = [on] { hotkey::set_key_fails(on); };
    return true;
}

} // namespace

namespace services {
void reset() {
    // Assigns into the existing object, so references from sv() stay valid; the serial and the
    // press count return to 0 too.
    sv() = Services{};
}

bool install() {
    // Stops at the first registration that fails and answers false. The handlers that can change
    // state are wrapped in logged(); the large read and the hot key query are added bare and so
    // never reach the log.
    return gateway::add(kabi::SYS_SERVICE, servicelog::logged<service, kabi::SYS_SERVICE>) &&
           gateway::add(kabi::SYS_CLIPBOARD_WRITE_LARGE,
                        servicelog::logged<clip_write_large, kabi::SYS_CLIPBOARD_WRITE_LARGE>) &&
           gateway::add(kabi::SYS_CLIPBOARD_READ_LARGE, clip_read_large) &&
           gateway::add(kabi::SYS_HOTKEY_QUERY, hotkey_query) &&
           scenario::add_setup("clipboard", setup_clipboard) && scenario::add_setup("drag", setup_drag) &&
           scenario::add_action("drag", act_drag) && scenario::add_setup("notify", setup_notify) &&
           scenario::add_action("notify", act_notify) &&
           scenario::add_action("notify-dismiss", act_notify_dismiss) &&
           scenario::add_action("hotkey", act_hotkey) &&
           scenario::add_action("hotkey-key-fails", act_hotkey_key_fails);
}
} // namespace services

namespace clipboard {
void set_small(const std::string& bytes) {
    sv().small = bytes.substr(0, SMALL);
}
void set_large(const std::string& bytes) {
    sv().large = bytes.substr(0, LARGE);
}
const std::string& small() {
    // A reference to the live slot, not a copy: the next write or reset changes what it shows.
    return sv().small;
}
const std::string& large() {
    return sv().large;
}
} // namespace clipboard

namespace drag {
void set_active(bool on) {
    sv().drag = on;
}
bool active() {
    return sv().drag;
}
int ends() {
    return sv().drag_ends;
}
} // namespace drag

namespace notify {
void post(std::int64_t level, const std::string& text) {
    Services& s = sv();
    std::string t = text.substr(0, TEXT_CAP);
    // One NUL at most is stripped, and only after the cut: 512 bytes ending in NUL keep 511, while
    // 513 bytes ending in NUL lose it to the cut and keep 512.
    if (!t.empty() && t.back() == '\0') t.pop_back();
    // Inserting at the front moves each older notification up one index, so an index read before a
    // post names a different entry after it.
    s.notes.insert(s.notes.begin(), Entry{level, t});
    if (s.notes.size() > CAP) s.notes.pop_back(); // the oldest goes
    ++s.serial;
}
bool dismiss(std::size_t i) {
    Services& s = sv();
    // A failed removal returns before the serial changes, so callers watching the serial see no
    // false change.
    if (i >= s.notes.size()) return false;
    s.notes.erase(s.notes.begin() + std::ptrdiff_t(i));
    ++s.serial;
    return true;
}
std::size_t count() {
    return sv().notes.size();
}
const Entry* at(std::size_t i) {
    // The pointer goes into the vector and holds only until the next post, dismissal or reset.
    return i < sv().notes.size() ? &sv().notes[i] : nullptr;
}
std::uint64_t serial() {
    return sv().serial;
}
} // namespace notify

namespace hotkey {
void press(std::int64_t key) {
    Services& s = sv();
    // Pressing the same key twice leaves last_key unchanged, so the count is what shows the second
    // press.
    ++s.presses;
    s.last_key = key;
    s.last_press_ns = clock::monotonic_ns();
}
void set_key_fails(bool on) {
    sv().key_fails = on;
}
std::uint64_t presses() {
    return sv().presses;
}
} // namespace hotkey

} // namespace host
