// Tests on the demo root's fonts (linked from Debian's DejaVu by
// scripts/link-fonts): where they are, and a fixture that points the
// runtime's root at them and puts font set-up, the text caches, the gamma
// settings and the window library's glyph renderer back as a new process
// has them, before and after each test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/lx.h"
#include "wlib/wlib.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"
#include "zel/text/textcache.h"

namespace textsupport {

inline std::string demo_root() {
    return std::string(TEST_DEMO_ROOT);
}
inline std::string demo_font(const char* name) {
    return demo_root() + "/lib/" + name;
}

// Puts every module a text test touches back as a new process has it.
inline void reset_text_state() {
    glyph::reset();
    textcache::reset();
    text::set_gamma(text::DEFAULT_GAMMA, text::DEFAULT_CONTRAST);
    wlib::glyph_set_renderer(nullptr, nullptr, nullptr);
}

class DemoFonts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(demo_font("sans.ttf")))
            << "the demo root has no fonts: run scripts/link-fonts";
        lx::set_root(demo_root().c_str());
        reset_text_state();
    }
    void TearDown() override { reset_text_state(); }
};

} // namespace textsupport
