// The bar's trace writers: every piece is one write to standard output,
// and nothing is written while tracing is off.
#include "runtime/trace.h"
#include "taskbar/taskbar_internal.h"

namespace taskbar {

bool trace_on() {
    return g.trace.on;
}

void trace(const char* text) {
    if (g.trace.on && text) ::trace::put_text(text);
}

void trace_outside(const char* text, std::size_t n) {
    if (g.trace.on && text) ::trace::put_outside(text, n);
}

void trace_num(i64 n) {
    if (g.trace.on) ::trace::put_num(n);
}

void trace_end() {
    if (g.trace.on) ::trace::put_text("\n");
}

} // namespace taskbar
