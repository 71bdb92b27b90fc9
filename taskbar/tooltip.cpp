// The tooltip popup module; what it does is said in tooltip.h. The entries answer as a popup that never opens
// until it is built here.
#include "taskbar/tooltip.h"

namespace tooltip {

bool init() {
    return true;
}

} // namespace tooltip
