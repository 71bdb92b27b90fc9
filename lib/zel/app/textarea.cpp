// The text area: its buffer lives in the live window's state; without a
// text area node, clicks and keys do nothing.
#include "zel/app/textarea.h"

#include "zel/app/zel_internal.h"

namespace textarea {

char* buffer() {
    zel::TextArea& t = zel::live().textarea;
    t.text[zel::TEXTAREA_BYTES - 1] = '\0';
    return t.text;
}

void click(i64, i64) {
    // Only a focused text area takes a click; none is ever placed here.
}

void key(u64, i64) {}

} // namespace textarea
