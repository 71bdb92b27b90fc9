// The taskbar program's main, run by the runtime's process entry: the
// process exits with the bar's status (0, or 1 when start-up failed).
#include "runtime/start.h"
#include "taskbar/taskbar.h"

int start::program_main(const start::StartupArgs* args) {
    return taskbar::main(args);
}
