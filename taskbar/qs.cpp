// The qs popup module; what it does is said in qs.h. The entries answer as a popup that never opens until it
// is built here.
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
