#include "taskbar/taskbar.h"

#include "runtime/lx.h"

namespace taskbar {

int main(const start::StartupArgs* args) {
    (void)args;
    // Started programs are reaped by the kernel.
    lx::rt_sigaction_ignore(lx::sig_chld);
    return 0;
}

} // namespace taskbar
