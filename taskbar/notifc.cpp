// The notifc popup module (see notifc.h). Until its window is built here, the
// entries answer as a popup that never opens.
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
