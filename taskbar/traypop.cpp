// The traypop popup module (see traypop.h). Until its window is built here, the
// entries answer as a popup that never opens.
#include "taskbar/traypop.h"

namespace traypop {

bool init() {
    return true;
}

bool poll() {
    return false;
}

} // namespace traypop
