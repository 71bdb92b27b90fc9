#include "host/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/png.h"
#include "host/scenario.h"
#include "host/screen.h"

namespace host {
namespace {

long g_pid = 412;
long g_uid = 1000;
bool g_finished = false;

} // namespace

bool boot() {
    const char* path = std::getenv("TASKBAR_SCENARIO");
    if (!path || !*path) return true;
    std::string err;
    if (!scenario::load_file(path, &err)) {
        message("scenario error: %s", err.c_str());
        return false;
    }
    return true;
}

void finish() {
    if (g_finished) return;
    g_finished = true;
    scenario::run_all();
}

long machine_pid() { return g_pid; }
long machine_uid() { return g_uid; }
void set_machine_pid(std::int64_t pid) { g_pid = long(pid); }
void set_machine_uid(std::int64_t uid) { g_uid = long(uid); }

bool screenshot(const char* path) {
    int w = screen::width(), h = screen::height();
    std::vector<std::uint32_t> px(std::size_t(w) * std::size_t(h));
    screen::compose(px.data(), w, h);
    if (!png::write(path, px.data(), w, h, w)) {
        message("screenshot failed: %s", path);
        return false;
    }
    message("screenshot %s", path);
    return true;
}

void message(const char* fmt, ...) {
    std::fputs("host: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

} // namespace host
