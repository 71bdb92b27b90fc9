// Temporary: stand-ins for calls other branches define, so that this
// branch links on its own. Deleted when the branches are merged.
#include "zel/app/list.h"
#include "zel/app/snapshot.h"
#include "zel/app/zel_internal.h"

namespace zel {

void field_click(i64, i64) {}
u64 field_of_node(u64) {
    return NONE;
}
u64 field_key_event(u64, u64) {
    return 0;
}

} // namespace zel

namespace snapshot {
u64 fill(kabi::A11yNode*, u64, u64, void*) {
    return 0;
}
void action(u64, void*) {}
} // namespace snapshot

namespace zel {} // namespace zel
