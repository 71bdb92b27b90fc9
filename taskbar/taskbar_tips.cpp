// Tooltip and toast driving. Until it is built here, no tip or toast is
// shown.
#include "taskbar/taskbar_internal.h"

namespace taskbar {

void toast_poll() {}

} // namespace taskbar
