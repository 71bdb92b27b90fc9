// The bar module's one State record, shared by the files the module is cut
// into by concern (taskbar_*.cpp). Each concern keeps its part of the state
// in a record of its own below; nothing outside the module includes this.
#pragma once
#include "taskbar/taskbar.h"

namespace taskbar {

// ---- Settings file -------------------------------------------------------

struct ConfigState {};

// ---- Metrics and trace ---------------------------------------------------

struct TraceState {
    bool on; // tracing is on (decided once at start-up)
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
