// Host stand-in: the live display (host/live.h), on SDL2. Single-threaded:
// the window is served from the program's own thread, while the program
// sleeps (the real clock's sleep hook), right after a commit or blit, and
// from run() once the program's main has returned.
#include "host/live.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

#include "abi/wserver.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/scenario.h"
#include "host/screen.h"
#include "host/services.h"
#include "host/wserver.h"

#ifdef TASKBAR_HAVE_SDL
#include <SDL.h>
#endif
#if defined(TASKBAR_HAVE_SDL) && defined(TASKBAR_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace host::live {
namespace {

constexpr std::int64_t NS_PER_MS = 1000000, NS_PER_S = 1000 * NS_PER_MS;
// The window is refreshed at most once a frame (about 60 a second)...
constexpr std::int64_t FRAME_NS = 16 * NS_PER_MS;
// ...and, when nothing said the screen changed, compared with what it shows
// this often (a window moved or a scenario window opened also change it).
constexpr std::int64_t CHECK_NS = 100 * NS_PER_MS;
// Room left around the first window for the desktop's own frame and panels.
constexpr int DESKTOP_ALLOWANCE = 64;
// Wheel deltas travel as 16-bit signed halves.
constexpr int DELTA_MIN = -32768, DELTA_MAX = 32767;

#ifdef TASKBAR_HAVE_SDL
struct State {
    SDL_Window* window = nullptr;
    bool sdl_up = false;
    int sw = 0, sh = 0;               // the screen size shown
    std::vector<std::uint32_t> shown; // the composed screen last shown (sw x sh)
    std::vector<std::uint32_t> next;  // the screen being composed
    SDL_Surface* picture = nullptr;   // wraps `shown`
    bool look = false;                // compose and compare at the next frame
    bool redraw = false;              // show at the next frame even when unchanged (exposed, resized)
    std::int64_t last_show = 0, last_check = 0;
    std::uint16_t mods = 0;   // SDL's modifier state as of the last key event handled
    bool hotkey_sent = false; // the text of the key just sent as a hot key is not typed
};
State g;
#endif

} // namespace

bool wanted() {
    const char* v = std::getenv("TASKBAR_LIVE");
    return v && *v && std::strcmp(v, "0") != 0;
}

Rect fit(int sw, int sh, int ww, int wh) {
    if (sw < 1 || sh < 1 || ww < 1 || wh < 1) return {0, 0, 0, 0};
    // The side that limits the picture is the one whose window-to-screen
    // ratio is smaller; the other follows the screen's aspect, rounded.
    std::int64_t w, h;
    if (std::int64_t(ww) * sh <= std::int64_t(wh) * sw) {
        w = ww;
        h = (std::int64_t(sh) * ww + sw / 2) / sw;
    } else {
        h = wh;
        w = (std::int64_t(sw) * wh + sh / 2) / sh;
    }
    w = std::clamp<std::int64_t>(w, 1, ww);
    h = std::clamp<std::int64_t>(h, 1, wh);
    return {int((ww - w) / 2), int((wh - h) / 2), int(w), int(h)};
}

void to_screen(const Rect& pic, int sw, int sh, int wx, int wy, int* x, int* y) {
    if (pic.w < 1 || pic.h < 1) {
        *x = *y = 0;
        return;
    }
    std::int64_t dx = std::clamp<std::int64_t>(std::int64_t(wx) - pic.x, 0, pic.w - 1);
    std::int64_t dy = std::clamp<std::int64_t>(std::int64_t(wy) - pic.y, 0, pic.h - 1);
    *x = int(dx * sw / pic.w);
    *y = int(dy * sh / pic.h);
}

void first_size(int sw, int sh, int avail_w, int avail_h, int* w, int* h) {
    // One to one always: where the display lacks room, the screen is made
    // smaller (its shape follows the room), never its pixels.
    *w = std::clamp(avail_w, 1, std::max(sw, 1));
    *h = std::clamp(avail_h, 1, std::max(sh, 1));
}

int hotkey_of(int sym, bool shift) {
    if (sym == ' ') return int(hotkey::START_MENU);
    if (sym >= 'a' && sym <= 'z') return shift ? sym - 'a' + 'A' : sym;
    if (sym >= '0' && sym <= '9') return sym;
    return NO_HOTKEY;
}

#ifdef TASKBAR_HAVE_SDL

namespace {

// Frames and waits go by the real clock even when the machine's is virtual
// (tests); the scenario's actions go by the machine's.
std::int64_t real_ns() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Rect picture_rect() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(g.window, &ww, &wh);
    return fit(g.sw, g.sh, ww, wh);
}

void free_picture() {
    if (g.picture) SDL_FreeSurface(g.picture);
    g.picture = nullptr;
}

// Composes the screen into g.next; true when it differs from what is shown
// (or the screen's size changed).
bool compose_changed() {
    int sw = screen::width(), sh = screen::height();
    std::size_t n = std::size_t(sw) * std::size_t(sh);
    g.next.resize(n);
    screen::compose(g.next.data(), sw, sh);
    if (sw != g.sw || sh != g.sh) {
        free_picture();
        g.sw = sw;
        g.sh = sh;
        g.shown.assign(n, 0);
        return true;
    }
    return g.next != g.shown;
}

// Puts the shown screen into the window, scaled into its picture rectangle
// over black bars.
void show() {
    g.shown.swap(g.next);
    free_picture(); // it wrapped the other buffer
    g.picture = SDL_CreateRGBSurfaceWithFormatFrom(g.shown.data(), g.sw, g.sh, 32,
                                                   g.sw * int(sizeof(std::uint32_t)), SDL_PIXELFORMAT_RGB888);
    SDL_Surface* win = SDL_GetWindowSurface(g.window);
    if (!g.picture || !win) return; // minimised, or out of memory: the next frame tries again
    Rect r = fit(g.sw, g.sh, win->w, win->h);
    SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_FillRect(win, nullptr, SDL_MapRGB(win->format, 0, 0, 0));
    if (r.w == g.sw && r.h == g.sh) {
        SDL_BlitSurface(g.picture, nullptr, win, &dst); // one to one: the exact pixels
    } else if (win->format->format != g.picture->format->format ||
               SDL_SoftStretchLinear(g.picture, nullptr, win, &dst) != 0) {
        SDL_BlitScaled(g.picture, nullptr, win, &dst); // other formats: nearest pixel
    }
    SDL_UpdateWindowSurface(g.window);
}

// One frame: when asked to look, or when CHECK_NS passed since the last
// look, composes the screen and shows it if it changed. At most once a frame.
void frame() {
    std::int64_t now = real_ns();
    if (!g.look && !g.redraw && now - g.last_check < CHECK_NS) return;
    if (now - g.last_show < FRAME_NS) return;
    g.last_check = now;
    if (compose_changed() || g.redraw) {
        show();
        g.last_show = now;
    }
    g.look = g.redraw = false;
}

// When the next frame wants to run.
std::int64_t next_frame() {
    return g.look || g.redraw ? g.last_show + FRAME_NS : g.last_check + CHECK_NS;
}

void window_closed();

std::uint64_t modifier_bits() {
    std::uint64_t bits = 0;
    if (g.mods & KMOD_SHIFT) bits |= kabi::PTR_SHIFT;
    if (g.mods & KMOD_CTRL) bits |= kabi::PTR_CTRL;
    return bits;
}

std::uint64_t button_bit(std::uint8_t button) {
    if (button == SDL_BUTTON_LEFT) return kabi::PTR_PRIMARY;
    if (button == SDL_BUTTON_RIGHT) return kabi::PTR_SECONDARY;
    return 0; // the window server knows two buttons
}

// The terminal bytes of a key that sends no text: ESC [ sequences, with the
// modifier value 1 + Shift + 2 Alt + 4 Ctrl when one is held (ESC [ 1 ; 5 C
// for Ctrl+Right), control bytes for Ctrl+letter. Empty for text keys, which
// arrive as text.
std::string key_bytes(const SDL_Keysym& k) {
    const bool shift = k.mod & KMOD_SHIFT, alt = k.mod & KMOD_ALT, ctrl = k.mod & KMOD_CTRL;
    const int m = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
    const std::string esc = "\x1b[";
    auto letter = [&](char fin) { return m == 1 ? esc + fin : esc + "1;" + std::to_string(m) + fin; };
    auto tilde = [&](int n) {
        std::string s = esc + std::to_string(n);
        if (m != 1) s += ';', s += std::to_string(m);
        return s + '~';
    };
    // F1..F5 are ESC [ 11..15 ~, F6..F10 ESC [ 17..21 ~.
    constexpr int F1_NUMBER = 11, F6_NUMBER = 17;
    switch (k.sym) {
    case SDLK_UP:
        return letter('A');
    case SDLK_DOWN:
        return letter('B');
    case SDLK_RIGHT:
        return letter('C');
    case SDLK_LEFT:
        return letter('D');
    case SDLK_HOME:
        return letter('H');
    case SDLK_END:
        return letter('F');
    case SDLK_PAGEUP:
        return tilde(5);
    case SDLK_PAGEDOWN:
        return tilde(6);
    case SDLK_DELETE:
        return tilde(3);
    case SDLK_TAB:
        return shift ? esc + "Z" : "\t";
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return "\r";
    case SDLK_BACKSPACE:
        return "\x7f";
    case SDLK_ESCAPE:
        return "\x1b";
    default:
        break;
    }
    if (k.sym >= SDLK_F1 && k.sym <= SDLK_F5) return tilde(F1_NUMBER + int(k.sym - SDLK_F1));
    if (k.sym >= SDLK_F6 && k.sym <= SDLK_F10) return tilde(F6_NUMBER + int(k.sym - SDLK_F6));
    if (ctrl && k.sym >= SDLK_a && k.sym <= SDLK_z) return std::string(1, char(k.sym - SDLK_a + 1));
    return {};
}

void pointer_at(int wx, int wy, int* x, int* y) {
    to_screen(picture_rect(), g.sw, g.sh, wx, wy, x, y);
}

void handle(const SDL_Event& e) {
    int x, y;
    switch (e.type) {
    case SDL_QUIT:
        window_closed();
        return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            window_closed();
            return;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) g.mods = std::uint16_t(SDL_GetModState());
        g.redraw = true; // resized, exposed, restored: draw it again
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        g.mods = e.key.keysym.mod;
        if (e.type == SDL_KEYDOWN) {
            g.hotkey_sent = false;
            const SDL_Keysym& k = e.key.keysym;
            const bool held = (k.mod & KMOD_CTRL) && (k.mod & KMOD_ALT);
            const int hk = held ? hotkey_of(int(k.sym), (k.mod & KMOD_SHIFT) != 0) : NO_HOTKEY;
            if (hk != NO_HOTKEY) {
                hotkey::press(hk);
                g.hotkey_sent = true; // where Ctrl+Alt is AltGr the key's text follows: not typed
                return;
            }
            std::string bytes = key_bytes(k);
            if (!bytes.empty()) wserver::key_bytes(bytes);
        }
        return;
    case SDL_TEXTINPUT:
        if (g.hotkey_sent) {
            g.hotkey_sent = false;
            return;
        }
        wserver::key_bytes(std::string(e.text.text, strnlen(e.text.text, sizeof e.text.text)));
        return;
    case SDL_MOUSEMOTION:
        pointer_at(e.motion.x, e.motion.y, &x, &y);
        wserver::pointer_move(x, y);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        std::uint64_t bit = button_bit(e.button.button);
        if (!bit) return;
        pointer_at(e.button.x, e.button.y, &x, &y);
        if (e.type == SDL_MOUSEBUTTONDOWN)
            wserver::press(x, y, bit | modifier_bits());
        else
            wserver::release(x, y, bit);
        return;
    }
    case SDL_MOUSEWHEEL: {
        // Up and right are positive, as the wheel's notches count.
        int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        int dy = std::clamp(e.wheel.y * flip, DELTA_MIN, DELTA_MAX);
        int dx = std::clamp(e.wheel.x * flip, DELTA_MIN, DELTA_MAX);
        if (dy) wserver::wheel(screen::pointer_x(), screen::pointer_y(), dy, false);
        if (dx) wserver::wheel(screen::pointer_x(), screen::pointer_y(), dx, true);
        return;
    }
    default:
        return;
    }
}

// The window's close button: the run ends as the scenario's "quit" ends it.
void window_closed() {
    close();
    scenario::quit();
}

#ifdef TASKBAR_HAVE_X11
// SDL wakes a wait by a client message it sends on a second connection to
// the window the wait was for. Where the wake comes from the window's close
// button, the window is destroyed at once on the first connection, and the
// server may take the destroy first: the message then fails as BadWindow.
// Xlib's default handler ends the process on any error, and SDL hands it
// back before it closes that second connection, so the run would end with
// status 1 after a clean close. A message to a window that is gone is
// dropped; every other error goes on to the handler that was there before.
XErrorHandler g_next_x_error = nullptr;
bool g_x_error_set = false;

int x_error(Display* d, XErrorEvent* e) {
    if (e->request_code == X_SendEvent && e->error_code == BadWindow) return 0;
    return g_next_x_error ? g_next_x_error(d, e) : 0;
}

// Before SDL's first start, so that SDL keeps this handler as the one it
// found and hands it back when it stops.
void set_x_error_handler() {
    if (g_x_error_set) return;
    g_next_x_error = XSetErrorHandler(x_error);
    g_x_error_set = true;
}
#else
void set_x_error_handler() {}
#endif

// Runs the scenario actions that fell due; true when any ran.
bool run_due() {
    bool ran = false;
    std::int64_t due;
    while (g.window && scenario::next_due(&due) && due <= clock::monotonic_ns()) {
        scenario::run_next();
        ran = true;
    }
    return ran;
}

// The program sleeps on the real clock: the window is served meanwhile.
bool sleep_hook(std::int64_t ns) {
    if (!g.window) return false;
    std::int64_t end = real_ns() + std::max<std::int64_t>(ns, 0);
    do
        pump(end - real_ns());
    while (g.window && real_ns() < end);
    return true; // a window closed meanwhile cuts the sleep short: the run ends
}

// A commit or a blit: shown at once unless a frame was shown just now.
void changed() {
    if (!g.window) return;
    g.look = true;
    frame();
}

} // namespace

bool install() {
    clock::set_real_sleep_hook(sleep_hook);
    wserver::set_change_hook(changed);
    return true;
}

bool open() {
    if (g.window) return true;
    // Ctrl+C in the terminal still ends the process; the user's screen saver
    // and compositor are left alone; the window is drawn without OpenGL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!g.sdl_up) {
        // SDL would fall back on a display that shows nothing: name the
        // desktop's own unless the user chose one.
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        if (!chosen || !*chosen) {
            const char* x11 = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            if (x11 && *x11) {
                SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
            } else if (wayland && *wayland) {
                SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
            } else {
                message("--live: no display to show the screen on (DISPLAY and WAYLAND_DISPLAY are unset)");
                return false;
            }
        }
        set_x_error_handler();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            message("--live: no display to show the screen on (%s)", SDL_GetError());
            return false;
        }
        g.sdl_up = true;
    }
    SDL_Rect usable{0, 0, screen::width(), screen::height()};
    SDL_GetDisplayUsableBounds(0, &usable);
    int w, h;
    first_size(screen::width(), screen::height(), usable.w - DESKTOP_ALLOWANCE, usable.h - DESKTOP_ALLOWANCE,
               &w, &h);
    if (w != screen::width() || h != screen::height()) {
        message("--live: the screen is %dx%d to fit the display one to one", w, h);
        screen::set_size(w, h);
    }
    g.window = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!g.window) {
        message("--live: no window on the display (%s)", SDL_GetError());
        return false;
    }
    SDL_StartTextInput();
    g.mods = std::uint16_t(SDL_GetModState());
    g.sw = g.sh = 0; // the first frame sizes everything
    g.last_show = g.last_check = real_ns() - CHECK_NS;
    g.redraw = true;
    frame();
    return true;
}

bool is_open() {
    return g.window != nullptr;
}

void close() {
    if (!g.window) return;
    free_picture();
    SDL_DestroyWindow(g.window);
    g.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g.sdl_up = false;
    g.shown.clear();
    g.next.clear();
}

void pump(std::int64_t wait_ns) {
    std::int64_t end = real_ns() + std::max<std::int64_t>(wait_ns, 0);
    while (g.window) {
        SDL_Event e;
        while (g.window && SDL_PollEvent(&e)) {
            handle(e);
            g.look = true; // input may change what the program shows
        }
        if (run_due()) g.look = true;
        if (!g.window) return;
        frame();
        std::int64_t now = real_ns();
        if (now >= end) return;
        // Sleep until an event comes, the next frame, the next action or the end.
        std::int64_t until = std::min(end, next_frame()), due;
        if (scenario::next_due(&due)) until = std::min(until, now + (due - clock::monotonic_ns()));
        std::int64_t ms = (until - now + NS_PER_MS - 1) / NS_PER_MS;
        SDL_WaitEventTimeout(nullptr, int(std::clamp<std::int64_t>(ms, 1, CHECK_NS / NS_PER_MS)));
    }
}

void run() {
    while (g.window && !scenario::quit_requested())
        pump(FRAME_NS);
}

bool wait_served(std::int64_t ns) {
    if (!g.window) return false;
    const std::int64_t end = real_ns() + std::max<std::int64_t>(ns, 0);
    while (g.window && real_ns() < end)
        pump(end - real_ns());
    const std::int64_t left = end - real_ns();
    if (left > 0) {
        timespec ts{time_t(left / NS_PER_S), long(left % NS_PER_S)};
        while (::nanosleep(&ts, &ts) != 0) {
        }
    }
    return true;
}

#else // built without SDL2: --live says so

bool install() {
    return true;
}
bool open() {
    message("--live: this build has no live display (SDL2 was not found; Debian libsdl2-dev)");
    return false;
}
bool is_open() {
    return false;
}
void close() {}
void pump(std::int64_t) {}
void run() {}
bool wait_served(std::int64_t) {
    return false;
}

#endif

} // namespace host::live
