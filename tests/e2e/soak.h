// The soak: the bar in this process on a private end-to-end root, under a
// scenario whose timeline is the stand-in's churn (host/churn.h) for a span
// of virtual time, turn after turn as its main loop runs them. It gathers
// the figures a long run is judged by: turns run, the program's heap bytes in use at every
// sample (the first right after start-up), the costliest turn in real time,
// every trace line that reports an error, and every file of the root that
// changed although the scenario did not write it. Shared by the soak test
// and scripts/soak's program.
//
//   testsupport::E2eRoot root;
//   root.make("soak");
//   soak::Figures f = soak::run({.seed = 1, .span_s = 3600, .sample_s = 600}, root.dir());
//   std::fputs(soak::report(f).c_str(), stdout);
#pragma once
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/churn.h"
#include "host/clock.h"
#include "host/programs.h"
#include "host/scenario.h"
#include "host/wserver.h"
#include "runtime/lx.h"
#include "runtime/start.h"
#include "sys/theme.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"

namespace soak {

using u64 = std::uint64_t;
using i64 = std::int64_t;

inline constexpr i64 NS_PER_S = 1'000'000'000, NS_PER_MS = 1'000'000;
// A turn that takes this long in real time is a hang: the alarm ends the run.
inline constexpr unsigned WATCHDOG_S = 120;
// After the span, the quit must end the loop within this many turns.
inline constexpr int QUIT_TURNS_MAX = 400;
// Error lines are counted by their first this many bytes, digits as '#'.
inline constexpr std::size_t ERROR_KEY_MAX = 80;

// The machine the bar soaks on; the churn's line comes after it.
inline const char* const MACHINE = "screen 1920 1080\n"
                                   "clock 2026-03-02 10:00:00\n"
                                   "battery 80\n"
                                   "power off\n"
                                   "volume 40\n"
                                   "network up 10.0.2.15 255.255.255.0 10.0.2.2\n"
                                   "window editor 100 100 600 400 focus Notes\n"
                                   "window files 300 200 600 400 Home\n";

struct Options {
    u64 seed = 1;
    i64 span_s = 3600;
    i64 sample_s = 3600; // memory and error lines are looked at this often
    i64 mean_ms = host::churn::MEAN_MS_DEFAULT;
    std::string trace_path; // where the trace goes meanwhile (outside the root); "" for a default
};

struct Figures {
    int start_rc = -1;
    bool ended = false; // ran the whole span, and the quit then ended the loop
    u64 turns = 0, lines = 0, refused = 0;
    u64 starts = 0;                  // programs the bar started (a bar for each further monitor)
    std::vector<std::size_t> memory; // heap bytes in use after start-up, then at every sample
    double worst_turn_ms = 0;
    i64 worst_turn_at_s = 0;           // virtual seconds into the run
    std::map<std::string, u64> errors; // error lines (digits as '#') and their counts
    std::vector<std::string> stray;    // files changed that the scenario did not write
    double wall_s = 0;
};

// Heap bytes the program has in use: all in use but the stand-in's window
// images, which follow the other programs' windows that come and go, and its
// event queues, which fill up to their cap for windows nobody reads (0 under
// AddressSanitizer, whose allocator glibc does not see).
inline std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    const std::size_t all = m.uordblks + m.hblkhd;
    const std::size_t server = host::wserver::image_bytes() + host::wserver::queue_bytes();
    return all > server ? all - server : 0;
}

// The stand-in records every program start for tests to read; the soak
// counts them and drops the record, which would otherwise grow with every
// bar started for a monitor connected.
inline void forget_starts(Figures* f) {
    f->starts += host::programs::starts().size();
    host::programs::clear();
}

// A trace line that reports an error: a start-up or module failure, a
// refused or broken input, a failed or missing resource.
inline bool is_error_line(const std::string& l) {
    if (l.rfind("taskbar: no ", 0) == 0) return true;
    for (const char* w : {"refused", "broken", "fail", "error", "cannot", "miss"})
        if (l.find(w) != std::string::npos) return true;
    return false;
}

inline std::string error_key(const std::string& l) {
    std::string k = l.substr(0, ERROR_KEY_MAX);
    for (char& c : k)
        if (c >= '0' && c <= '9') c = '#';
    return k;
}

// Regular files under dir with their contents' hash (the linked fonts are
// the build's, not the run's).
inline std::map<std::string, std::size_t> files_of(const std::string& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::size_t> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink() || !it->is_regular_file()) continue;
        std::ifstream f(it->path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(f)), {});
        out[it->path().string().substr(dir.size())] = std::hash<std::string>{}(text);
    }
    return out;
}

// Reads what the trace file holds, counts its error lines and empties it.
inline void drain_trace(int fd, Figures* f) {
    std::fflush(stdout);
    std::string text;
    char buf[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, std::size_t(n));
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (is_error_line(l)) ++f->errors[error_key(l)];
    if (::ftruncate(fd, 0) != 0) return;
    ::lseek(fd, 0, SEEK_SET);
}

// Runs the bar (traced) under the churn on the root at dir, which the caller
// made and set as the machine's root.
inline Figures run(const Options& o, const std::string& dir) {
    Figures f;
    const auto wall0 = std::chrono::steady_clock::now();
    const std::map<std::string, std::size_t> before = files_of(dir);
    std::string err;
    const std::string scenario = std::string(MACHINE) + "at 0ms churn " + std::to_string(o.seed) + " " +
                                 std::to_string(o.span_s) + "s " + std::to_string(o.mean_ms) + "\n";
    if (!host::scenario::load_text("soak", scenario, &err)) {
        f.errors["scenario: " + err] = 1;
        return f;
    }
    // The trace goes to a file of its own while the bar runs.
    const std::string trace = o.trace_path.empty() ? dir + ".trace" : o.trace_path;
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int fd = ::open(trace.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (saved < 0 || fd < 0 || ::dup2(fd, 1) < 0) {
        f.errors["cannot open the trace file " + trace] = 1;
        return f;
    }
    struct Argv {
        u64 count;
        const char* arg[2];
    } args{2, {"/bin/taskbar", "debug"}};
    bool once = false;
    f.start_rc = taskbar::start_up(reinterpret_cast<const start::StartupArgs*>(&args), &once);
    if (f.start_rc == 0) {
        taskbar::g.main.theme_hash = theme::hash();
        f.memory.push_back(heap_in_use());
        const i64 t0 = host::clock::monotonic_ns(), end = t0 + o.span_s * NS_PER_S;
        i64 next_sample = t0 + o.sample_s * NS_PER_S;
        bool running = true;
        while (running && host::clock::monotonic_ns() < end) {
            ::alarm(WATCHDOG_S);
            const auto a = std::chrono::steady_clock::now();
            running = taskbar::turn();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
            ++f.turns;
            if (ms > f.worst_turn_ms) {
                f.worst_turn_ms = ms;
                f.worst_turn_at_s = (host::clock::monotonic_ns() - t0) / NS_PER_S;
            }
            if (host::clock::monotonic_ns() >= next_sample) {
                next_sample += o.sample_s * NS_PER_S;
                forget_starts(&f);
                f.memory.push_back(heap_in_use());
                drain_trace(fd, &f);
            }
        }
        if (running) {
            host::scenario::quit();
            for (int i = 0; i < QUIT_TURNS_MAX && running; ++i)
                running = taskbar::turn();
            f.ended = !running;
        }
        ::alarm(0);
    }
    drain_trace(fd, &f);
    forget_starts(&f);
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(fd);
    std::remove(trace.c_str());
    if (taskbar::pixels()) lx::munmap(taskbar::pixels(), taskbar::pixels_bytes());
    f.lines = host::churn::lines();
    f.refused = host::churn::refused();
    const std::map<std::string, std::size_t> after = files_of(dir);
    const std::set<std::string>& asked = host::churn::touched();
    for (const auto& [path, hash] : after) {
        auto it = before.find(path);
        if ((it == before.end() || it->second != hash) && !asked.count(path)) f.stray.push_back(path);
    }
    for (const auto& [path, hash] : before)
        if (!after.count(path) && !asked.count(path)) f.stray.push_back(path + " (gone)");
    f.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    return f;
}

inline std::string report(const Figures& f, const Options& o) {
    std::ostringstream os;
    os << "soak seed=" << o.seed << " span=" << o.span_s << "s sample=" << o.sample_s
       << "s mean=" << o.mean_ms << "ms\n";
    os << "start rc=" << f.start_rc << " ended=" << (f.ended ? "yes" : "no") << " wall=" << f.wall_s << "s\n";
    os << "turns=" << f.turns << " churn lines=" << f.lines << " refused=" << f.refused
       << " program starts=" << f.starts << "\n";
    os << "worst turn=" << f.worst_turn_ms << "ms at " << f.worst_turn_at_s << "s\n";
    os << "heap in use (bytes), after start-up then every sample:";
    for (std::size_t m : f.memory)
        os << " " << m;
    os << "\n";
    os << "error lines: " << f.errors.size() << " kinds\n";
    for (const auto& [line, n] : f.errors)
        os << "  " << n << "x " << line << "\n";
    os << "stray files: " << f.stray.size() << "\n";
    for (const std::string& s : f.stray)
        os << "  " << s << "\n";
    return os.str();
}

} // namespace soak
