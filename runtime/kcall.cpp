#include "runtime/kcall.h"

#include "host/gateway.h"

namespace kcall {

// On this machine the kernel's private calls are answered by the host
// stand-in in the same process.
std::int64_t call(std::uint64_t number, std::uint64_t a1, std::uint64_t a2, std::uint64_t a3, std::uint64_t a4,
                  std::uint64_t a5, std::uint64_t a6) {
    return host::gateway::dispatch(number, a1, a2, a3, a4, a5, a6);
}

} // namespace kcall
