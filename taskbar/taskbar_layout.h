// The bar's layout and its automation elements. Part of the bar module's
// public declarations, which taskbar.h gathers.
//
// layout() gives every element of the bar its rectangle in bar pixels
// (relative to the bar's top left; bar_rect()'s x and y make them screen
// coordinates): the start button, task view, pins, task buttons, the seven
// tray fields, the plugs, the chevron and the quick area, on a horizontal
// or a vertical bar. It also splits the field texts into lines and fits the
// buttons' titles. An element of width 0 is not shown and cannot be hit;
// every shown element lies inside the bar and no two overlap.
//
// The automation elements mirror the last layout as invisible hit areas of
// the bar window's scene (a11y_build is its scene builder); a11y_activate
// clicks the centre of the element with an id, as the user would:
//
//     taskbar::layout();
//     if (taskbar::chevron_rect().w) ...
//     zel::open_layer_window(..., {taskbar::a11y_build_closure, nullptr});
//     if (u64 r = zel::run_window(0)) taskbar::a11y_activate(r);
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/taskbar_config.h"
#include "taskbar/taskbar_tasks.h"
#include "taskbar/taskbar_types.h"

namespace taskbar {

// A rectangle of the layout, bar pixels.
struct Box {
    u64 x, y, w, h;
};

// A pinned app, in the order of the "pins" setting.
struct Pin {
    char name[PIN_BYTES];
    u64 running; // the first task button of the app (by app_eq), MAX_BUTTONS when none
    u64 x, y, w, h;
};

void layout();
// The room task view takes in a horizontal row: the button and its gap;
// 0 when it is off (and every window keeps its button) or the bar is
// vertical.
u64 taskview_size();
// "tray_group" on and the chevron closed: network and volume collapse to
// bare symbols.
bool tray_collapsed();
Box start_rect();
Box taskview_rect();
Box chevron_rect();
// The grouped network, volume and battery fields ("tray_group", horizontal
// bar only); its y and h are the start button's row.
Box quick_area();
u64 pin_count();
Pin* pin(std::size_t p); // null at or past MAX_PINS
// Flipped by a click on the chevron; while closed with "tray_chevron" on,
// the plugs are hidden.
bool chevron_open();
void set_chevron_open(bool open);
// The network field's image while the icon font cannot draw the status
// symbols (none otherwise), and the faking image beside it. The network
// images module installs both; until then (and after reset) there are none.
using ImageFn = Image (*)();
void set_network_images(ImageFn state_image, ImageFn faking_image);
Image net_image();
Image faking_image();

// Automation ids (user keys of the scene's hit areas).
inline constexpr u64 A11Y_START = 1, A11Y_TASKVIEW = 2, A11Y_CHEVRON = 3, A11Y_PIN = 10, A11Y_BUTTON = 30,
                     A11Y_FIELD = 60, A11Y_PLUG = 80;
inline constexpr std::size_t A11Y_MAX = 48;
inline constexpr std::size_t A11Y_KEY_BYTES = 44; // "taskbar.pin." and a pin's name

struct A11yElement {
    u64 x, y, w, h;
    u64 id;
    const char* label; // a constant text or one of the bar's buffers, not a copy
};

// Appends an element; one of width or height 0, or past A11Y_MAX, is skipped.
void a11y_add(u64 x, u64 y, u64 w, u64 h, u64 id, const char* label);
// The bar's shown elements in reading order.
void a11y_collect();
u64 a11y_count();
const A11yElement* a11y_at(std::size_t k); // k-th in reading order; null past the count
const char* field_name(std::size_t field);
// b comes before a in reading order: higher up, or on the same row further left.
bool a11y_before(const A11yElement& a, const A11yElement& b);
// The element's automation id text, or null.
const char* a11y_key(u64 id);
// The scene builder of the bar window, and the same as a closure function.
void a11y_build();
void a11y_build_closure(void* env);
// Clicks the centre of the element with that id; an unknown id does nothing.
void a11y_activate(u64 id);
// The bar's click handler (bar pixels), which the input module installs;
// until then (and after reset) a click does nothing.
using ClickFn = void (*)(u64 x, u64 y);
void set_click_handler(ClickFn fn);

} // namespace taskbar
