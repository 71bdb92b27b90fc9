#include "sys/theme.h"

namespace theme {

void load_default() {}

} // namespace theme
