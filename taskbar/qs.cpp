// The qs popup module (see qs.h). Until its window is built here, the
// entries answer as a popup that never opens.
#include "taskbar/qs.h"

namespace qs {

bool init() {
    return true;
}

bool poll() {
    return false;
}

void retheme() {}

} // namespace qs
