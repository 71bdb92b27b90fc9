// Scene tooltips: nothing carries a tooltip text here, so the delay never
// ends in one being shown.
#include "zel/app/scenetip.h"

namespace scenetip {

void hide() {}

void paint() {
    // Draws only while a tooltip is shown, which never happens here.
}

void pointer_moved(i64, i64) {}

void tick() {}

bool shown() {
    return false;
}

} // namespace scenetip
