// The taskview popup module (see taskview.h). Until its window is built here, the
// entries answer as a popup that never opens.
#include "taskbar/taskview.h"

namespace taskview {

bool init() {
    return true;
}

bool poll() {
    return false;
}

} // namespace taskview
