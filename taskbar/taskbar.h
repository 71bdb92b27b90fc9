// The bar module of /bin/taskbar: the bar's settings file, its metrics and
// trace output, geometry, tray fields, task buttons, pins, layout, painting,
// input and automation, all as module-level state of one process (one bar
// per screen). The popups (quick settings, tray popup, calendar, task view,
// notification centre, tooltip and toast) are modules of their own, in
// popups/.
//
// Use: the program's main calls taskbar::main(args); the modules of the bar
// call each other through the functions declared here. Trace lines go
// through trace/trace_num/trace_end and are written only while tracing is on:
//
//     taskbar::trace("taskbar: conf edge=");
//     taskbar::trace_num(std::int64_t(taskbar::config().edge));
//     taskbar::trace_end();
//
// Conventions: a "none" index is the table size; bar rectangles are
// half-open and an element of width 0 is absent; layout arithmetic is
// unsigned; timers count 10-ms ticks of the monotonic clock.
//
// The declarations are cut by concern into the headers included below, one
// for each part of the bar; a caller includes this one and has them all,
// as the parts call across each other all the time (layout reads the
// fields and buttons, painting and input read the layout). The state sits
// apart in taskbar_internal.h.
#pragma once

#include "taskbar/taskbar_click.h"
#include "taskbar/taskbar_config.h"
#include "taskbar/taskbar_fields.h"
#include "taskbar/taskbar_geometry.h"
#include "taskbar/taskbar_layout.h"
#include "taskbar/taskbar_main.h"
#include "taskbar/taskbar_metrics.h"
#include "taskbar/taskbar_paint.h"
#include "taskbar/taskbar_tasks.h"
#include "taskbar/taskbar_types.h"
