// The taskbar program.
#pragma once
#include "runtime/start.h"

namespace taskbar {

int main(const start::StartupArgs* args);

} // namespace taskbar
