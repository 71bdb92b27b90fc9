#include "host/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "host/churn.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/fontsvc.h"
#include "host/gateway.h"
#include "host/live.h"
#include "host/png.h"
#include "host/programs.h"
#include "host/scenario.h"
#include "host/screen.h"
#include "host/servicelog.h"
#include "host/services.h"
#include "host/tour.h"
#include "host/wserver.h"

#ifndef TASKBAR_DEFAULT_ROOT
#define TASKBAR_DEFAULT_ROOT "sysroot"
#endif

namespace host {
namespace {

// The program's process and user id on the simulated machine, unless the
// scenario says otherwise ("pid N", "uid N").
constexpr long DEFAULT_PID = 412, DEFAULT_UID = 1000;
constexpr std::size_t ROOT_CAP = 4096;
// The exit status of a live run that has no display to show on.
constexpr int EXIT_NO_DISPLAY = 1;

struct State {
    long pid = DEFAULT_PID;
    long uid = DEFAULT_UID;
    bool finished = false;
    bool screenshot_failed = false; // the run then ends with a failure
    char root[ROOT_CAP] = {};
    bool root_set = false;
    int user_checks = 0;                                        // depth of machine_user_checks(true)
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {}; // those given up meanwhile
    bool caps_dropped = false;
    long disk_sync_ms = 0; // a slow disk's wait before each sync
    SyncHook sync_hook = nullptr;
    void* sync_ctx = nullptr;
    SyncHook checks_hook = nullptr;
    void* checks_ctx = nullptr;
    std::vector<std::uint32_t> shot; // a screenshot's pixels, kept for the next
};
State g;

} // namespace

bool install() {
    // The machine core's keywords first, then every service module.
    return scenario::install() && clock::install() && files::install() && programs::install() &&
           services::install() && power::install() && net::install() && screen::install() &&
           fontsvc::install() && wserver::install() && live::install() && churn::install();
}

bool boot() {
    // A live run goes by the real clock, and so do its scenario's times.
    const bool live_run = live::wanted();
    if (live_run) clock::set_real(true);
    programs::start_log();
    servicelog::start();
    tour::start();
    const char* path = std::getenv("TASKBAR_SCENARIO");
    std::string err;
    if (path && *path && !scenario::load_file(path, &err)) {
        message("scenario error: %s", err.c_str());
        return false;
    }
    // Without a display a live run ends here, as a refused option would
    // (live::open said why in one line).
    if (live_run && !live::open()) std::exit(EXIT_NO_DISPLAY);
    return true;
}

void reset() {
    g.pid = DEFAULT_PID;
    g.uid = DEFAULT_UID;
    g.finished = false;
    g.screenshot_failed = false;
    g.disk_sync_ms = 0;
    g.sync_hook = nullptr;
    g.checks_hook = nullptr;
    std::vector<std::uint32_t>().swap(g.shot);
    gateway::log_enable(false);
    gateway::log_clear();
    gateway::clear_injections();
    scenario::clear();
    churn::reset();
    files::reset();
    clock::reset();
    screen::reset();
    wserver::reset();
    programs::reset();
    services::reset();
    power::reset();
    net::reset();
    tour::reset();
}

bool finish() {
    if (!g.finished) {
        g.finished = true;
        if (live::is_open()) { // the live run lasts until quit or its window closes
            live::run();
            live::close();
        } else {
            scenario::run_all();
        }
        if (!tour::write()) g.screenshot_failed = true;
    }
    return !g.screenshot_failed;
}

long machine_pid() {
    return g.pid;
}
bool machine_finished() {
    return g.finished;
}

long machine_uid() {
    return g.uid;
}
void set_machine_pid(std::int64_t pid) {
    g.pid = long(pid);
}
void set_machine_uid(std::int64_t uid) {
    g.uid = long(uid);
}
long machine_file_owner(long real_uid) {
    return real_uid == long(::geteuid()) ? g.uid : real_uid;
}
long machine_file_group(long real_gid) {
    return real_gid == long(::getegid()) ? g.uid : real_gid;
}

namespace {

// The administrator's overrides of file permission and ownership: without
// them, the kernel treats the process as any owner of its files.
constexpr unsigned FILE_OVERRIDES = (1u << CAP_CHOWN) | (1u << CAP_DAC_OVERRIDE) |
                                    (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER) | (1u << CAP_FSETID);

bool set_caps(__user_cap_data_struct* data) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &head, data) == 0;
}

} // namespace

void machine_user_checks(bool on) {
    if (on && g.checks_hook) g.checks_hook(g.checks_ctx);
    if (on && g.user_checks++ > 0) return;
    if (!on && (g.user_checks == 0 || --g.user_checks > 0)) return;
    if (!on) {
        if (g.caps_dropped) set_caps(g.caps);
        g.caps_dropped = false;
        return;
    }
    if (::geteuid() != 0 || g.uid == 0) return;
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &head, g.caps) != 0) return;
    __user_cap_data_struct less[_LINUX_CAPABILITY_U32S_3];
    std::memcpy(less, g.caps, sizeof less);
    less[0].effective &= ~FILE_OVERRIDES;
    g.caps_dropped = set_caps(less);
}

void set_disk_sync_ms(long ms) {
    g.disk_sync_ms = ms > 0 ? ms : 0;
}

void set_disk_sync_hook(SyncHook hook, void* ctx) {
    g.sync_hook = hook;
    g.sync_ctx = ctx;
}

void set_user_checks_hook(SyncHook hook, void* ctx) {
    g.checks_hook = hook;
    g.checks_ctx = ctx;
}

void machine_disk_sync() {
    if (g.sync_hook) g.sync_hook(g.sync_ctx);
    if (g.disk_sync_ms == 0) return;
    constexpr long NS_PER_MS = 1000000, MS_PER_S = 1000;
    // A live window is served while the program waits for its disk, as a
    // window server in a process of its own would serve it.
    if (live::wait_served(std::int64_t(g.disk_sync_ms) * NS_PER_MS)) return;
    const timespec pause{g.disk_sync_ms / MS_PER_S, (g.disk_sync_ms % MS_PER_S) * NS_PER_MS};
    ::nanosleep(&pause, nullptr);
}

const char* root() {
    if (!g.root_set) {
        const char* env = std::getenv("TASKBAR_ROOT");
        set_root(env && *env ? env : TASKBAR_DEFAULT_ROOT);
    }
    return g.root;
}

void set_root(const char* dir) {
    std::size_t n = dir ? std::strlen(dir) : 0;
    if (n >= ROOT_CAP) n = ROOT_CAP - 1;
    std::memcpy(g.root, dir ? dir : "", n);
    while (n > 1 && g.root[n - 1] == '/')
        --n; // "/x/" and "/x" name one root
    g.root[n] = 0;
    g.root_set = true;
}

bool system_path(const char* path, char* out, std::size_t cap) {
    const char* r = root();
    std::size_t rn = std::strlen(r), pn = std::strlen(path);
    if (rn == 1 && r[0] == '/') rn = 0; // root "/" maps paths to themselves
    if (rn + pn + 1 > cap) return false;
    std::memcpy(out, r, rn);
    std::memcpy(out + rn, path, pn + 1);
    return true;
}

bool screenshot(const char* path, const char* label) {
    int w = screen::width(), h = screen::height();
    // One picture's memory for all the run's screenshots: compose paints
    // every pixel, and fresh memory for each full screen (its pages faulted
    // in, then zeroed) was a sixth of a screenshot grid's time.
    g.shot.resize(std::size_t(w) * std::size_t(h));
    std::uint32_t* px = g.shot.data();
    screen::compose(px, w, h);
    if (tour::on()) {
        const char* slash = std::strrchr(path, '/');
        tour::add(px, w, h, label && *label ? label : slash ? slash + 1 : path);
    }
    if (!png::write(path, px, w, h, w)) {
        message("screenshot failed: %s", path);
        g.screenshot_failed = true;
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
