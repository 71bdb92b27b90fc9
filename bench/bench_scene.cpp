// The scene's passes on scenes of about 100, 300 and 1,000 nodes: style
// (12 rules), measure, layout and paint, each timed alone (best of many
// runs), with the cost per node so that growth with size shows. A scene is
// a column of rows of ten cards, each a row box holding a label and a
// button, with culling on as the app module has it; the canvas holds every
// card.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "best_time.h"
#include "zel/draw/canvas.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/scene.h"
#include "zel/scene/stylesheet.h"
#include "zel/scene/uictx.h"
#include "zel/text/ttf.h"

namespace {

const char* const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int W = 1600, H = 1200;
// Upper limits, not exact counts: build stops before the card that would pass the limit, so these
// give scenes of 98, 299 and 1,000 nodes.
constexpr std::uint64_t SIZES[] = {100, 300, 1000};
constexpr std::uint64_t CARDS_PER_ROW = 10;
constexpr std::uint32_t CARD = 1, LABEL = 2, ACCENT = 3;
const char* const TEXTS[] = {"Wi-Fi", "Bluetooth", "Battery 87%", "12:45", "Volume", "Night light"};

// Starts by resetting both the scene and the sheet, so main can call it once per size with the
// same two objects.
void build(scene::Scene* s, stylesheet::Stylesheet* sheet, std::uint64_t nodes) {
    scene::reset(s);
    stylesheet::init(sheet);
    const std::uint64_t root = scene::add_box(s, scene::NONE, 0, flex::column, 0, flex::align_start);
    scene::set_gaps(s, root, 4, 4);
    scene::set_padding(s, root, 8, 8, 8, 8);
    std::uint64_t row = scene::NONE;
    // Tests the room before adding: a card takes three nodes (box, label, button), and the first
    // card of a row one more for the row box. For 100, three full rows and the root make 94; card
    // 30 opens a row and gives 98; the next would need 101, so the loop ends.
    for (std::uint64_t i = 0; scene::node_count(s) + 3 + (i % CARDS_PER_ROW == 0) <= nodes; ++i) {
        // True at i = 0, so row is a real box before any card uses it as parent.
        if (i % CARDS_PER_ROW == 0) {
            row = scene::add_box(s, root, 0, flex::row, 0, flex::align_centre);
            scene::set_gaps(s, row, 4, 4);
        }
        const std::uint64_t card =
            scene::add_box(s, row, CARD, flex::row, flex::justify_space_between, flex::align_centre);
        scene::set_fixed_size(s, card, 124, 40);
        scene::set_padding(s, card, 6, 4, 6, 4);
        const char* t = TEXTS[i % 6];
        const std::uint64_t label = scene::add_node(s, card, scene::kind_text);
        scene::set_text(s, label, t, std::strlen(t));
        scene::add_class(s, label, LABEL);
        const std::uint64_t button = scene::add_node(s, card, scene::kind_element);
        scene::set_element_kind(s, button, element::button);
        scene::set_text(s, button, "On", 2);
        // Keys run from 100 upwards, one per card, and are what the key rules below select on.
        scene::set_key(s, button, std::uint32_t(100 + i));
        // With ten cards to a row, this marks the first and sixth button of each.
        if (i % 5 == 0) scene::add_class(s, button, ACCENT);
    }
    style::Style st;
    // Captures st by reference, so each call passes whatever st holds then; hence the style::init
    // before each new set of properties.
    auto rule = [&](stylesheet::Selector sel) { stylesheet::add_rule(sheet, &sel, &st); };
    style::init(&st);
    style::with_background(&st, &st, palette::ref_role(palette::card_bg));
    style::with_radius(&st, &st, 6);
    rule(stylesheet::selector_class(CARD));
    style::init(&st);
    style::with_font(&st, &st, 0, 12);
    rule(stylesheet::selector_class(LABEL));
    style::init(&st);
    style::with_background(&st, &st, palette::ref_role(palette::accent));
    rule(stylesheet::selector_class(ACCENT));
    // No style::init before this one: the hover rule carries the same accent background.
    rule(stylesheet::selector_with_state(stylesheet::selector_class(ACCENT), element::state_hover));
    // Completes the 12 rules after the four class rules. The keys are 100, 107 and so on to 149;
    // the smallest scene ends at key 130, so only five of them match there, while the larger
    // scenes match all eight.
    for (std::uint32_t k = 0; k < 8; ++k) { // rules for keys, as builders add them
        style::init(&st);
        style::with_text_colour(&st, &st, palette::ref_role(palette::text_secondary));
        rule(stylesheet::selector_key(100 + 7 * k));
    }
}

} // namespace

int main() {
    std::ifstream in(FONT, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. Stream buffer iterators read raw bytes, skipping no whitespace.
    std::vector<std::uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that can't be opened and an empty one both end up here.
    if (font.empty()) {
        std::printf("bench_scene: %s missing\n", FONT);
        return 1;
    }
    ttf::FontFace face;
    ttf::face_init(&face);
    ttf::open(&face, font.data(), font.size());
    face.loaded = 1;
    canvas::Canvas c;
    canvas::clear_record(&c);
    painter::Painter p;
    painter::clear_record(&p);
    if (!canvas::init(&c, W, H) || !painter::init(&p, &c, W + 64, H + 64)) return 1;
    painter::set_font(&p, &face);
    palette::Palette pal;
    palette::init(&pal, 0);
    uictx::UiContext ui;
    uictx::init(&ui, &pal, &p);
    scene::Scene s;
    scene::init(&s);
    scene::set_culling(&s, true);
    static stylesheet::Stylesheet sheet;

    std::printf("%-6s %10s %10s %10s %10s   %s\n", "nodes", "style us", "measure us", "layout us", "paint us",
                "ns per node: style measure layout paint");
    for (std::uint64_t n : SIZES) {
        build(&s, &sheet, n);
        // The per-node figures divide by the real count, 98 rather than 100.
        const double count = double(scene::node_count(&s));
        // One untimed whole frame comes before the passes are timed singly.
        scene::frame(&s, &ui, &sheet, 0, 0, W, H);
        // best_ns calls each pass at least six times on the same scene, one warm call and five or
        // more timed, so a pass must bear repeating without a rebuild.
        const double t_style = benchtime::best_ns([&] { scene::style_pass(&s, &sheet); });
        const double t_measure = benchtime::best_ns([&] { scene::measure_pass(&s, &ui); });
        const double t_layout = benchtime::best_ns([&] { scene::layout_pass(&s, &ui, 0, 0, W, H); });
        const double t_paint = benchtime::best_ns([&] { scene::paint_pass(&s, &ui); });
        // Times arrive in nanoseconds: 49,000 over 98 nodes prints as 49.0 us and 500 ns per node.
        // The widths match the heading above the loop.
        std::printf("%-6.0f %10.1f %10.1f %10.1f %10.1f   %7.0f %7.0f %7.0f %7.0f\n", count, t_style / 1e3,
                    t_measure / 1e3, t_layout / 1e3, t_paint / 1e3, t_style / count, t_measure / count,
                    t_layout / count, t_paint / count);
    }
    scene::release(&s);
    canvas::free(&c);
    return 0;
}
