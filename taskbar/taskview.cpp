// The taskview popup module; what it does is said in taskview.h. The entries answer as a popup that never
// opens until it is built here.
#include "taskbar/taskview.h"

namespace taskview {

bool init() {
    return true;
}

bool poll() {
    return false;
}

} // namespace taskview
