/*
 * Hands out whole pages straight from the kernel, one mapping per block with no header, so the
 * caller must keep each block's size and pass it back. Plain globals count successful maps and
 * frees, and two more force failures for tests.
 */
#include "runtime/rt.h"

#include <atomic>
#include <cstring>

#include "runtime/lx.h"

namespace rt {
namespace {

// The process's only atomic operation: a try-lock around the mapping calls.
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
int g_fail_next = 0;
int g_fail_after = 0;
std::uint64_t g_allocs = 0;
std::uint64_t g_frees = 0;

bool try_lock() {
    return !g_lock.test_and_set(std::memory_order_acquire);
}
void unlock() {
    g_lock.clear(std::memory_order_release);
}

// Rounds up to whole pages: 1 gives 4096, 4097 gives 8192. mem_alloc and mem_free must round
// alike, or part of a block would stay mapped.
std::size_t round_pages(std::size_t size) {
    return (size + PAGE - 1) & ~(PAGE - 1);
}

} // namespace

void* mem_alloc(std::size_t size) {
    // The upper bound also keeps round_pages from wrapping.
    if (size == 0 || size > (std::size_t(1) << 46)) return nullptr;
    if (!try_lock()) return nullptr; // single-threaded: only re-entry could hold it
    void* p = nullptr;
    if (g_fail_next > 0 && g_fail_after == 0) {
        --g_fail_next;
    } else {
        long r = lx::mmap(nullptr, round_pages(size), lx::prot_rw, lx::map_private_anon, -1, 0);
        if (!lx::is_error(r)) {
            p = reinterpret_cast<void*>(r);
            ++g_allocs;
            if (g_fail_after > 0) --g_fail_after;
        }
    }
    unlock();
    return p; // fresh anonymous pages are zero
}

void mem_free(void* p, std::size_t size) {
    if (!p || size == 0) return;
    lx::munmap(p, round_pages(size));
    ++g_frees;
}

void mem_fill(void* dst, int value, std::size_t n) {
    if (n) std::memset(dst, value, n);
}

void mem_move(void* dst, const void* src, std::size_t n) {
    if (n) std::memmove(dst, src, n);
}

// With (2, 3) three mappings succeed, then two calls return null; a mapping the kernel refuses
// does not count towards the three.
void mem_fail_next(int n, int after) {
    g_fail_next = n < 0 ? 0 : n;
    g_fail_after = n <= 0 || after < 0 ? 0 : after;
}

std::uint64_t mem_alloc_count() {
    return g_allocs;
}

std::uint64_t mem_free_count() {
    return g_frees;
}

// On overflow *out still receives the wrapped result, so test the return value first.
bool mul_size(std::size_t a, std::size_t b, std::size_t* out) {
    return !__builtin_mul_overflow(a, b, out);
}

bool add_size(std::size_t a, std::size_t b, std::size_t* out) {
    return !__builtin_add_overflow(a, b, out);
}

} // namespace rt
