/*
 * Copies argc and argv into one self-contained mapping and runs the program's main on it, between
 * the machine's start and finish. The block holds the count, the pointers and then the text they
 * point to.
 */
#include "runtime/start.h"

#include <cstring>

#include "runtime/binding.h"
#include "runtime/lx.h"
#include "runtime/rt.h"

namespace start {

const StartupArgs* build_args(int argc, const char* const* argv) {
    if (argc < 0) argc = 0;
    // For the arguments "a" and "bc" this is 3 words, 24 bytes, plus 2 + 3 bytes of text: 29,
    // mapped as one page.
    std::size_t words = 1 + std::size_t(argc);
    std::size_t size = words * sizeof(std::uint64_t);
    for (int i = 0; i < argc; ++i)
        size += std::strlen(argv[i]) + 1;
    std::size_t len = (size + rt::PAGE - 1) & ~(rt::PAGE - 1);
    long r = lx::mmap(reinterpret_cast<void*>(ARGS_ADDRESS), len, lx::prot_rw,
                      lx::map_private_anon | lx::map_fixed_noreplace, -1, 0);
    if (lx::is_error(r) || std::uint64_t(r) != ARGS_ADDRESS) {
        // Older kernels ignore the no-replace flag and map elsewhere.
        if (!lx::is_error(r)) lx::munmap(reinterpret_cast<void*>(r), len);
        r = lx::mmap(nullptr, len, lx::prot_rw, lx::map_private_anon, -1, 0);
        if (lx::is_error(r)) return nullptr;
    }
    auto* base = reinterpret_cast<std::uint64_t*>(r);
    char* text = reinterpret_cast<char*>(base + words);
    base[0] = std::uint64_t(argc);
    for (int i = 0; i < argc; ++i) {
        std::size_t n = std::strlen(argv[i]) + 1;
        std::memcpy(text, argv[i], n);
        // An absolute address, so the block works wherever it was mapped.
        base[1 + i] = reinterpret_cast<std::uint64_t>(text);
        text += n;
    }
    return reinterpret_cast<const StartupArgs*>(base);
}

const char* arg(const StartupArgs* a, std::uint64_t i) {
    if (!a || i >= a->count) return nullptr;
    // Read as plain words because args is declared with a single element.
    const std::uint64_t* words = reinterpret_cast<const std::uint64_t*>(a);
    return reinterpret_cast<const char*>(words[1 + i]);
}

int run(int argc, const char* const* argv, MainFn main) {
    if (!binding::start()) return 2;
    const StartupArgs* a = build_args(argc, argv);
    if (!a) return 1;
    int status = main(a);
    // A failed finish only replaces a result of 0; an error from main is kept.
    if (!binding::finish() && status == 0) status = 1;
    return status;
}

} // namespace start
