// The tooltip popup module (see tooltip.h). Until its window is built here, the
// entries answer as a popup that never opens.
#include "taskbar/tooltip.h"

namespace tooltip {

bool init() {
    return true;
}

} // namespace tooltip
