// The program in this process under a scenario: resting on the clock
// brings its tooltip, a click opens the calendar above the clock, Escape
// closes it; toasts of new notifications, none under do-not-disturb; the
// trace and log lines, the requests and the screenshots show it. Also the
// pictures build/popup-calendar.png and build/popup-tooltip-toast.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../support/e2e_root.h"
#include "../support/joined_form.h"
#include "../support/png_read.h"
#include "../support/toolkit_reset.h"
#include "host/clock.h"
#include "host/png.h"
#include "host/scenario.h"
#include "host/screen.h"
#include "host/wserver.h"
#include "runtime/lx.h"
#include "runtime/start.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_click.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/lib.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/app/zel.h"
#include "zel/scene/widget.h"
#include "zel/text/glyph.h"

namespace {

using taskbar::u64;

// The program in this process on a scenario: its trace output.
class TipsRun : public ::testing::Test {
  protected:
    void SetUp() override {
        for (u64 id : host::wserver::own_windows())
            host::wserver::close(id);
        fresh();
        ASSERT_TRUE(root_.make("tipsrun"));
        dir_ = root_.dir();
    }
    void TearDown() override {
        if (taskbar::pixels()) lx::munmap(taskbar::pixels(), taskbar::pixels_bytes());
        fresh();
        host::screen::set_ui_scale(1);
        screen::reset();
    }
    static void fresh() { testsupport::reset_toolkit(); }
    std::string run(const std::string& scenario) {
        std::string err;
        EXPECT_TRUE(host::scenario::load_text("tips", "write-file /etc/uitrace on\n" + scenario, &err))
            << err;
        struct {
            u64 count;
            const char* arg[2];
        } args{1, {"/bin/taskbar", nullptr}};
        // The toolkit's painters outlive a reset and keep pointing at the
        // sans face, which the reset cleared and only a request rebuilds; a
        // new process has it built before it paints.
        glyph::font_for_style(glyph::STYLE_SANS);
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, taskbar::main(reinterpret_cast<const start::StartupArgs*>(&args)));
        return testing::internal::GetCapturedStdout();
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    // Back to a machine before the program's start, for another run.
    void again() {
        TearDown();
        for (u64 id : host::wserver::own_windows())
            host::wserver::close(id);
        taskbar::reset();
    }

    testsupport::E2eRoot root_;
    std::string dir_;
};

// The numbers of "key=" in the first line that starts with prefix.
bool line_values(const std::string& out, const std::string& prefix, const char* keys[4], long v[4]) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        for (int i = 0; i < 4; ++i) {
            const std::size_t at = line.find(std::string(" ") + keys[i] + "=");
            if (at == std::string::npos) return false;
            v[i] = std::stol(line.substr(at + std::strlen(keys[i]) + 2));
        }
        return true;
    }
    return false;
}

std::uint32_t at(const std::vector<std::uint32_t>& px, int w, long x, long y) {
    return px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
}
int red(std::uint32_t c) {
    return int(c >> 16 & 0xFF);
}
int blue(std::uint32_t c) {
    return int(c & 0xFF);
}

// The times (ms) of the window-server requests that contain the text.
std::vector<std::int64_t> times_of(const std::string& log, const std::string& text) {
    std::vector<std::int64_t> t;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);)
        if (l.find(text) != std::string::npos) t.push_back(std::stoll(l.substr(0, l.find(' '))));
    return t;
}

// The window-server id, as the request log writes it, of the window made
// with this title.
std::string window_named(const std::string& log, const std::string& title) {
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);)
        if (l.find(" create ") != std::string::npos &&
            l.find("title=\"" + title + "\"") != std::string::npos) {
            std::ostringstream os;
            os << "win=0x" << std::hex << std::stoull(l.substr(l.rfind(' ') + 1)) << " ";
            return os.str();
        }
    return "?";
}

TEST_F(TipsRun, ClockTooltipThenCalendarThenEscape) {
    const std::string out = run("screen 1920 1080\n"
                                "clock 2026-03-14 10:00:00\n"
                                "at 1s move 1890 1064\n"
                                "at 1480ms screenshot " +
                                path("early.png") +
                                "\n"
                                "at 1700ms screenshot " +
                                path("tip.png") +
                                "\n"
                                "at 2s click 1890 1064\n"
                                "at 2500ms screenshot " +
                                path("cal.png") +
                                "\n"
                                "at 3s key Escape\n"
                                "at 3400ms quit\n");

    // The clock's field, and the tip beside it, off the clock's span.
    const char* rect_keys[4] = {"x", "y", "w", "h"};
    long clock[4], tip[4], cal[4], today_cell[4];
    ASSERT_TRUE(line_values(out, "taskbar: field clock", rect_keys, clock)) << out;
    ASSERT_TRUE(line_values(out, "wlib: tip [10:00]", rect_keys, tip)) << out;
    EXPECT_LE(tip[0] + tip[2], clock[0]);
    EXPECT_LE(tip[1] + tip[3], 1080 - clock[3] - 4); // above the bar
    ASSERT_TRUE(line_values(out, "calpop: open today=2026-3-14", rect_keys, cal)) << out;
    EXPECT_EQ(296, cal[2]);
    EXPECT_EQ(350, cal[3]);
    EXPECT_EQ(clock[0] + clock[2] - 296, cal[0]); // right edges of calendar and clock meet
    EXPECT_NE(std::string::npos, out.find("calpop: month 2026-3\ncalpop: grid first=6 days=31\n"));
    EXPECT_NE(std::string::npos, out.find("wlib: tip zu"));
    EXPECT_NE(std::string::npos, out.find("calpop: shut esc"));
    // The pointer rests on the clock all along: no second tip while the
    // calendar is open, and the wait starts afresh after it closed.
    std::size_t tips = 0;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        tips += l.rfind("wlib: tip [", 0) == 0;
    EXPECT_EQ(1u, tips) << out;
    // The day 15 cell; today (the 14th) sits left of it.
    ASSERT_TRUE(line_values(out, "calpop: rect name=cell", rect_keys, today_cell)) << out;

    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(testsupport::read_png(path("early.png"), &px, &w, &h));
    const std::uint32_t desk = at(px, w, tip[0] + 3, tip[1] + tip[3] / 2);
    ASSERT_TRUE(testsupport::read_png(path("tip.png"), &px, &w, &h));
    const std::uint32_t bubble = at(px, w, tip[0] + 3, tip[1] + tip[3] / 2);
    EXPECT_NE(desk, bubble); // no tip before 50 ticks, one after
    ASSERT_TRUE(testsupport::read_png(path("cal.png"), &px, &w, &h));
    const long cx = today_cell[0] - today_cell[2] / 2, cy = today_cell[1] + today_cell[3] / 2;
    const std::uint32_t ring = at(px, w, cx - today_cell[3] / 2 + 4, cy);
    EXPECT_GT(blue(ring), red(ring) + 60); // today's accent disc
}

// Notifications from before the start are never toasted; a new one shows
// 240 wide in the top-right corner for 400 ticks.
TEST_F(TipsRun, ToastOfANewNotificationForFourSeconds) {
    const std::string log = path("requests.log");
    host::wserver::set_request_log(log.c_str());
    const std::string out = run("screen 1920 1080\n"
                                "notify 1 Old news\n"
                                "at 1s notify 0 Hello\n"
                                "at 6s quit\n");
    host::wserver::set_request_log(nullptr);
    std::ifstream f(log);
    const std::string requests((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string toast = window_named(requests, "toast");
    EXPECT_EQ(std::string::npos, out.find("toast [Old news]"));
    const auto shown = out.find("taskbar: toast [Hello] x=1668 y=12 w=240 ");
    ASSERT_NE(std::string::npos, shown) << out;
    EXPECT_NE(std::string::npos, out.find(" prio=1 n=1\n", shown));
    EXPECT_NE(std::string::npos, out.find("taskbar: toast zu", shown));
    const std::vector<std::int64_t> on = times_of(requests, "set-attr " + toast + "attr=1 value=0");
    const std::vector<std::int64_t> off = times_of(requests, "set-attr " + toast + "attr=1 value=1");
    ASSERT_EQ(1u, on.size()) << requests;
    ASSERT_EQ(2u, off.size()) << requests; // hidden at start-up, then after its time
    EXPECT_GE(off[1] - on[0], 4000);
    EXPECT_LT(off[1] - on[0], 4100);
}

// The toast stands in the top-right corner of the bar's screen and off
// the bar, whatever its edge: below a top bar, left of a right bar.
TEST_F(TipsRun, ToastOffTheBarOnEveryEdge) {
    const struct {
        const char* edge;
        const char* line;
    } cases[] = {
        {"bottom", "taskbar: toast [Hello] x=1668 y=12 w=240 "},
        {"top", "taskbar: toast [Hello] x=1668 y=42 w=240 "},
        {"left", "taskbar: toast [Hello] x=1668 y=12 w=240 "},
        {"right", "taskbar: toast [Hello] x=1564 y=12 w=240 "},
    };
    for (const auto& c : cases) {
        const std::string out = run(std::string("screen 1920 1080\nwrite-file /etc/taskbar.conf edge=") +
                                    c.edge + "\nat 1s notify 1 Hello\nat 2s quit\n");
        EXPECT_NE(std::string::npos, out.find(c.line)) << c.edge << "\n" << out;
        again();
    }
}

// A toast's text cut inside a joined word keeps its last letter's form: the
// letters that leave room for a joiner within its 94 bytes, and the joiner.
TEST_F(TipsRun, AToastCutInsideAJoinedWordEndsInAJoiner) {
    std::string seen60, seen45;
    for (int i = 0; i < 60; ++i) {
        seen60 += "\xd8\xb3"; // seen, which joins both sides
        if (i < 45) seen45 += "\xd8\xb3";
    }
    const std::string out = run("screen 1920 1080\nat 1s notify 1 " + seen60 + "\nat 3s quit\n");
    EXPECT_NE(std::string::npos, out.find("taskbar: toast [" + seen45 + "\xe2\x80\x8d] ")) << out;
}

// A trace line's text with its escaped bytes (\xHH) put back.
std::string unescaped(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\x") == 0 && i + 4 <= line.size()) {
            out += char(std::stoi(line.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += line[i];
        }
    }
    return out;
}

// Notifications whose 94 kept bytes end inside a word, at each byte offset
// of it: every toast draws its last letter in the form it has in the word.
TEST_F(TipsRun, ToastsCutInsideAWordKeepTheLastLettersForm) {
    const std::vector<std::string> texts = joinedform::titles_cut_inside_words(taskbar::TOAST_TEXT_KEEP);
    std::string scenario = "screen 1920 1080\n";
    for (std::size_t i = 0; i < texts.size(); ++i)
        scenario += "at " + std::to_string(i + 1) + "s notify 1 " + texts[i] + "\n";
    scenario += "at " + std::to_string(texts.size() + 2) + "s quit\n";
    const std::string out = run(scenario);
    std::vector<std::string> shown;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("taskbar: toast [", 0) == 0)
            shown.push_back(unescaped(l.substr(16, l.find("] x=") - 16)));
    ASSERT_EQ(texts.size(), shown.size()) << out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(joinedform::last_letter_as_in_word(texts[i], shown[i]));
}

// A notification that arrives under do-not-disturb is never toasted, not
// even once do-not-disturb is off; a later one is.
std::int64_t dnd_until_ns;

TEST_F(TipsRun, DoNotDisturbSkipsANotificationForGood) {
    dnd_until_ns = host::clock::monotonic_ns() + 2'000'000'000;
    taskbar::set_dnd_source([] { return host::clock::monotonic_ns() < dnd_until_ns; });
    const std::string out = run("screen 1920 1080\n"
                                "at 1s notify 2 Quiet\n"
                                "at 3s notify 2 Loud\n"
                                "at 4s quit\n");
    EXPECT_EQ(std::string::npos, out.find("toast [Quiet]")) << out;
    EXPECT_NE(std::string::npos, out.find("taskbar: toast [Loud] ")) << out;
    EXPECT_NE(std::string::npos, out.find(" prio=2 n=1\n")) << out;
}

// Pictures for people: the calendar light and dark at scales 1 and 2 side
// by side (build/popup-calendar.png), and a screen with the clock's tooltip
// and a toast (build/popup-tooltip-toast.png).
TEST_F(TipsRun, PictureOfTheCalendarLightAndDarkAtTwoScales) {
    constexpr int MARGIN = 8;
    constexpr std::uint32_t BACKDROP = 0x808080;
    const char* rect_keys[4] = {"x", "y", "w", "h"};
    // Screens just large enough, so that the runs stay quick.
    struct Variant {
        int scale;
        bool dark;
        int w, h;
    };
    const Variant variants[] = {
        {1, false, 400, 400}, {1, true, 400, 400}, {2, false, 640, 780}, {2, true, 640, 780}};
    std::vector<std::vector<std::uint32_t>> crops;
    std::vector<long> sizes; // w, h of each crop
    for (const Variant& v : variants) {
        SCOPED_TRACE(std::to_string(v.scale) + (v.dark ? " dark" : " light"));
        again();
        root_.put("/etc/theme.conf", std::string("mode=") + (v.dark ? "dark" : "light") +
                                         "\nscheme=slate\nshape=rounded\ntransparency=off\n");
        // The toolkit's colours are taken once per process: take this run's.
        theme::load(false);
        bridge::load_palette();
        screen::reset(); // the scale is the scenario's
        const std::string shot = path("cal.png");
        const int W = v.w, H = v.h;
        const std::string out = run("screen " + std::to_string(W) + " " + std::to_string(H) + "\nscale " +
                                    std::to_string(v.scale) +
                                    "\nclock 2026-03-14 10:00:00\n"
                                    "at 500ms click " +
                                    std::to_string(W - 30) + " " + std::to_string(H - 12) +
                                    "\n"
                                    "at 800ms screenshot " +
                                    shot + "\nat 900ms quit\n");
        long cal[4];
        ASSERT_TRUE(line_values(out, "calpop: open today=2026-3-14", rect_keys, cal)) << out;
        EXPECT_EQ(296 * v.scale, cal[2]);
        EXPECT_EQ(350 * v.scale, cal[3]);
        // The rows stand centred: "<" as far from the left edge as ">"
        // from the right, and the Today button 266 wide under them.
        long prev[4], next[4], today[4];
        ASSERT_TRUE(line_values(out, "calpop: rect name=prev", rect_keys, prev)) << out;
        ASSERT_TRUE(line_values(out, "calpop: rect name=next", rect_keys, next)) << out;
        ASSERT_TRUE(line_values(out, "calpop: rect name=today", rect_keys, today)) << out;
        EXPECT_EQ(prev[0] - cal[0], cal[0] + cal[2] - next[0] - next[2]);
        EXPECT_EQ(266 * v.scale, today[2]);
        EXPECT_EQ(prev[0], today[0]);
        EXPECT_EQ(next[0] + next[2], today[0] + today[2]);
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(testsupport::read_png(shot, &px, &w, &h));
        ASSERT_LE(cal[0] + cal[2], w);
        ASSERT_LE(cal[1] + cal[3], h);
        // The bubble's inside is light or dark with the scheme.
        const std::uint32_t inside = at(px, w, cal[0] + cal[2] / 2, cal[1] + cal[3] - 4 * v.scale);
        const int sum = red(inside) + int(inside >> 8 & 0xFF) + blue(inside);
        if (v.dark)
            EXPECT_LT(sum, 3 * 96);
        else
            EXPECT_GT(sum, 3 * 160);
        // Today's number is readable on its accent disc: the strongest
        // ink inside the disc stands at least 4.5:1 against the disc.
        long cell[4];
        ASSERT_TRUE(line_values(out, "calpop: rect name=cell", rect_keys, cell)) << out;
        const long side = std::min(cell[2], cell[3]), dx = cell[0] - cell[2] + (cell[2] - side) / 2,
                   dy = cell[1] + (cell[3] - side) / 2;
        const std::uint32_t disc = at(px, w, dx + side / 2, dy + 2 * v.scale);
        u64 best = 0;
        for (long y = dy + side / 4; y < dy + side * 3 / 4; ++y)
            for (long x = dx + side / 4; x < dx + side * 3 / 4; ++x)
                best = std::max(best, theme::contrast_ratio(at(px, w, x, y), disc));
        EXPECT_GE(best, 450u) << "today's number on its disc " << std::hex << disc;
        // The month's name and the arrows' labels are inked in every panel:
        // each box holds a pixel that stands out from the box's own ground.
        for (const long* box : {prev, next}) {
            const std::uint32_t ground = at(px, w, box[0] + 3 * v.scale, box[1] + 3 * v.scale);
            u64 ink = 0;
            for (long y = box[1]; y < box[1] + box[3]; ++y)
                for (long x = box[0]; x < box[0] + box[2]; ++x)
                    ink = std::max(ink, theme::contrast_ratio(at(px, w, x, y), ground));
            EXPECT_GE(ink, 300u) << "an arrow's label on " << std::hex << ground;
        }
        const long title_x = prev[0] + prev[2], title_w = next[0] - title_x;
        const std::uint32_t title_ground = at(px, w, title_x + title_w / 2, prev[1] + 2 * v.scale);
        u64 title_ink = 0;
        for (long y = prev[1]; y < prev[1] + prev[3]; ++y)
            for (long x = title_x; x < title_x + title_w; ++x)
                title_ink = std::max(title_ink, theme::contrast_ratio(at(px, w, x, y), title_ground));
        EXPECT_GE(title_ink, 300u) << "the month's name on " << std::hex << title_ground;
        std::vector<std::uint32_t> crop(std::size_t(cal[2] * cal[3]));
        for (long y = 0; y < cal[3]; ++y)
            for (long x = 0; x < cal[2]; ++x)
                crop[std::size_t(y * cal[2] + x)] = at(px, w, cal[0] + x, cal[1] + y);
        crops.push_back(std::move(crop));
        sizes.push_back(cal[2]);
        sizes.push_back(cal[3]);
    }
    long sheet_w = MARGIN, sheet_h = 0;
    for (std::size_t i = 0; i < crops.size(); ++i) {
        sheet_w += sizes[2 * i] + MARGIN;
        sheet_h = std::max(sheet_h, sizes[2 * i + 1] + 2 * MARGIN);
    }
    std::vector<std::uint32_t> sheet(std::size_t(sheet_w * sheet_h), BACKDROP);
    long left = MARGIN;
    for (std::size_t i = 0; i < crops.size(); ++i) {
        const long cw = sizes[2 * i], ch = sizes[2 * i + 1];
        for (long y = 0; y < ch; ++y)
            for (long x = 0; x < cw; ++x)
                sheet[std::size_t((MARGIN + y) * sheet_w + left + x)] = crops[i][std::size_t(y * cw + x)];
        left += cw + MARGIN;
    }
    EXPECT_TRUE(host::png::write((std::string(TEST_BINARY_DIR) + "/popup-calendar.png").c_str(), sheet.data(),
                                 int(sheet_w), int(sheet_h), int(sheet_w)));
}

// The tooltip over the clock and a toast at once.
TEST_F(TipsRun, PictureOfTheTooltipAndAToast) {
    constexpr int W = 800, H = 300;
    const char* rect_keys[4] = {"x", "y", "w", "h"};
    const std::string shot = path("tips.png");
    const std::string out = run("screen " + std::to_string(W) + " " + std::to_string(H) +
                                "\nclock 2026-03-14 10:00:00\n"
                                "at 300ms move " +
                                std::to_string(W - 30) + " " + std::to_string(H - 12) +
                                "\n"
                                "at 500ms notify 2 Backup finished: 12 files in \xC3\xA9t\xC3\xA9 photos\n"
                                "at 1200ms screenshot " +
                                shot + "\nat 1300ms quit\n");
    long tip[4], toast[4];
    ASSERT_TRUE(line_values(out, "wlib: tip [10:00]", rect_keys, tip)) << out;
    ASSERT_TRUE(line_values(out, "taskbar: toast [Backup", rect_keys, toast)) << out;
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(testsupport::read_png(shot, &px, &w, &h));
    // The toast's accent stripe of a level-2 notification, left of its text.
    const std::uint32_t stripe = at(px, w, toast[0] + 1, toast[1] + toast[3] / 2);
    EXPECT_GT(blue(stripe), red(stripe) + 60);
    EXPECT_NE(at(px, w, tip[0] + 3, tip[1] + tip[3] / 2), at(px, w, tip[0] + 3, tip[1] - 6));
    EXPECT_TRUE(host::png::write((std::string(TEST_BINARY_DIR) + "/popup-tooltip-toast.png").c_str(),
                                 px.data(), w, h, w));
}

} // namespace
