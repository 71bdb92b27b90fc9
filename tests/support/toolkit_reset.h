// Puts the toolkit, the window library's installed calls and the text
// modules back as a new process has them, for tests that run whole
// programs or toolkit windows one after another in the same process.
//
//   void TearDown() override { testsupport::reset_toolkit(); }
#pragma once
#include "demo_fonts.h"
#include "wlib/widgets.h"
#include "wlib/wlib.h"
#include "zel/app/app.h"
#include "zel/app/zel.h"
#include "zel/scene/widget.h"

namespace testsupport {

inline void reset_toolkit() {
    zel::reset();
    app::reset();
    wlib::reset();
    wlib::set_bridge(nullptr);
    wlib::set_glyph_installer(nullptr);
    wlib::set_field_editor(nullptr);
    widget::set_painter(nullptr);
    textsupport::reset_text_state();
}

} // namespace testsupport
