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

// The first reading of each file: no bucket was read yet.
inline constexpr u64 NO_BUCKET = 65535;

struct FieldsState {
    TrayField field[TRAY_FIELDS];
    TrayStatus status;
    bool clock_two_lines;
    char clock_line2[FIELD_BYTES];
    u64 tz_bucket = NO_BUCKET;    // 2-second bucket of the last /etc/time.conf reading
    u64 stand_bucket = NO_BUCKET; // 5-second bucket of the last /system/clock.stand reading
};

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
