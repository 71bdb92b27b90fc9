// The taskbar program's process entry.
#include "runtime/start.h"
#include "taskbar/taskbar.h"

int main(int argc, char** argv) { return start::run(argc, argv, &taskbar::main); }
