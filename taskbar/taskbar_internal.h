// The bar module's one State record, shared by the files the module is cut
// into by concern (taskbar_*.cpp). Each concern keeps its part of the state
// in a record of its own below; nothing outside the module includes this.
#pragma once
#include "taskbar/taskbar.h"

namespace taskbar {

// ---- Settings file -------------------------------------------------------

struct ConfigState {
    TaskbarConfig conf;
    bool ontop_refused; // the window server refused layer 2
    u64 writes;         // successful writes of the file
    PinsHeldFn pins_held;
    char text[CONF_BYTES]; // the file's text, read or to be written
};

// ---- Metrics and trace ---------------------------------------------------

// No configuration check after a long idle time was made yet.
inline constexpr u64 NO_SECOND = 4294967295u;

struct TraceState {
    bool on;                          // tracing is on (decided once at start-up)
    u64 last_conf_second = NO_SECOND; // wall-clock second of the last idle check
};

// ---- Geometry and screens ------------------------------------------------

struct GeometryState {};

// ---- Tray fields ---------------------------------------------------------

struct FieldsState {};

// ---- Window list, task buttons and symbols -------------------------------

struct TasksState {};

// ---- Tray plugs and text fitting -----------------------------------------

struct PlugsState {};

// ---- Layout and automation -----------------------------------------------

struct LayoutState {};

// ---- Painting --------------------------------------------------------------

struct PaintState {};

// ---- Input, menus, drags and tips ----------------------------------------

struct InputState {};

// ---- Start-up and main loop ----------------------------------------------

struct MainState {};

// --------------------------------------------------------------------------

struct State {
    ConfigState config;
    TraceState trace;
    GeometryState geometry;
    FieldsState fields;
    TasksState tasks;
    PlugsState plugs;
    LayoutState layout;
    PaintState paint;
    InputState input;
    MainState main;
};

extern State g;

} // namespace taskbar
