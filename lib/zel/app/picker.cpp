// Pickers: without a picker in the window, presses and drags find none.
#include "zel/app/picker.h"

#include "zel/app/zel_internal.h"

namespace picker {

u64 press(i64, i64) {
    // The table is empty in this system (count 0): nothing is pressed.
    return 0;
}

void drag(i64, i64) {
    // A drag continues only the picker of drag; it stays none here.
}

} // namespace picker
