// The traypop popup module; what it does is said in traypop.h. The entries answer as a popup that never opens
// until it is built here.
#include "taskbar/traypop.h"

namespace traypop {

bool init() {
    return true;
}

bool poll() {
    return false;
}

} // namespace traypop
