// The calpop popup module (see calpop.h). Until its window is built here, the
// entries answer as a popup that never opens.
#include "taskbar/calpop.h"

namespace calpop {

bool init() {
    return true;
}

bool poll() {
    return false;
}

} // namespace calpop
