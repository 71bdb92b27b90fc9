// A user's scenario end to end: the bar runs in this process on a private
// end-to-end root (tests/support/e2e_root.h), driven only by a scenario
// file of tests/e2e/scenarios/ through the stand-in's input and service
// changes, and what came out is held against the expected outputs under
// tests/e2e/expect/NAME/ (TASKBAR_UPDATE_GOLDEN=1 writes them anew):
//
//   stdout.log    the program's standard output: the trace (the program
//                 runs with "debug"; /etc/uitrace adds the popups' trace)
//                 with the lines written whether tracing is on or not
//   requests.log  the window server's request log, without the calls that
//                 only ask (queries, the window list, polls)
//   services.log  the service log (notifications, sound, starts, ...)
//   starts.log    the programs started (the stand-in's start log)
//   files.txt     every file of the root the run changed ("PATH" or
//                 "PATH (gone)"), the contents under files/PATH
//   *.png         every screenshot the scenario took, by its file name
//
// A mismatch reports the first differing line (number, expected, got) or
// the first differing pixel (x, y, both colours).
//
// Pointer coordinates are never written into a scenario: a placeholder
//
//   {TEXT}        the centre "X Y" of the rectangle on the newest trace
//                 line so far that begins with TEXT, e.g. {taskbar: field
//                 clock}, {calpop: rect name=next}, {taskbar: btn i=1 }
//   {TEXT|DX DY}  the same, moved by DX, DY pixels
//   {TEXT|bottom 0 -24}  the middle of its bottom side, moved up 24 (also
//                 left, right, top, top-left, ... bottom-right)
//   {TEXT@ORIGIN} a rectangle in a popup's own pixels, moved by the x= y=
//                 of the newest line beginning with ORIGIN, e.g.
//                 {qs: kachel n=3 @qs: open}
//
// is replaced by screen pixels before its timeline line is loaded. The
// rectangle is the line's x= y= w= h=; lines of the bar ("taskbar: ") hold
// bar pixels, moved by the bar's origin on the newest "taskbar: geom" line
// (the bar traces its elements again whenever it moves), except the geom,
// STEHT and work lines themselves. So that a
// line may name what an earlier one opened (a popup traces its rectangles
// when it opens), the timeline is loaded line by line: the loop runs until
// the line's time is one turn ahead, then the line is resolved from the
// trace written so far and scheduled at its own time. Times count from the
// set-up, as in a run of the program on that file, so a scenario without
// placeholders plays the same under scripts/run.
//
//   e2e::Run r = e2e::run("calendar");          // in a test
//   EXPECT_TRUE(r.matches()) << r.report;       // against the expected outputs
//   EXPECT_EQ(1u, r.lines("calpop: open today=2026-12-14 ").size());
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/e2e_root.h"
#include "../support/png_read.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/scenario.h"
#include "host/servicelog.h"
#include "host/wserver.h"
#include "runtime/lx.h"
#include "runtime/start.h"
#include "soak.h"
#include "sys/theme.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"

namespace e2e {

using i64 = std::int64_t;
using u64 = std::uint64_t;

inline constexpr i64 NS_PER_MS = 1'000'000;
// The loop stops this long (virtual) after the last timeline line when the
// scenario's quit did not end it; the run then fails.
inline constexpr i64 QUIT_GRACE_NS = 30'000 * NS_PER_MS;
// The longest sleep of one turn: a line is scheduled once its time lies
// within it.
inline constexpr i64 TURN_SPAN_NS = taskbar::QUIET_TURN_MS * NS_PER_MS;

inline std::string source(const std::string& rel) {
    return std::string(TEST_SOURCE_DIR) + "/tests/e2e/" + rel;
}

inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// The value after " key=" on a line, or fallback.
inline i64 field(const std::string& line, const char* key, i64 fallback = 0) {
    const std::string k = std::string(" ") + key + "=";
    const std::size_t at = line.find(k);
    if (at == std::string::npos) return fallback;
    return std::strtoll(line.c_str() + at + k.size(), nullptr, 10);
}

namespace detail {

// The newest line of the trace that begins with prefix, or -1.
inline i64 newest(const std::vector<std::string>& trace, const std::string& prefix) {
    for (i64 i = i64(trace.size()) - 1; i >= 0; --i)
        if (trace[std::size_t(i)].rfind(prefix, 0) == 0) return i;
    return -1;
}

// A point of a rectangle: its centre, a side's middle or a corner.
inline bool anchor(const std::string& name, i64 x, i64 y, i64 w, i64 h, i64* px, i64* py) {
    const bool left = name.find("left") != std::string::npos, right = name.find("right") != std::string::npos;
    const bool top = name.rfind("top", 0) == 0, bottom = name.rfind("bottom", 0) == 0;
    if (!left && !right && !top && !bottom && name != "centre") return false;
    *px = left ? x : right ? x + w - 1 : x + w / 2;
    *py = top ? y : bottom ? y + h - 1 : y + h / 2;
    return true;
}

} // namespace detail

// Resolves the placeholders of one line from the trace so far; false with
// err when one names no traced line. {TEXT[@ORIGIN][|[ANCHOR] [DX DY]]}:
// the rectangle on the newest line beginning with TEXT, moved by the x= y=
// of the newest line beginning with ORIGIN (a popup's own rectangle, for
// lines in the popup's pixels), its point ANCHOR (centre, left, right,
// top, bottom, top-left, top-right, bottom-left, bottom-right; centre when
// left out), moved by DX, DY.
inline bool resolve(std::string* line, const std::vector<std::string>& trace, std::string* err) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t open; (open = line->find('{', pos)) != std::string::npos;) {
        const std::size_t close = line->find('}', open);
        if (close == std::string::npos) {
            *err = "unclosed {";
            return false;
        }
        const std::string whole = line->substr(open + 1, close - open - 1);
        std::string ref = whole, origin, where = "centre";
        i64 dx = 0, dy = 0;
        if (const std::size_t bar = ref.find('|'); bar != std::string::npos) {
            std::istringstream d(ref.substr(bar + 1));
            std::string first;
            d >> first;
            if (!first.empty() && (first[0] == '-' || (first[0] >= '0' && first[0] <= '9')))
                d.seekg(0);
            else
                where = first;
            if (d >> dx && !(d >> dy)) {
                *err = "offset of {" + whole + "} is not DX DY";
                return false;
            }
            ref.resize(bar);
        }
        if (const std::size_t at = ref.find('@'); at != std::string::npos) {
            origin = ref.substr(at + 1);
            ref.resize(at);
        }
        const i64 at = detail::newest(trace, ref);
        if (at < 0) {
            *err = "no trace line so far begins with \"" + ref + "\"";
            return false;
        }
        const std::string& l = trace[std::size_t(at)];
        i64 x = 0, y = 0;
        if (!detail::anchor(where, field(l, "x"), field(l, "y"), field(l, "w"), field(l, "h"), &x, &y)) {
            *err = "{" + whole + "}: no point " + where;
            return false;
        }
        x += dx;
        y += dy;
        const bool screen_line = l.rfind("taskbar: geom ", 0) == 0 || l.rfind("taskbar: STEHT ", 0) == 0 ||
                                 l.rfind("taskbar: work ", 0) == 0;
        if (origin.empty() && l.rfind("taskbar: ", 0) == 0 && !screen_line) origin = "taskbar: geom ";
        if (!origin.empty()) {
            const i64 o = detail::newest(trace, origin);
            if (o < 0) {
                *err = "no trace line so far begins with \"" + origin + "\"";
                return false;
            }
            x += field(trace[std::size_t(o)], "x");
            y += field(trace[std::size_t(o)], "y");
        }
        out += line->substr(pos, open - pos) + std::to_string(x) + " " + std::to_string(y);
        pos = close + 1;
    }
    *line = out + line->substr(pos);
    return true;
}

// What one run gave, and how it compares with the expected outputs.
struct Run {
    std::string name, dir; // dir: the private root (gone once the run ends)
    int start_rc = -1;
    bool ended = false;                         // the scenario's quit ended the loop (or "once" did)
    std::string report;                         // every mismatch and error, for the failure message
    std::map<std::string, std::string> outputs; // stdout.log ... by expected file name
    std::map<std::string, std::string> files;   // changed files of the root and their contents
    std::string errors;                         // the program's standard error
    std::map<std::string, std::vector<std::uint32_t>> shots;
    std::map<std::string, std::pair<int, int>> shot_size;

    bool matches() const { return report.empty(); }
    // Lines of the standard output that begin with prefix.
    std::vector<std::string> lines(const std::string& prefix, const char* log = "stdout.log") const {
        std::vector<std::string> v;
        auto it = outputs.find(log);
        if (it == outputs.end()) return v;
        for (const std::string& l : split_lines(it->second))
            if (l.rfind(prefix, 0) == 0) v.push_back(l);
        return v;
    }
    // Lines of a log that contain text anywhere.
    std::vector<std::string> grep(const std::string& text, const char* log = "stdout.log") const {
        std::vector<std::string> v;
        auto it = outputs.find(log);
        if (it == outputs.end()) return v;
        for (const std::string& l : split_lines(it->second))
            if (l.find(text) != std::string::npos) v.push_back(l);
        return v;
    }
    // A screenshot's pixel as 0xRRGGBB (0xFF000000 when outside or missing).
    std::uint32_t pixel(const std::string& shot, int x, int y) const {
        auto it = shots.find(shot);
        if (it == shots.end()) return 0xFF000000u;
        const auto [w, h] = shot_size.at(shot);
        if (x < 0 || y < 0 || x >= w || y >= h) return 0xFF000000u;
        return it->second[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    }
};

inline std::string hex_colour(std::uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "#%06x", c & 0xFFFFFFu);
    return b;
}

// The first differing line of two texts, or "".
inline std::string first_difference(const std::string& what, const std::string& want,
                                    const std::string& got) {
    if (want == got) return "";
    const std::vector<std::string> a = split_lines(want), b = split_lines(got);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::ostringstream os;
    os << what << " line " << i + 1 << ":\n  expected: " << (i < a.size() ? a[i] : "(end)")
       << "\n  got:      " << (i < b.size() ? b[i] : "(end)") << "\n";
    return os.str();
}

// The request log without the calls that only ask (a window's fields, the
// window list, the event poll, the tray plugs), as the service log leaves
// them out: what is left is what the program changed.
inline std::string changes_only(const std::string& log) {
    static const char* const ASKS[] = {" query ", " list-entry ", " poll ", " plug-count "};
    std::string out;
    for (const std::string& l : split_lines(log)) {
        bool ask = false;
        for (const char* a : ASKS)
            ask = ask || l.find(a) == l.find(' ');
        if (!ask) out += l + "\n";
    }
    return out;
}

namespace detail {

struct Line {
    int number;
    i64 at_ns;
    std::string text; // the line without "at TIME"
};

// Splits the scenario into the set-up (timeline lines blanked, so that
// messages keep their line numbers) and the timeline, in time order.
inline bool split(const std::string& text, std::string* setup, std::vector<Line>* timeline,
                  std::string* err) {
    int n = 0;
    for (const std::string& raw : split_lines(text)) {
        ++n;
        std::istringstream words(raw);
        std::string first, time;
        words >> first;
        if (first != "at") {
            *setup += raw + "\n";
            continue;
        }
        *setup += "\n";
        words >> time;
        Line l{n, 0, ""};
        if (!host::scenario::parse_time_ns(time, &l.at_ns)) {
            *err = "line " + std::to_string(n) + ": bad time " + time;
            return false;
        }
        std::getline(words, l.text);
        timeline->push_back(l);
    }
    std::stable_sort(timeline->begin(), timeline->end(),
                     [](const Line& a, const Line& b) { return a.at_ns < b.at_ns; });
    return true;
}

inline std::string time_words(i64 ns) {
    char b[48];
    std::snprintf(b, sizeof b, "%lld.%09llds", static_cast<long long>(ns / 1'000'000'000),
                  static_cast<long long>(ns % 1'000'000'000));
    return b;
}

// Standard output goes to a file while the bar runs.
class Capture {
  public:
    // Standard output (1), or standard error (2).
    explicit Capture(const std::string& path, int which = 1) : path_(path), which_(which) {
        flush();
        saved_ = ::dup(which);
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (saved_ >= 0 && fd_ >= 0) ::dup2(fd_, which);
    }
    std::string text() const {
        flush();
        return slurp(path_);
    }
    ~Capture() {
        flush();
        if (saved_ >= 0) {
            ::dup2(saved_, which_);
            ::close(saved_);
        }
        if (fd_ >= 0) ::close(fd_);
    }

  private:
    void flush() const { std::fflush(which_ == 1 ? stdout : stderr); }
    std::string path_;
    int which_;
    int saved_ = -1, fd_ = -1;
};

// The program's pixel buffer and the process-wide modules go back to
// what a fresh process has; the stand-in's own reset comes with the next
// test (tests/support/main.cpp).
inline void release() {
    if (taskbar::pixels()) lx::munmap(taskbar::pixels(), taskbar::pixels_bytes());
}

inline void compare(Run* r, const std::string& expect_dir, const std::vector<std::string>& shot_names) {
    namespace fs = std::filesystem;
    for (const auto& [file, got] : r->outputs) {
        const std::string want_path = expect_dir + "/" + file;
        if (!fs::exists(want_path)) {
            r->report += file + ": no expected file " + want_path + " (TASKBAR_UPDATE_GOLDEN=1 writes it)\n";
            continue;
        }
        r->report += first_difference(file, slurp(want_path), got);
    }
    for (const auto& [path, got] : r->files)
        if (got != "(gone)")
            r->report += first_difference("files" + path, slurp(expect_dir + "/files" + path), got);
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(expect_dir, ec))
        if (e.path().extension() == ".png" &&
            std::find(shot_names.begin(), shot_names.end(), e.path().filename().string()) == shot_names.end())
            r->report +=
                e.path().filename().string() + ": expected, but the scenario takes no such screenshot\n";
    for (const std::string& shot : shot_names) {
        std::vector<std::uint32_t> want;
        int ww = 0, wh = 0;
        if (!testsupport::read_png(expect_dir + "/" + shot, &want, &ww, &wh)) {
            r->report += shot + ": no expected screenshot\n";
            continue;
        }
        auto it = r->shots.find(shot);
        if (it == r->shots.end()) {
            r->report += shot + ": the run took no such screenshot\n";
            continue;
        }
        const auto [w, h] = r->shot_size[shot];
        if (w != ww || h != wh) {
            r->report += shot + ": size " + std::to_string(w) + "x" + std::to_string(h) + ", expected " +
                         std::to_string(ww) + "x" + std::to_string(wh) + "\n";
            continue;
        }
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (want[i] == it->second[i]) continue;
            r->report += shot + ": first differing pixel x=" + std::to_string(int(i % std::size_t(w))) +
                         " y=" + std::to_string(int(i / std::size_t(w))) + " expected " +
                         hex_colour(want[i]) + " got " + hex_colour(it->second[i]) + "\n";
            break;
        }
    }
}

inline void update(const Run& r, const std::string& expect_dir, const std::string& out_dir,
                   const std::vector<std::string>& shot_names) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(expect_dir, ec);
    fs::create_directories(expect_dir);
    for (const auto& [file, text] : r.outputs)
        std::ofstream(expect_dir + "/" + file, std::ios::binary) << text;
    for (const auto& [path, text] : r.files) {
        if (text == "(gone)") continue;
        const fs::path to = expect_dir + "/files" + path;
        fs::create_directories(to.parent_path());
        std::ofstream(to, std::ios::binary) << text;
    }
    for (const std::string& shot : shot_names)
        fs::copy_file(out_dir + "/" + shot, expect_dir + "/" + shot, fs::copy_options::overwrite_existing,
                      ec);
}

} // namespace detail

// The bar's modules keep state across runs in one process (caches,
// counters, popups made once), which would show in the logs: a scenario
// always runs as the first test of a fresh process. Under ctest each test
// has its own; when the test program runs whole, a test that is not the
// first runs itself again in a process of its own, and true tells the
// caller that this was done (and its result taken over).
inline bool ran_alone() {
    const testing::UnitTest* u = testing::UnitTest::GetInstance();
    const testing::TestInfo* me = u->current_test_info();
    bool earlier = false;
    for (int i = 0; i < u->total_test_suite_count() && !earlier; ++i) {
        const testing::TestSuite* suite = u->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count() && !earlier; ++j) {
            const testing::TestInfo* t = suite->GetTestInfo(j);
            earlier = t != me && t->result()->start_timestamp() != 0;
        }
    }
    if (!earlier) return false;
    const std::string filter = std::string("--gtest_filter=") + me->test_suite_name() + "." + me->name();
    std::fflush(stdout);
    // An earlier run left SIGCHLD ignored (the bar's started programs are
    // reaped by the kernel), which would reap this child too.
    const sighandler_t was = std::signal(SIGCHLD, SIG_DFL);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/proc/self/exe", "test_e2e", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = -1;
    if (pid > 0) ::waitpid(pid, &status, 0);
    std::signal(SIGCHLD, was);
    EXPECT_TRUE(pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "in a process of its own, " << filter << " failed (its output is above)";
    return true;
}

namespace detail {

// Plays the scenario text (scenario_path names it in messages) with the
// program's arguments args (after its path; "debug" always comes first);
// compares with the outputs under expect_dir unless it is empty.
inline Run play(const std::string& name, const std::string& scenario_path, const std::string& text,
                const std::string& expect_dir, const std::vector<std::string>& args) {
    namespace fs = std::filesystem;
    Run r;
    r.name = name;
    std::string setup, err;
    std::vector<detail::Line> timeline;
    if (!detail::split(text, &setup, &timeline, &err)) {
        r.report = scenario_path + ": " + err + "\n";
        return r;
    }

    testsupport::E2eRoot root;
    testsupport::TempRoot out; // logs and screenshots, outside the machine's root
    if (!root.make("e2e") || !out.make("e2e")) {
        r.report = "cannot make the roots\n";
        return r;
    }
    lx::set_root(root.dir().c_str()); // the second make pointed the runtime at the output folder
    r.dir = root.dir();
    const std::string logs = out.dir() + "/";
    host::wserver::set_request_log((logs + "requests.log").c_str());
    host::servicelog::set_path((logs + "services.log").c_str());
    ::setenv("TASKBAR_HOST_LOG", (logs + "starts.log").c_str(), 1);
    std::fclose(std::fopen((logs + "starts.log").c_str(), "w"));
    const fs::path cwd = fs::current_path();
    fs::current_path(out.dir()); // screenshots land beside the logs

    std::vector<std::string> shot_names;
    bool loaded = host::scenario::load_text(scenario_path.c_str(), setup, &err);
    if (!loaded) r.report += err + "\n";
    const std::map<std::string, std::size_t> before = soak::files_of(root.dir());
    if (loaded) {
        detail::Capture capture(logs + "stdout.log");
        detail::Capture errors(logs + "stderr.log", 2);
        std::vector<const char*> argv = {"/bin/taskbar", "debug"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        std::vector<u64> words = {u64(argv.size())};
        for (const char* a : argv)
            words.push_back(u64(reinterpret_cast<std::uintptr_t>(a)));
        const i64 t0 = host::clock::monotonic_ns();
        bool once = false;
        r.start_rc = taskbar::start_up(reinterpret_cast<const start::StartupArgs*>(words.data()), &once);
        bool running = r.start_rc == 0 && !once;
        r.ended = once;
        if (running) taskbar::g.main.theme_hash = theme::hash();
        for (const detail::Line& l : timeline) {
            while (running && host::clock::monotonic_ns() + TURN_SPAN_NS < t0 + l.at_ns)
                running = taskbar::turn();
            std::string text = l.text.substr(0, l.text.find('#')); // a comment's braces are words
            if (!resolve(&text, split_lines(capture.text()), &err)) {
                r.report += scenario_path + ":" + std::to_string(l.number) + ": " + err + "\n";
                continue;
            }
            std::istringstream words_of(text);
            std::string keyword, path;
            words_of >> keyword >> path;
            if (keyword == "screenshot") {
                if (path.find('/') != std::string::npos)
                    r.report += path + ": a screenshot is a plain file name\n";
                shot_names.push_back(path);
            }
            const i64 delay = std::max<i64>(0, t0 + l.at_ns - host::clock::monotonic_ns());
            const std::string one = std::string(std::size_t(l.number - 1), '\n') + "at " +
                                    detail::time_words(delay) + " " + text + "\n";
            if (!host::scenario::load_text(scenario_path.c_str(), one, &err)) r.report += err + "\n";
        }
        const i64 last = timeline.empty() ? 0 : timeline.back().at_ns;
        while (running && host::clock::monotonic_ns() < t0 + last + QUIT_GRACE_NS)
            running = taskbar::turn();
        if (r.start_rc == 0 && !once) r.ended = !running;
        if (r.ended && !once) taskbar::end_loop(); // as main ends its loop
        if (!host::finish()) r.report += "a screenshot could not be written\n";
        r.outputs["stdout.log"] = capture.text();
        r.errors = errors.text();
    }
    detail::release();
    host::wserver::set_request_log(nullptr);
    host::servicelog::set_path(nullptr);
    ::unsetenv("TASKBAR_HOST_LOG");
    fs::current_path(cwd);
    if (!loaded) return r;
    if (r.start_rc != 0) r.report += "start-up failed: " + std::to_string(r.start_rc) + "\n";
    if (!r.ended) r.report += "the scenario's quit did not end the loop\n";

    for (const char* log : {"services.log", "starts.log"})
        r.outputs[log] = slurp(logs + log);
    r.outputs["requests.log"] = changes_only(slurp(logs + "requests.log"));
    const std::map<std::string, std::size_t> after = soak::files_of(root.dir());
    std::string listed;
    for (const auto& [path, hash] : after) {
        auto it = before.find(path);
        if (it != before.end() && it->second == hash) continue;
        r.files[path] = slurp(root.dir() + path);
        listed += path + "\n";
    }
    for (const auto& [path, hash] : before) {
        if (after.count(path)) continue;
        r.files[path] = "(gone)";
        listed += path + " (gone)\n";
    }
    r.outputs["files.txt"] = listed;
    for (const std::string& shot : shot_names) {
        int w = 0, h = 0;
        if (!testsupport::read_png(out.dir() + "/" + shot, &r.shots[shot], &w, &h))
            r.report += shot + ": the run wrote no readable screenshot\n";
        r.shot_size[shot] = {w, h};
    }
    if (expect_dir.empty()) return r;
    if (std::getenv("TASKBAR_UPDATE_GOLDEN") && r.report.empty())
        detail::update(r, expect_dir, out.dir(), shot_names);
    detail::compare(&r, expect_dir, shot_names);
    return r;
}

} // namespace detail

// Plays tests/e2e/scenarios/NAME.scenario with the program's arguments
// args (after its path; "debug" always comes first) and compares.
inline Run run(const std::string& name, const std::vector<std::string>& args = {}) {
    const std::string path = source("scenarios/" + name + ".scenario");
    return detail::play(name, path, slurp(path), source("expect/" + name), args);
}

// A scenario the test writes (a table's row), played the same way; no
// expected outputs: the test judges what came out. The label names it in
// messages.
inline Run play(const std::string& label, const std::string& text,
                const std::vector<std::string>& args = {}) {
    return detail::play(label, label, text, "", args);
}

} // namespace e2e
