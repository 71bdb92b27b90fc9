// The notifc popup module; what it does is said in notifc.h. The entries answer as a popup that never opens
// until it is built here.
#include "taskbar/notifc.h"

namespace notifc {

bool init() {
    return true;
}

bool poll() {
    return false;
}

void set_bell_rect(std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}

} // namespace notifc
