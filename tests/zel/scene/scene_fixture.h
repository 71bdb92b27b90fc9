// Scene tests: a scene and a style sheet over a small canvas with the demo
// root's sans face; the scene's dispatch tables are put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ui_fixture.h"
#include "zel/draw/effect.h"
#include "zel/scene/scene.h"
#include "zel/scene/stylesheet.h"

namespace scenetest {

// A scene and a sheet, given back and put back by the destructor.
struct Parts {
    scene::Scene s;
    stylesheet::Stylesheet sheet;
    Parts() {
        scene::init(&s);
        stylesheet::init(&sheet);
    }
    ~Parts() {
        scene::release(&s);
        scene::set_element_painters(nullptr);
        scene::set_scroll_ops(nullptr);
    }
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;
};

class SceneUi : public uitest::Fonts {
  protected:
    static constexpr int W = 320, H = 240;
    void SetUp() override {
        uitest::Fonts::SetUp();
        if (HasFatalFailure()) return;
        ui = std::make_unique<uitest::Ui>(W, H);
        painter::set_font(&ui->p, sans);
        parts = std::make_unique<Parts>();
        s = &parts->s;
        sheet = &parts->sheet;
    }
    void TearDown() override {
        parts.reset();
        ui.reset();
        uitest::Fonts::TearDown();
    }
    uictx::UiContext* ctx() { return &ui->ctx; }
    void frame(double w = W, double h = H) { scene::frame(s, ctx(), sheet, 0, 0, w, h); }
    // A node of a kind under a parent with a fixed logical size.
    std::uint64_t sized(std::uint64_t parent, std::uint32_t kind, double w, double h) {
        const std::uint64_t id = scene::add_node(s, parent, kind);
        scene::set_fixed_size(s, id, w, h);
        return id;
    }
    std::uint64_t text(std::uint64_t parent, const char* t) {
        const std::uint64_t id = scene::add_node(s, parent, scene::kind_text);
        scene::set_text(s, id, t, std::strlen(t));
        return id;
    }
    scene::SceneNode* at(std::uint64_t id) { return scene::node_at(s, id); }

    std::unique_ptr<uitest::Ui> ui;
    std::unique_ptr<Parts> parts;
    scene::Scene* s = nullptr;
    stylesheet::Stylesheet* sheet = nullptr;
};

} // namespace scenetest
