#include "host/screen.h"

#include <string>

#include "host/scenario.h"

namespace host::screen {
namespace {

int g_w = 1920, g_h = 1080, g_scale = 1;
ComposeHook g_hook = nullptr;

bool setup_screen(const scenario::Words& w, std::string* err) {
    std::int64_t x, y;
    if (!scenario::expect_words(w, 3, err)) return false;
    if (!scenario::parse_int(w[1], &x) || !scenario::parse_int(w[2], &y) || x < 1 || y < 1 || x > 8192 ||
        y > 8192) {
        *err = "screen size must be 1..8192 pixels each way";
        return false;
    }
    set_size(int(x), int(y));
    return true;
}

bool setup_scale(const scenario::Words& w, std::string* err) {
    std::int64_t s;
    if (!scenario::expect_words(w, 2, err)) return false;
    if (!scenario::parse_int(w[1], &s) || s < 1 || s > 4) {
        *err = "scale must be 1 to 4";
        return false;
    }
    set_ui_scale(int(s));
    return true;
}

[[maybe_unused]] const bool g_reg = scenario::add_setup("screen", setup_screen) &&
                                    scenario::add_setup("scale", setup_scale);

} // namespace

int width() { return g_w; }
int height() { return g_h; }
int ui_scale() { return g_scale; }
void set_size(int w, int h) {
    g_w = w;
    g_h = h;
}
void set_ui_scale(int s) { g_scale = s; }

void compose(std::uint32_t* px, int w, int h) {
    for (long i = 0, n = long(w) * h; i < n; ++i) px[i] = DESKTOP;
    if (g_hook) g_hook(px, w, h);
}

void set_compose_hook(ComposeHook fn) { g_hook = fn; }

} // namespace host::screen
