// The calpop popup module; what it does is said in calpop.h. The entries answer as a popup that never opens
// until it is built here.
#include "taskbar/calpop.h"

namespace calpop {

bool init() {
    return true;
}

bool poll() {
    return false;
}

} // namespace calpop
