// The in-window dialog: closed in every window of this system, so input
// takes nothing and paint draws nothing.
#include "zel/app/dialog.h"

#include "zel/app/zel_internal.h"

namespace dialog {

u64 input(u64, i64, i64, i64, u64) {
    if (!zel::live().dialog.open) return 0;
    // An open dialog would take the event here; none is ever opened.
    return 0;
}

void paint() {}

} // namespace dialog
