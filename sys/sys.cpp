#include "sys/sys.h"

#include "runtime/kcall.h"

namespace sys {

std::int64_t flag_query(std::uint64_t key) { return kcall::call(1914, key, 0, 0); }

bool high_contrast() { return flag_query(7) == 1; }

} // namespace sys
