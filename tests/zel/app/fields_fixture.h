// Painting tests of the app helpers: a canvas with its painter, palette
// and UI context (the scene tests' fixture) made the app window's UI
// context for the test, on the demo root's fonts; the app helpers' flags,
// the app module's windows and the app UI context are put back after.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "../scene/ui_fixture.h"
#include "zel/app/app.h"
#include "zel/app/bridge.h"
#include "zel/app/zel.h"
#include "zel/draw/painter.h"
#include "zel/scene/uictx.h"

namespace fieldstest {

class AppUi : public uitest::Fonts {
  protected:
    void SetUp() override {
        uitest::Fonts::SetUp();
        saved_ = *bridge::app_ui_context();
    }
    void TearDown() override {
        *bridge::app_ui_context() = saved_;
        app::disarm_edit();
        app::set_field_painting(false);
        zel::reset();
        uitest::Fonts::TearDown();
    }
    // A w x h canvas in the role's colour that app painting now draws on.
    uitest::Ui& canvas(int w, int h, bool dark = false, std::uint32_t ground = palette::window_bg) {
        ui_ = std::make_unique<uitest::Ui>(w, h, dark);
        painter::set_font(&ui_->p, sans);
        ui_->ground(ground);
        *bridge::app_ui_context() = ui_->ctx;
        return *ui_;
    }

  private:
    uictx::UiContext saved_{};
    std::unique_ptr<uitest::Ui> ui_;
};

} // namespace fieldstest
