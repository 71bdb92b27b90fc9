// Host stand-in, window server: the scenario's words (windows of other
// programs, tray plugs, test switches, pointer and key input, closing and
// resizing own windows) and the key names of "key".
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "abi/wserver.h"
#include "host/scenario.h"
#include "host/wserver_internal.h"

namespace host::wserver {

using namespace detail;

namespace {

// Screen coordinates are the signed 16-bit halves of a packed position.
constexpr std::int64_t COORD_MIN = -32768, COORD_MAX = 32767;
// "window APP X Y W H": the words before the options and the title.
constexpr std::size_t RECT_WORDS = 6;
// "colour=RRGGBB".
constexpr std::size_t COLOUR_DIGITS = 6;
constexpr int HEX = 16;
constexpr std::int64_t KIND_MAX = 255;
// "window-server attr-fails N": attribute numbers the switch takes.
constexpr std::int64_t ATTR_NUMBER_MAX = 63;
// A click holds its button this long unless hold=MS says otherwise.
constexpr int CLICK_HOLD_MS = 50;
constexpr std::int64_t HOLD_MAX_MS = 60000;
// Upper bound for the sizes of "resize" and the node id of "a11y-action", as a signed 64-bit value
// so that it can be passed to parse_int_in without a mixed-sign comparison.
constexpr std::int64_t HALF_MAX = std::int64_t(kabi::HALF_MASK);
// "window - ...": a window without an app name.
constexpr const char* NO_APP = "-";
// "window-server resize-fails N" and "create-fails N": the N-th call at
// most this far out.
constexpr std::int64_t NTH_CALL_MAX = 1000000;

// The text after `prefix` when s starts with it.
bool after(const std::string& s, std::string_view prefix, std::string* rest) {
    // A string shorter than the prefix compares unequal, so no length check is needed first. *rest
    // is written only on a match and may then be empty, as for "kind=" with nothing behind it.
    if (s.compare(0, prefix.size(), prefix) != 0) return false;
    *rest = s.substr(prefix.size());
    return true;
}

// Reads the number in 64 bits and checks the range before narrowing it, so lo and hi must
// themselves fit an int. On failure *out keeps its old value; parse_switch passes a field of the
// switches directly and relies on that when a branch does not match.
bool parse_int_in(const std::string& s, std::int64_t lo, std::int64_t hi, int* out) {
    std::int64_t v;
    if (!scenario::parse_int(s, &v) || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

// Parses the line shared by "window" and "open-window": app, rectangle, options, then title. For
// example "window term 10 20 300 200 focus My shell" gives app "term" at (10, 20), 300 by 200,
// focus set and the title "My shell". On failure *o may be partly filled and must not be used.
bool parse_other(const scenario::Words& w, Other* o, std::string* err) {
    if (w.size() < RECT_WORDS) {
        *err = "expected: " + w[0] + " APP X Y W H [options] [TITLE...]";
        return false;
    }
    // The dash is stored as an empty app name. newest_other makes the same translation, so
    // "close-window -" finds such a window again.
    o->app = w[1] == NO_APP ? "" : w[1];
    // Positions may be negative, which puts a window partly or wholly off the screen; sizes start
    // at 1, so an empty window is refused.
    if (!parse_int_in(w[2], COORD_MIN, COORD_MAX, &o->x) ||
        !parse_int_in(w[3], COORD_MIN, COORD_MAX, &o->y) || !parse_int_in(w[4], 1, MAX_SIDE, &o->w) ||
        !parse_int_in(w[5], 1, MAX_SIDE, &o->h)) {
        *err = "bad window rectangle";
        return false;
    }
    std::size_t i = RECT_WORDS;
    for (; i < w.size(); ++i) {
        const std::string& s = w[i];
        std::string rest;
        int v;
        if (s == "min") {
            o->minimised = true;
        } else if (s == "focus") {
            o->focus = true;
        } else if (after(s, "colour=", &rest)) {
            char* end = nullptr;
            // The value is taken before the text is checked but used only after it. Six digits
            // keep it within 0xRRGGBB: "colour=ff8000" gives 0xff8000.
            unsigned long c = std::strtoul(rest.c_str(), &end, HEX);
            // Hex digits only: strtoul would also take a sign or blanks.
            if (rest.size() != COLOUR_DIGITS || *end ||
                rest.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                *err = "colour takes six hex digits";
                return false;
            }
            o->colour = std::uint32_t(c);
        } else if (after(s, "mark=", &rest) && parse_int_in(rest, 0, kabi::NET_MARKS, &v)) {
            o->mark = std::uint64_t(v);
        } else if (after(s, "kind=", &rest) && parse_int_in(rest, 0, KIND_MAX, &v)) {
            o->kind = std::uint64_t(v);
        } else if (after(s, "layer=", &rest) &&
                   parse_int_in(rest, kabi::LAYER_LOWEST, kabi::LAYER_HIGHEST, &v)) {
            o->layer = v;
        } else if (s.find('=') != std::string::npos) {
            *err = "bad window option '" + s + "'";
            // A known option with a bad value ends here too: for "kind=256" the prefix matches,
            // the range check fails and the chain runs on to this branch. It follows that the
            // first word of a title cannot contain '=', while later words can.
            return false;
        } else {
            // The first word that is no option starts the title. i stays on it, and from there on
            // even "min" or "focus" is plain title text.
            break;
        }
    }
    for (; i < w.size(); ++i)
        o->title += (o->title.empty() ? "" : " ") + w[i];
    // Without title words the window is called after its app. With "-" and no title both are
    // empty, and the title stays empty.
    if (o->title.empty()) o->title = o->app;
    return true;
}

// The newest live window of another program with that app name ("-": none).
Window* newest_other(const std::string& app) {
    // Looks at the table as it is at the moment of the call, so actions must call this when they
    // run and not when their line is parsed.
    std::string want = app == NO_APP ? "" : app;
    Window* t = table();
    Window* newest = nullptr;
    // The highest gid counts as the newest. live() leaves out only unused and closed entries, so
    // hidden and minimised windows are found as well; the program's own windows are skipped even
    // if their app name matches.
    for (int i = 0; i < MAX_WINDOWS; ++i)
        if (live(t[i]) && !t[i].own && t[i].app == want && (!newest || t[i].gid > newest->gid))
            newest = &t[i];
    return newest;
}

// Opens the window while the setup line is being handled, so a failure to open can still be
// reported as an error of that line. act_open_window has no such chance: its result comes when the
// action runs and is dropped.
bool setup_window(const scenario::Words& w, std::string* err) {
    Other o;
    if (!parse_other(w, &o, err)) return false;
    if (!open_other(o)) {
        *err = "too many windows";
        return false;
    }
    return true;
}

// The line is parsed here, so that a mistake in it is reported before anything runs. The action
// holds its own copy of the parsed window, because this local is gone by the time it is called.
bool act_open_window(const scenario::Words& w, scenario::Action* out, std::string* err) {
    Other o;
    if (!parse_other(w, &o, err)) return false;
    *out = [o] { open_other(o); };
    return true;
}

bool act_close_window(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    // Only the name is kept. The window is looked up when the action runs, so the line may name a
    // window that an earlier action opens; if there is none by then, nothing happens.
    std::string app = w[1];
    *out = [app] {
        if (Window* o = newest_other(app)) close_other(o->gid);
    };
    return true;
}

bool act_retitle(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (w.size() < 3) {
        *err = "expected: retitle APP TITLE...";
        return false;
    }
    // The title is put together once, with one space between words: "retitle term New name" stores
    // "New name". The action then writes it straight into the window's record.
    std::string app = w[1], title;
    for (std::size_t i = 2; i < w.size(); ++i)
        title += (i > 2 ? " " : "") + w[i];
    *out = [app, title] {
        if (Window* o = newest_other(app)) o->title = title;
    };
    return true;
}

// minimise APP, focus APP.
bool act_other_state(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    std::string app = w[1];
    // One handler serves both words, and the choice is captured as a flag because w may no longer
    // exist when the action runs.
    bool focus = w[0] == "focus";
    *out = [app, focus] {
        Window* o = newest_other(app);
        if (!o) return;
        if (focus)
            raise(*o);
        else
            minimise(*o);
    };
    return true;
}

bool setup_tray_plug(const scenario::Words& w, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    add_tray_plug(w[1]);
    return true;
}

bool setup_tray_plug_empty(const scenario::Words& w, std::string* err) {
    if (!scenario::expect_words(w, 2, err)) return false;
    // The plug must have been added by an earlier "tray-plug" line, or this line is refused. In
    // the action form the result is ignored, so an unknown name passes without a message.
    if (!empty_tray_plug(w[1])) {
        *err = "no tray plug '" + w[1] + "'";
        return false;
    }
    return true;
}

// tray-plug NAME, tray-unplug NAME, tray-plug-empty NAME.
bool act_tray_plug(const scenario::Words& w, scenario::Action* out, std::string* err) {
    // The first word picks the action. The last branch needs no test of its own, since
    // install_scenario registers this handler for just three words.
    if (!scenario::expect_words(w, 2, err)) return false;
    std::string name = w[1];
    if (w[0] == "tray-plug")
        *out = [name] { add_tray_plug(name); };
    else if (w[0] == "tray-plug-empty")
        *out = [name] { empty_tray_plug(name); };
    else
        *out = [name] { remove_tray_plug(name); };
    return true;
}

// "window-server SWITCH [N]" into a copy of the switches; `count_from_now`
// is set when a call count starts again (resize-fails N, create-fails N).
bool parse_switch(const scenario::Words& w, Switches* s, bool* resize_from_now, bool* create_from_now,
                  std::string* err) {
    *resize_from_now = *create_from_now = false;
    // Word count and name together choose the form, so a number out of range fails its branch and
    // falls through to the end: "create-fails 0" is reported as an unknown switch. A line changes
    // just the field it names; the rest of *s keeps what the caller put there, which lets several
    // lines add up.
    if (w.size() == 2 && w[1] == "create-fails")
        s->create_fails = true;
    else if (w.size() == 3 && w[1] == "create-fails" &&
             parse_int_in(w[2], 1, NTH_CALL_MAX, &s->create_fails_nth))
        *create_from_now = true; // the N-th window made from now
    else if (w.size() == 2 && w[1] == "create-zero")
        s->create_zero = true;
    else if (w.size() == 2 && w[1] == "surface-refused")
        s->surface_refused = true;
    else if (w.size() == 2 && w[1] == "commit-fails")
        s->commit_fails = true;
    else if (w.size() == 2 && w[1] == "layer2-refused")
        s->layer2_refused = true;
    else if (w.size() == 2 && w[1] == "caret-steady")
        s->caret_steady = true;
    else if (w.size() == 3 && w[1] == "attr-fails" &&
             parse_int_in(w[2], 0, ATTR_NUMBER_MAX, &s->attr_fails)) {
    } else if (w.size() == 2 && w[1] == "resize-fails") {
        // Zero marks the form without a count. The form with a count cannot store it, as its range
        // starts at 1.
        s->resize_fails = 0;
    } else if (w.size() == 3 && w[1] == "resize-fails" &&
               parse_int_in(w[2], 1, NTH_CALL_MAX, &s->resize_fails)) {
        *resize_from_now = true; // the N-th call from now
    } else {
        *err = "unknown window-server switch";
        return false;
    }
    return true;
}

// A call count restarts only when its own N was just given. Another switch thrown in between, say
// "caret-steady", leaves a running count where it is.
void apply_switches(const Switches& s, bool resize_from_now, bool create_from_now) {
    g.switches = s;
    if (resize_from_now) g.resize_calls = 0;
    if (create_from_now) g.create_calls = 0;
}

bool setup_switch(const scenario::Words& w, std::string* err) {
    // Starts from the switches in force, not from defaults, so that a second setup line does not
    // undo the first.
    Switches s = g.switches;
    bool resize_from_now, create_from_now;
    if (!parse_switch(w, &s, &resize_from_now, &create_from_now, err)) return false;
    apply_switches(s, resize_from_now, create_from_now);
    return true;
}

// As an action the switch is thrown at its time, on the switches as they
// are then: "at 2s window-server create-fails 1" refuses the next window.
bool act_switch(const scenario::Words& w, scenario::Action* out, std::string* err) {
    // A trial parse that only checks the line; the resulting switches and flags are thrown away.
    Switches probe;
    bool r, c;
    if (!parse_switch(w, &probe, &r, &c, err)) return false;
    // The words are kept and parsed again when the action runs. Keeping the parsed switches
    // instead would bring back old values and undo switches thrown in the meantime.
    scenario::Words words = w;
    *out = [words] {
        Switches s = g.switches;
        bool resize_from_now, create_from_now;
        std::string ignored;
        if (parse_switch(words, &s, &resize_from_now, &create_from_now, &ignored))
            apply_switches(s, resize_from_now, create_from_now);
    };
    return true;
}

// Checks only that X and Y are there and in range. Further words are allowed, and each caller has
// to check them itself.
bool parse_point(const scenario::Words& w, int* x, int* y, std::string* err) {
    if (w.size() < 3 || !parse_int_in(w[1], COORD_MIN, COORD_MAX, x) ||
        !parse_int_in(w[2], COORD_MIN, COORD_MAX, y)) {
        *err = "expected: " + w[0] + " X Y ...";
        return false;
    }
    return true;
}

bool act_move(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int x, y;
    if (!scenario::expect_words(w, 3, err) || !parse_point(w, &x, &y, err)) return false;
    *out = [x, y] { pointer_move(x, y); };
    return true;
}

// press, release and click: X Y [secondary] [shift] [ctrl] [hold=MS]
bool act_button(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int x, y, hold = CLICK_HOLD_MS;
    if (!parse_point(w, &x, &y, err)) return false;
    // The primary button is the default. "secondary" replaces it while "shift" and "ctrl" add
    // their bits, so the order of the words does not matter.
    std::uint64_t bits = kabi::PTR_PRIMARY;
    std::string mods;
    // Each word once: one named twice is a slip in the scenario, refused as
    // a key's repeated modifier is.
    std::string given = " ";
    for (std::size_t i = 3; i < w.size(); ++i) {
        std::string rest;
        // Each hold=MS is reduced to its prefix, so "hold=10 hold=20" counts as the same word
        // given twice although the texts differ.
        const std::string word = w[i].rfind("hold=", 0) == 0 ? "hold=" : w[i];
        // The blanks around both sides make this a match of whole words: "ift" is not found inside
        // " shift " and goes on to be refused as a bad word.
        if (given.find(" " + word + " ") != std::string::npos) {
            *err = "'" + word + "' given twice";
            return false;
        }
        given += word + " ";
        if (w[i] == "secondary")
            bits = (bits & ~kabi::PTR_PRIMARY) | kabi::PTR_SECONDARY;
        else if (w[i] == "shift")
            bits |= kabi::PTR_SHIFT;
        else if (w[i] == "ctrl")
            bits |= kabi::PTR_CTRL;
        else if (w[0] == "click" && after(w[i], "hold=", &rest) && parse_int_in(rest, 0, HOLD_MAX_MS, &hold))
            continue;
        else {
            *err = "bad word '" + w[i] + "'";
            return false;
        }
        // Collects the words that the release of a click must repeat. hold=MS never gets here
        // because its branch continues the loop; "release" would refuse it.
        mods += " " + w[i];
    }
    if (w[0] == "press") {
        *out = [x, y, bits] { press(x, y, bits); };
    } else if (w[0] == "release") {
        *out = [x, y, bits] { release(x, y, bits); };
    } else {
        // A click is a press now plus a scenario line for its release: "click 10 20 shift hold=80"
        // makes "at 80ms release 10 20 shift". That line comes back through this function as
        // "release", so button and modifiers match those of the press.
        std::string rel = "at " + std::to_string(hold) + "ms release " + std::to_string(x) + " " +
                          std::to_string(y) + mods + "\n";
        *out = [x, y, bits, rel] {
            // The press goes first, so that even with hold=0 the release is loaded only after the
            // button is down.
            press(x, y, bits);
            std::string e;
            scenario::load_text("click", rel, &e); // the release, hold ms later
        };
    }
    return true;
}

bool act_wheel(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int x, y, d;
    if (!parse_point(w, &x, &y, err)) return false;
    bool second = w.size() == 5 && w[4] == "second";
    // Accepts either four words or five with "second" as the last; any other fifth word is
    // refused. The delta may be negative.
    if ((w.size() != 4 && !second) || !parse_int_in(w[3], COORD_MIN, COORD_MAX, &d)) {
        *err = "expected: wheel X Y DELTA [second]";
        return false;
    }
    *out = [x, y, d, second] { wheel(x, y, d, second); };
    return true;
}

bool act_key(const scenario::Words& w, scenario::Action* out, std::string* err) {
    std::string bytes;
    if (w.size() < 2) {
        *err = "expected: key NAME...";
        return false;
    }
    for (std::size_t i = 1; i < w.size(); ++i) {
        // Names are turned into bytes while the line is parsed, so one bad name refuses the whole
        // line and no part of it is sent. "key Down Enter" becomes ESC [ B and a carriage return,
        // passed on in one call.
        std::string why;
        std::string s = key_sequence(w[i], &why);
        // An empty sequence means failure. key_sequence gives a reason just for a repeated
        // modifier; for the rest the general message is made here.
        if (s.empty()) {
            *err = why.empty() ? "unknown key '" + w[i] + "'" : why;
            return false;
        }
        bytes += s;
    }
    *out = [bytes] { key_bytes(bytes); };
    return true;
}

bool act_type(const scenario::Words& w, scenario::Action* out, std::string* err) {
    if (w.size() < 2) {
        *err = "expected: type TEXT...";
        return false;
    }
    // The words are sent as text and not looked up as key names: "type Enter" sends the five
    // letters.
    std::string text;
    for (std::size_t i = 1; i < w.size(); ++i)
        text += (i > 1 ? " " : "") + w[i];
    *out = [text] { key_bytes(text); };
    return true;
}

// An own window named in a scenario line, resolved when the action runs.
bool parse_selector(const std::string& s, int* nth, std::string* err) {
    // The selector becomes one number: 0 for the active window, 1 and up for a place in
    // own_windows(). "own" is thus the same as "own:1", and "own:0" is refused by the range check,
    // so it cannot be mistaken for "active".
    if (s == "own")
        *nth = 1;
    else if (s == "active")
        *nth = 0;
    else if (std::string rest; after(s, "own:", &rest) && parse_int_in(rest, 1, MAX_WINDOWS, nth)) {
    } else {
        *err = "expected own, own:N or active, not '" + s + "'";
        return false;
    }
    return true;
}

// Turns the number from parse_selector into a window id at the time the action runs. Returns 0
// when no window fits; ids are counted from 1, so 0 cannot be mistaken for one.
std::uint64_t resolve_selector(int nth) {
    if (nth == 0) {
        Window* a = active();
        // The active window may belong to another program. Such a window is not handed on, as the
        // selector names own windows only.
        return a && a->own ? a->id : 0;
    }
    auto v = own_windows();
    // nth counts from 1, hence the subtraction; with two own windows "own:3" gives 0.
    return std::size_t(nth) <= v.size() ? v[std::size_t(nth) - 1] : 0;
}

bool act_close(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int nth;
    if (!scenario::expect_words(w, 2, err) || !parse_selector(w[1], &nth, err)) return false;
    *out = [nth] { close(resolve_selector(nth)); };
    return true;
}

bool act_resize(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int nth, nw, nh;
    if (!scenario::expect_words(w, 4, err) || !parse_selector(w[1], &nth, err)) return false;
    // The bound here is HALF_MAX and not the MAX_SIDE that parse_other uses, so the two words do
    // not share a size limit.
    if (!parse_int_in(w[2], 1, HALF_MAX, &nw) || !parse_int_in(w[3], 1, HALF_MAX, &nh)) {
        *err = "bad size";
        return false;
    }
    *out = [nth, nw, nh] { server_resize(resolve_selector(nth), nw, nh); };
    return true;
}

bool act_a11y(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int nth, node;
    if (!scenario::expect_words(w, 3, err) || !parse_selector(w[1], &nth, err)) return false;
    if (!parse_int_in(w[2], 0, HALF_MAX, &node)) {
        *err = "bad node id";
        return false;
    }
    *out = [nth, node] { a11y_action(resolve_selector(nth), std::uint64_t(node)); };
    return true;
}

} // namespace

// For callers that need no reason: failure shows only as an empty string.
std::string key_sequence(const std::string& name) {
    std::string why;
    return key_sequence(name, &why);
}

// Tries plain key names first, then modifiers before a key with a sequence, then Ctrl+letter, then
// a single character. Returns an empty string when nothing fits. *why is written only for a
// modifier given twice, so the caller must pass it in empty to tell the cases apart.
std::string key_sequence(const std::string& name, std::string* why) {
    static const struct {
        const char* name;
        const char* bytes;
    } keys[] = {
        {"Up", "\x1b[A"},      {"Down", "\x1b[B"},    {"Right", "\x1b[C"},   {"Left", "\x1b[D"},
        {"Home", "\x1b[H"},    {"End", "\x1b[F"},     {"PageUp", "\x1b[5~"}, {"PageDown", "\x1b[6~"},
        {"Delete", "\x1b[3~"}, {"BackTab", "\x1b[Z"}, {"Tab", "\t"},         {"Enter", "\r"},
        {"Escape", "\x1b"},    {"Backspace", "\x7f"}, {"Space", " "},        {"F1", "\x1b[11~"},
        {"F2", "\x1b[12~"},    {"F3", "\x1b[13~"},    {"F4", "\x1b[14~"},    {"F5", "\x1b[15~"},
        {"F6", "\x1b[17~"},    {"F7", "\x1b[18~"},    {"F8", "\x1b[19~"},    {"F9", "\x1b[20~"},
        {"F10", "\x1b[21~"},
    };
    // The table is static, so the lambda can use it without a capture and the returned pointer
    // outlives the call. Names must match exactly, case included.
    auto plain_key = [](std::string_view key) -> const char* {
        for (const auto& k : keys)
            if (key == k.name) return k.bytes;
        return nullptr;
    };
    if (const char* bytes = plain_key(name)) return bytes;
    // Shift+ and Ctrl+ (either order, both) before a key of an ESC [
    // sequence: the terminal's modifier value 1 + Shift + 4 Ctrl goes in as
    // ESC [ 1 ; m X or ESC [ n ; m ~ (Shift+Left is ESC [ 1 ; 2 D). The
    // modifiers are taken off in one pass: a word of any length costs one
    // walk, and one named twice is a slip in the scenario, refused.
    constexpr std::string_view SHIFT_PLUS = "Shift+", CTRL_PLUS = "Ctrl+";
    constexpr int MOD_SHIFT = 1, MOD_CTRL = 4;
    std::string_view rest = name;
    bool shift = false, ctrl = false;
    for (;;) {
        // substr stops at the end of a short view, so a remainder shorter than the prefix simply
        // compares unequal.
        const bool is_shift = rest.substr(0, SHIFT_PLUS.size()) == SHIFT_PLUS;
        const bool is_ctrl = !is_shift && rest.substr(0, CTRL_PLUS.size()) == CTRL_PLUS;
        const std::string_view prefix = is_shift ? SHIFT_PLUS : CTRL_PLUS;
        // "Ctrl+a" keeps its prefix: a control byte, not a sequence.
        if ((!is_shift && !is_ctrl) || rest.size() <= prefix.size() + 1) break;
        // Refers to the flag of the modifier just found, so that the check for a repeat and the
        // marking below serve both.
        bool& held = is_shift ? shift : ctrl;
        if (held) {
            *why = "modifier " + std::string(prefix) + " given twice in '" + name.substr(0, KEY_NAME_SHOWN) +
                   (name.size() > KEY_NAME_SHOWN ? "...'" : "'");
            return {};
        }
        held = true;
        rest.remove_prefix(prefix.size());
    }
    // Shift alone gives 2, Ctrl alone 5 and both 6, in whichever order they were written:
    // "Ctrl+Shift+Left" and "Shift+Ctrl+Left" both become ESC [ 1 ; 6 D. A value of 1 means that
    // no modifier was taken off.
    const int m = 1 + (shift ? MOD_SHIFT : 0) + (ctrl ? MOD_CTRL : 0);
    if (m != 1) {
        const char* found = plain_key(rest);
        const std::string plain = found ? found : "";
        // Only keys whose bytes start with ESC [ can carry a modifier; this shuts out Tab, Enter
        // and the lone ESC of Escape. A sequence ending in '~' keeps its number, so "Ctrl+Delete"
        // turns ESC [ 3 ~ into ESC [ 3 ; 5 ~, while "Ctrl+Up" gets a 1 put in and becomes ESC [ 1
        // ; 5 A.
        if (plain.size() >= 3 && plain[0] == '\x1b' && plain[1] == '[') {
            // Built in place: GCC 12 warns falsely on "literal" + string here.
            std::string out = plain.back() == '~' ? plain.substr(0, plain.size() - 1) : std::string("\x1b[1");
            out += ';';
            out += std::to_string(m);
            out += plain.back();
            return out;
        }
        // Ends names such as "Shift+Tab" or "Ctrl+Shift+a", where a modifier was taken off but the
        // remainder has no sequence to put it into.
        return {};
    }
    // Ctrl+letter: the control byte.
    constexpr std::string_view CTRL = "Ctrl+";
    if (name.size() == CTRL.size() + 1 && name.compare(0, CTRL.size(), CTRL) == 0) {
        char c = name[CTRL.size()];
        // Both cases give the same byte: "Ctrl+c" and "Ctrl+C" are 'C' - 'A' + 1 = 3. Anything but
        // a letter, such as "Ctrl+1", is refused.
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return std::string(1, char(c - 'A' + 1));
        return {};
    }
    constexpr char DEL = 0x7f;
    if (name.size() == 1 && name[0] > ' ' && name[0] < DEL) return name; // printable, not blank
    return {};
}

namespace detail {

// The chain stops at the first registration that fails, leaving the later words unregistered, and
// returns false. Some handlers stand under several words and tell them apart by the line's first
// word, so a new word for one of them needs a matching case there.
bool install_scenario() {
    return scenario::add_setup("window", setup_window) && scenario::add_setup("tray-plug", setup_tray_plug) &&
           scenario::add_setup("window-server", setup_switch) &&
           scenario::add_action("window-server", act_switch) &&
           scenario::add_action("open-window", act_open_window) &&
           scenario::add_action("close-window", act_close_window) && scenario::add_action("move", act_move) &&
           scenario::add_action("press", act_button) && scenario::add_action("release", act_button) &&
           scenario::add_action("click", act_button) && scenario::add_action("wheel", act_wheel) &&
           scenario::add_action("key", act_key) && scenario::add_action("type", act_type) &&
           scenario::add_action("close", act_close) && scenario::add_action("resize", act_resize) &&
           scenario::add_action("a11y-action", act_a11y) && scenario::add_action("retitle", act_retitle) &&
           scenario::add_action("minimise", act_other_state) &&
           scenario::add_action("focus", act_other_state) &&
           scenario::add_action("tray-plug", act_tray_plug) &&
           scenario::add_action("tray-unplug", act_tray_plug) &&
           scenario::add_setup("tray-plug-empty", setup_tray_plug_empty) &&
           scenario::add_action("tray-plug-empty", act_tray_plug);
}

} // namespace detail
} // namespace host::wserver
