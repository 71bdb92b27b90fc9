// A drawing table that records the calls the library's painters make (and
// then draws them with the software painter), with switches that make a
// call refuse; installed for one test and restored after it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wlib/wlib.h"

namespace wlibtest {

// Every drawing call is flattened into this one shape, with 0 stored where an operation has no
// radius, extra or second colour. The lambdas below fill it by position, so swapping two members
// of the same type would still compile and put the numbers under the wrong names.
struct Call {
    std::string op;
    std::uint64_t x, y, w, h, radius, extra; // extra: thickness, border width, opacity or state
    std::uint32_t colour, other;             // fill or stroke colour; border or second colour
};

// The refuse switches are read after the call has been stored, so a refused call still shows up in
// the list. A test can thus check both that the call was tried and what was drawn in its place.
struct Recorder {
    std::vector<Call> calls;
    bool refuse_panel = false, refuse_square = false, refuse_stroke = false;
    std::vector<bool> radius_log; // each set_radius_log switch

    // Returns copies in call order, so the result stays valid while further calls are recorded; it
    // is empty when the operation was not called.
    std::vector<Call> of(const std::string& op) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
};

// The table holds plain function pointers, and only lambdas without captures convert to those, so
// they reach their state through this function. Being inline, it gives all translation units of
// one program the same static object.
inline Recorder& recorder() {
    static Recorder r;
    return r;
}

// Installs the recording table; the destructor puts the software painter back.
class RecordBridge {
  public:
    // Starting from a fresh Recorder also clears the refuse switches, so a test has to set them
    // after it constructs the bridge.
    RecordBridge() {
        recorder() = Recorder{};
        // The library is given the address of this table, so it must outlive the constructor;
        // static storage sees to that.
        static const wlib::Bridge calls = {
            .fill_panel =
                [](std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint64_t r,
                   std::uint32_t fill, std::uint32_t border, std::uint64_t bw) {
                    recorder().calls.push_back({"fill_panel", x, y, w, h, r, bw, fill, border});
                    if (recorder().refuse_panel) return false;
                    // A border needs both a non-zero colour and a non-zero width. With width 2 and
                    // colour 0 the plain fill is drawn, although the recorded call still carries
                    // the 2.
                    if (border && bw)
                        wlib::soft_round_rect_bordered(x, y, w, h, r, bw, border, fill);
                    else
                        wlib::soft_round_rect(x, y, w, h, r, fill);
                    return true;
                },
            .fill_panel_square =
                [](std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint32_t c) {
                    recorder().calls.push_back({"fill_panel_square", x, y, w, h, 0, 0, c, 0});
                    if (recorder().refuse_square) return false;
                    wlib::soft_fill_rect(x, y, w, h, c);
                    return true;
                },
            .stroke_round_rect =
                [](std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint64_t r,
                   std::uint64_t t, std::uint32_t c) {
                    recorder().calls.push_back({"stroke_round_rect", x, y, w, h, r, t, c, 0});
                    if (recorder().refuse_stroke) return false;
                    wlib::soft_round_ring(x, y, w, h, r, t, c);
                    return true;
                },
            .fill_rect =
                [](std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint32_t c) {
                    recorder().calls.push_back({"fill_rect", x, y, w, h, 0, 0, c, 0});
                    wlib::soft_fill_rect(x, y, w, h, c);
                },
            .hline = nullptr,
            .vline = nullptr,
            .pixel = nullptr,
            .rect_outline =
                [](std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint32_t c) {
                    recorder().calls.push_back({"rect_outline", x, y, w, h, 0, 0, c, 0});
                    wlib::soft_rect_outline(x, y, w, h, c);
                },
            .bevel = nullptr,
            .fill_round_rect =
                [](std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint64_t r,
                   std::uint32_t c) {
                    recorder().calls.push_back({"fill_round_rect", x, y, w, h, r, 0, c, 0});
                    wlib::soft_round_rect(x, y, w, h, r, c);
                },
            .round_outline =
                [](std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint64_t r,
                   std::uint64_t t, std::uint32_t c) {
                    // Recorded without drawing, as are the framed rectangle and the shadow below:
                    // tests can check the arguments of these three but will find no pixels from
                    // them.
                    recorder().calls.push_back({"round_outline", x, y, w, h, r, t, c, 0});
                },
            .framed_round_rect =
                [](std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint64_t r,
                   std::uint64_t t, std::uint32_t frame, std::uint32_t fill) {
                    // The frame colour arrives before the fill but is stored after it, so that
                    // colour means the fill here just as it does for fill_panel.
                    recorder().calls.push_back({"framed_round_rect", x, y, w, h, r, t, fill, frame});
                },
            .soft_shadow =
                [](std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint64_t r,
                   std::uint64_t opacity, std::uint64_t layers, std::uint32_t c) {
                    // The layer count takes the place of the second colour. The cast is required,
                    // because braces reject narrowing from 64 to 32 bits.
                    recorder().calls.push_back(
                        {"soft_shadow", x, y, w, h, r, opacity, c, std::uint32_t(layers)});
                },
            .draw_image = nullptr,
            .draw_icon = nullptr,
            .set_icon_highlight = nullptr,
            .set_radius_log = [](bool on) { recorder().radius_log.push_back(on); },
            .mask_password = nullptr,
            .shaped_width = nullptr,
            .shaped_draw = nullptr,
            .shaped_rtl = nullptr,
        };
        wlib::set_bridge(&calls);
    }
    // This uninstalls whatever table is set rather than bringing back an earlier one, so bridges
    // must not be nested.
    ~RecordBridge() { wlib::set_bridge(nullptr); }
    // A copy would uninstall the table at its own destruction, while the first object was still in
    // use.
    RecordBridge(const RecordBridge&) = delete;
    RecordBridge& operator=(const RecordBridge&) = delete;
};

} // namespace wlibtest
