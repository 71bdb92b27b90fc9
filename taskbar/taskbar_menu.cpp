// Context menus of the bar. Until they are built here, a secondary press
// opens no menu and keys pass by.
#include "taskbar/taskbar_internal.h"

namespace taskbar {

void context_menu(u64, u64) {}

void context_result() {}

void menu_key(u64) {}

} // namespace taskbar
