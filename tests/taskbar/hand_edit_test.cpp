// The settings file edited while the bar runs, end to end: a hand edit or
// another program's write is kept through the bar's drags and pin presses,
// and the bar's own writes never undo what the user did since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_fixture.h"

namespace {

using namespace inputtest;

// A hand edit of the settings file is not lost to a press that holds the
// pins, nor to a bar drag released before the next re-read: at the end the
// bar shows the edit's pins, and the file keeps every key of the edit but
// the edge, which is the drag's.
// The rows: the screens users have, each with a drag to every edge (from
// another edge), and on some a pin press that ends as a click.
struct HandEditRow {
    i64 w, h, scale;
    u64 target; // the edge the drag ends at; EDGE_NONE: a pin press instead
};

// The timeline line that writes the settings file with the text, as
// another program would.
std::string write_conf(const std::string& text) {
    std::string line = "write-file /etc/taskbar.conf " + text;
    for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 2))
        line.replace(at, 1, "\\n");
    return line + "\n";
}

const char* edge_name(u64 e) {
    static const char* const names[] = {"bottom", "top", "left", "right"};
    return names[e];
}

std::vector<HandEditRow> hand_edit_rows() {
    struct Screen {
        i64 w, h, scale;
        bool pin_press;
    };
    const Screen screens[] = {
        {1280, 800, 1, true},   {1366, 768, 1, true},  {1024, 600, 2, true},
        {1920, 1080, 2, false}, {1280, 720, 3, false},
    };
    std::vector<HandEditRow> rows;
    for (const Screen& s : screens) {
        for (u64 e : {taskbar::EDGE_BOTTOM, taskbar::EDGE_TOP, taskbar::EDGE_LEFT, taskbar::EDGE_RIGHT})
            rows.push_back({s.w, s.h, s.scale, e});
        if (s.pin_press) rows.push_back({s.w, s.h, s.scale, taskbar::EDGE_NONE});
    }
    return rows;
}

// Names the row in test listings rather than dumping its bytes.
void PrintTo(const HandEditRow& r, std::ostream* os) {
    *os << r.w << "x" << r.h << " scale " << r.scale << " "
        << (r.target == taskbar::EDGE_NONE ? "pin" : edge_name(r.target));
}

class HandEdit : public Input, public ::testing::WithParamInterface<HandEditRow> {};

TEST_P(HandEdit, IsKept) {
    const HandEditRow r = GetParam();
    const bool drag = r.target != taskbar::EDGE_NONE;
    // The drag starts from the bottom, or from the top when it goes there.
    const u64 from = r.target == taskbar::EDGE_BOTTOM ? taskbar::EDGE_TOP : taskbar::EDGE_BOTTOM;
    const std::string start = std::string("edge=") + edge_name(from);
    const std::string edited = start + "\nheight=40\nclock_seconds=1\npins=mail,editor\n";
    const std::string edit = write_conf(edited.substr(0, edited.size() - 1));
    // No windows: the space between the pins and the tray stays empty.
    boot("screen " + std::to_string(r.w) + " " + std::to_string(r.h) + "\nscale " + std::to_string(r.scale) +
         "\nbattery 80\nvolume 40\nnetwork up 10.0.2.15 255.255.255.0 10.0.2.2\n"
         "write-file /etc/taskbar.conf " +
         start + "\\npins=alpha,beta,gamma\n");
    const std::string pin = at("taskbar: pin alpha ");
    // Empty bar space: midway from the last pin to the tray.
    const Box last = box("taskbar: pin gamma "), tray = box("taskbar: field net ");
    const std::string empty = std::to_string(bx_ + (last.x + last.w + tray.x) / 2) + " " +
                              std::to_string(by_ + last.y + last.h / 2);
    const i64 inset = 5;
    const i64 tx = r.target == taskbar::EDGE_LEFT    ? inset
                   : r.target == taskbar::EDGE_RIGHT ? r.w - inset
                                                     : r.w / 2;
    const i64 ty = r.target == taskbar::EDGE_TOP      ? inset
                   : r.target == taskbar::EDGE_BOTTOM ? r.h - inset
                                                      : r.h / 2;
    const std::string to = std::to_string(tx) + " " + std::to_string(ty);
    // The pin is held across two re-reads; the drag's release comes in the
    // turn the edit lands, before any re-read sees it.
    const std::string out = drag ? play("at 100ms press " + empty + "\nat 200ms move " + to + "\nat 340ms " +
                                        edit + "at 345ms release " + to + "\nat 900ms quit\n")
                                 : play("at 100ms press " + pin + "\nat 150ms " + edit + "at 700ms release " +
                                        pin + "\nat 900ms quit\n");
    const taskbar::TaskbarConfig& c = taskbar::config();
    EXPECT_EQ("mail,editor", std::string(c.pins[0]) + "," + c.pins[1]) << out;
    EXPECT_EQ(2u, c.pin_count);
    ASSERT_NE(nullptr, taskbar::pin(0));
    EXPECT_STREQ("mail", taskbar::pin(0)->name);
    EXPECT_EQ(u64(40 * r.scale), c.height);
    EXPECT_EQ(1u, c.clock_seconds);
    if (drag) {
        const std::string file = conf();
        for (const std::string& key :
             {std::string("\nedge=") + edge_name(r.target) + "\n", std::string("\nheight=40\n"),
              std::string("\nclock_seconds=1\n"), std::string("\npins=mail,editor\n")})
            EXPECT_NE(std::string::npos, ("\n" + file).find(key)) << key << " in\n" << file << out;
        EXPECT_EQ(r.target, c.edge);
        const taskbar::Rect b = taskbar::bar_rect();
        const i64 t = taskbar::vertical() ? b.w : b.h;
        EXPECT_EQ(i64(taskbar::thickness_of(r.target)), t);
        if (!taskbar::vertical()) {
            EXPECT_EQ(i64(40 * r.scale), t);
        }
        EXPECT_EQ(r.target == taskbar::EDGE_TOP || r.target == taskbar::EDGE_BOTTOM ? r.w : t, b.w);
        EXPECT_EQ(r.target == taskbar::EDGE_BOTTOM ? r.h - t : 0, b.y);
        EXPECT_EQ(r.target == taskbar::EDGE_RIGHT ? r.w - t : 0, b.x);
    } else {
        EXPECT_EQ(edited, conf()); // a click writes nothing
        EXPECT_EQ(std::vector<std::string>({"/apps/alpha.apb/start"}), start_paths());
    }
}

INSTANTIATE_TEST_SUITE_P(Input, HandEdit, ::testing::ValuesIn(hand_edit_rows()), [](const auto& p) {
    const HandEditRow& r = p.param;
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "s" + std::to_string(r.scale) +
           (r.target == taskbar::EDGE_NONE ? std::string("PinPressEndingAsAClick")
                                           : std::string("EdgeDragTo") + edge_name(r.target));
});

// The pins under the bar's own writes and other programs' edits: a drag
// pressed soon after the last one wrote the file keeps its order; a write
// by another program during a drag that leaves the pins as the press found
// them keeps the drag's order and gives the program's other settings; an
// edit of the pins alone, or of the alignment alone, is laid out at the next
// re-read; a pin pressed while an edit shrinks the bar is the pin clicked,
// though the press point now lies over another pin; a write that leaves the
// pins as they were lands 10 ms before the drop, after the last re-read,
// and the drop is kept with the write's other key; a press 11 ms after a
// drop, within one turn, starts a second drag that keeps the first.
enum class PinCase {
    TwoDrags,
    SamePinsWritten,
    PinsEdited,
    AlignEdited,
    ShrunkUnderPress,
    EditAtPinClick,
    EditAtBarPress,
    WrittenJustBeforeTheDrop,
    PressedRightAfterTheDrop
};

struct PinEditRow {
    i64 w, h, scale;
    PinCase what;
    i64 gap_ms; // two drags: from the first release to the second press
};

std::vector<PinEditRow> pin_edit_rows() {
    std::vector<PinEditRow> rows;
    for (i64 gap : {50, 120, 200, 280, 400})
        rows.push_back({1366, 768, 1, PinCase::TwoDrags, gap});
    rows.push_back({1024, 600, 2, PinCase::TwoDrags, 150});
    rows.push_back({1920, 1080, 2, PinCase::TwoDrags, 100});
    for (PinCase c : {PinCase::SamePinsWritten, PinCase::PinsEdited, PinCase::AlignEdited,
                      PinCase::ShrunkUnderPress, PinCase::EditAtPinClick, PinCase::EditAtBarPress,
                      PinCase::WrittenJustBeforeTheDrop, PinCase::PressedRightAfterTheDrop}) {
        rows.push_back({1366, 768, 1, c, 0});
        rows.push_back({1024, 600, 2, c, 0});
    }
    rows.push_back({1280, 720, 3, PinCase::SamePinsWritten, 0});
    return rows;
}

const char* pin_case_name(PinCase c) {
    static const char* const names[] = {"TwoDrags",
                                        "SamePinsWrittenDuringADrag",
                                        "PinsAloneEdited",
                                        "AlignAloneEdited",
                                        "PinPressedWhileAnEditShrinksTheBar",
                                        "EditLandsAsAPinClickEnds",
                                        "EditLandsAsABarPressEndsInPlace",
                                        "WrittenJustBeforeTheDrop",
                                        "PressedRightAfterTheDrop"};
    return names[static_cast<int>(c)];
}

void PrintTo(const PinEditRow& r, std::ostream* os) {
    *os << r.w << "x" << r.h << " scale " << r.scale << " " << pin_case_name(r.what) << " " << r.gap_ms
        << "ms";
}

class PinEdit : public Input, public ::testing::WithParamInterface<PinEditRow> {
  protected:
    // The pins the bar shows, joined by ",".
    static std::string shown_pins() {
        std::string v;
        for (u64 i = 0; i < taskbar::pin_count(); ++i)
            v += (i ? "," : "") + std::string(taskbar::pin(i)->name);
        return v;
    }
    // The pins line of the file, or "" when it has none.
    std::string file_pins() const {
        const std::string file = "\n" + conf();
        const std::size_t at = file.rfind("\npins=");
        return at == std::string::npos ? "" : file.substr(at + 6, file.find('\n', at + 1) - at - 6);
    }
};

TEST_P(PinEdit, IsShownAndKept) {
    const PinEditRow r = GetParam();
    const std::string screen = "screen " + std::to_string(r.w) + " " + std::to_string(r.h) + "\nscale " +
                               std::to_string(r.scale) +
                               "\nbattery 80\nvolume 40\nnetwork up 10.0.2.15 255.255.255.0 10.0.2.2\n";
    const i64 step = 6 * r.scale; // far enough to start a pin drag
    switch (r.what) {
    case PinCase::TwoDrags: {
        boot(screen + write_conf("pins=files,mail,alpha"));
        // files onto mail's place, then on from there (where files now is)
        // onto alpha's; the second press comes gap_ms after the first
        // write and is held across a re-read.
        const std::string first = at("taskbar: pin files "), second = at("taskbar: pin mail "),
                          third = at("taskbar: pin alpha ");
        const i64 t2 = 250 + r.gap_ms;
        const auto ms = [](i64 t) { return "at " + std::to_string(t) + "ms "; };
        const std::string out = play(
            ms(100) + "press " + first + "\n" + ms(150) + "move " + at("taskbar: pin files ", step) + "\n" +
            ms(200) + "move " + second + "\n" + ms(250) + "release " + second + "\n" + ms(t2) + "press " +
            second + "\n" + ms(t2 + 50) + "move " + at("taskbar: pin mail ", step) + "\n" + ms(t2 + 100) +
            "move " + third + "\n" + ms(t2 + 400) + "release " + third + "\n" + ms(t2 + 700) + "quit\n");
        EXPECT_EQ(std::vector<std::string>({"taskbar: pin folge mail,files,alpha written=1",
                                            "taskbar: pin folge mail,alpha,files written=1"}),
                  traced(out, "taskbar: pin folge "))
            << out;
        EXPECT_EQ("mail,alpha,files", shown_pins()) << out;
        EXPECT_EQ("mail,alpha,files", file_pins()) << conf();
        EXPECT_EQ(2u, taskbar::config_writes());
        break;
    }
    case PinCase::SamePinsWritten: {
        boot(screen + write_conf("pins=alpha,beta,gamma"));
        const std::string out =
            play("at 100ms press " + at("taskbar: pin alpha ") + "\nat 150ms move " +
                 at("taskbar: pin alpha ", step) + "\nat 200ms move " + at("taskbar: pin beta ") +
                 "\nat 250ms " + write_conf("edge=bottom\nclock_seconds=1\npins=alpha,beta,gamma") +
                 "at 700ms release " + at("taskbar: pin beta ") + "\nat 900ms quit\n");
        EXPECT_EQ("beta,alpha,gamma", shown_pins()) << out;
        EXPECT_EQ("beta,alpha,gamma", file_pins()) << conf();
        EXPECT_EQ(1u, taskbar::config().clock_seconds);
        EXPECT_NE(std::string::npos, conf().find("\nclock_seconds=1\n")) << conf();
        break;
    }
    case PinCase::PinsEdited:
    case PinCase::AlignEdited: {
        boot(screen + write_conf("pins=alpha,beta,gamma"));
        const bool pins = r.what == PinCase::PinsEdited;
        const Box was = box("taskbar: pin alpha ");
        // The edit comes after the first periodic turn, whose new theme
        // lays the bar out anyway, and nothing else changes after it.
        const std::string out =
            play("at 400ms " + write_conf(pins ? "pins=gamma,alpha" : "pins=alpha,beta,gamma\nalign=center") +
                 "at 1000ms quit\n");
        EXPECT_EQ(pins ? "gamma,alpha" : "alpha,beta,gamma", shown_pins()) << out;
        ASSERT_LT(0u, taskbar::pin_count());
        if (pins)
            EXPECT_EQ(u64(was.x), taskbar::pin(0)->x) << out; // gamma laid out first
        else
            EXPECT_LT(u64(was.x), taskbar::pin(0)->x) << out; // the row centred
        EXPECT_EQ(0u, taskbar::config_writes());
        break;
    }
    case PinCase::ShrunkUnderPress: {
        const std::string before = "height=48\npins=alpha,beta,gamma";
        const std::string after = "height=28\npins=alpha,beta,gamma";
        boot(screen + write_conf(before));
        // In the pin's upper half, so that the point stays on the thinner bar.
        const Box a = box("taskbar: pin alpha ");
        const i64 px = a.x + a.w / 2, py = a.y + a.h / 4;
        const std::string point = std::to_string(bx_ + px) + " " + std::to_string(by_ + py);
        const std::string out = play("at 100ms press " + point + "\nat 150ms " + write_conf(after) +
                                     "at 700ms release " + point + "\nat 900ms quit\n");
        ASSERT_EQ(u64(28 * r.scale), taskbar::config().height) << out;
        // The press point now lies on another pin: the click is still alpha's.
        const u64 now_there = taskbar::pin_at(u64(px), u64(py));
        EXPECT_TRUE(now_there != 0 && now_there < taskbar::pin_count()) << px << " " << py << "\n" << out;
        EXPECT_EQ(std::vector<std::string>({"/apps/alpha.apb/start"}), start_paths()) << out;
        EXPECT_EQ(after + "\n", conf()); // a click writes nothing
        break;
    }
    case PinCase::EditAtPinClick:
    case PinCase::EditAtBarPress: {
        // The edit lands between two periodic re-reads; the release's own
        // re-read is the first to see it.
        boot(screen + write_conf("pins=alpha,beta,gamma"));
        const Box was = box("taskbar: pin alpha "), last = box("taskbar: pin gamma "),
                  tray = box("taskbar: field net ");
        const std::string point = r.what == PinCase::EditAtPinClick
                                      ? at("taskbar: pin alpha ")
                                      : std::to_string(bx_ + (last.x + last.w + tray.x) / 2) + " " +
                                            std::to_string(by_ + last.y + last.h / 2);
        const std::string edited = "edge=top\nheight=40\nalign=center\npins=alpha,beta,gamma";
        const std::string out = play("at 420ms press " + point + "\nat 430ms " + write_conf(edited) +
                                     "at 440ms release " + point + "\nat 1000ms quit\n");
        EXPECT_EQ(taskbar::EDGE_TOP, taskbar::config().edge) << out;
        const taskbar::Rect b = taskbar::bar_rect();
        EXPECT_EQ(0, b.y) << out;
        EXPECT_EQ(i64(40 * r.scale), b.h) << out;
        ASSERT_LT(0u, taskbar::pin_count());
        EXPECT_LT(u64(was.x), taskbar::pin(0)->x) << out; // the row centred
        EXPECT_EQ(r.what == PinCase::EditAtPinClick ? std::vector<std::string>({"/apps/alpha.apb/start"})
                                                    : std::vector<std::string>(),
                  start_paths());
        EXPECT_EQ(edited + "\n", conf()); // nothing moved by the user: nothing written
        break;
    }
    case PinCase::WrittenJustBeforeTheDrop: {
        boot(screen + write_conf("pins=alpha,beta,gamma"));
        const std::string out =
            play("at 100ms press " + at("taskbar: pin alpha ") + "\nat 150ms move " +
                 at("taskbar: pin alpha ", step) + "\nat 200ms move " + at("taskbar: pin beta ") +
                 "\nat 430ms " + write_conf("edge=bottom\nclock_seconds=1\npins=alpha,beta,gamma") +
                 "at 440ms release " + at("taskbar: pin beta ") + "\nat 900ms quit\n");
        EXPECT_EQ(std::vector<std::string>({"taskbar: pin folge beta,alpha,gamma written=1"}),
                  traced(out, "taskbar: pin folge "))
            << out;
        EXPECT_EQ("beta,alpha,gamma", shown_pins()) << out;
        EXPECT_EQ("beta,alpha,gamma", file_pins()) << conf();
        EXPECT_NE(std::string::npos, conf().find("\nclock_seconds=1\n")) << conf();
        EXPECT_EQ(1u, taskbar::config().clock_seconds);
        break;
    }
    case PinCase::PressedRightAfterTheDrop: {
        boot(screen + write_conf("pins=alpha,beta,gamma"));
        // alpha onto beta's place, dropped at 1160 ms; at 1171 ms, in the
        // same turn, a press on that place (alpha now) drags it on to
        // gamma's.
        const std::string first = at("taskbar: pin alpha "), second = at("taskbar: pin beta "),
                          third = at("taskbar: pin gamma ");
        const std::string out =
            play("at 900ms press " + first + "\nat 950ms move " + at("taskbar: pin alpha ", step) +
                 "\nat 1000ms move " + second + "\nat 1160ms release " + second + "\nat 1171ms press " +
                 second + "\nat 1250ms move " + at("taskbar: pin beta ", step) + "\nat 1300ms move " + third +
                 "\nat 1400ms release " + third + "\nat 1700ms quit\n");
        EXPECT_EQ(std::vector<std::string>({"taskbar: pin folge beta,alpha,gamma written=1",
                                            "taskbar: pin folge beta,gamma,alpha written=1"}),
                  traced(out, "taskbar: pin folge "))
            << out;
        EXPECT_EQ("beta,gamma,alpha", shown_pins()) << out;
        EXPECT_EQ("beta,gamma,alpha", file_pins()) << conf();
        EXPECT_TRUE(start_paths().empty()) << out; // no press here was a click
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Input, PinEdit, ::testing::ValuesIn(pin_edit_rows()), [](const auto& p) {
    const PinEditRow& r = p.param;
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "s" + std::to_string(r.scale) +
           pin_case_name(r.what) + (r.gap_ms ? std::to_string(r.gap_ms) + "ms" : std::string());
});

} // namespace
