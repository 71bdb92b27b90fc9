// The taskbar program's main, run by the runtime's process entry.
#include "runtime/lx.h"
#include "runtime/start.h"

int start::program_main(const start::StartupArgs* args) {
    (void)args;
    // Started programs are reaped by the kernel.
    lx::rt_sigaction_ignore(lx::sig_chld);
    return 0;
}
