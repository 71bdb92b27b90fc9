// Runtime memory services: the page allocator and the byte helpers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rt {

inline constexpr std::size_t PAGE = 4096;

// A zeroed block of at least size bytes, or null when no memory is left.
void* mem_alloc(std::size_t size);
// Gives a block back; size is what the caller allocated.
void mem_free(void* p, std::size_t size);
void mem_fill(void* dst, int value, std::size_t n);
void mem_move(void* dst, const void* src, std::size_t n);

// Makes the next n allocations fail (n = 0 switches it off), once `after`
// more allocations have succeeded.
void mem_fail_next(int n, int after = 0);
// Number of successful allocations so far (lets callers check that a path
// allocates nothing).
std::uint64_t mem_alloc_count();
// Number of blocks given back so far (with the count above: what a path
// still holds).
std::uint64_t mem_free_count();

// Checked size arithmetic: false on overflow.
bool mul_size(std::size_t a, std::size_t b, std::size_t* out);
bool add_size(std::size_t a, std::size_t b, std::size_t* out);

} // namespace rt
