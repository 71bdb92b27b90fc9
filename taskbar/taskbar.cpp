// The bar module's state record and its reset.
#include "taskbar/taskbar_internal.h"

namespace taskbar {

State g{};

void reset() {
    g = State{};
}

} // namespace taskbar
