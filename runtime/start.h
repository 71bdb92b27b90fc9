// Process entry: the argument block and the hand-over to the program's main.
//
//   int start::program_main(const start::StartupArgs* args) {   // the program's
//       const char* first = start::arg(args, 1);                 // null when absent
//       ...
//   }
#pragma once
#include <cstdint>

namespace start {

// Word 0 the count, then one pointer per NUL-terminated argument; argument 0
// is the program's path.
struct StartupArgs {
    std::uint64_t count;
    const char* args[1]; // `count` entries follow in the block
};

inline constexpr std::uint64_t ARGS_ADDRESS = 0x535ff000;

using MainFn = int (*)(const StartupArgs*);

// Builds the argument block from argc/argv: at ARGS_ADDRESS when that range
// can be mapped without replacing anything, else anywhere. Null on failure.
const StartupArgs* build_args(int argc, const char* const* argv);
// Argument i, or null past the count.
const char* arg(const StartupArgs* a, std::uint64_t i);
// Starts the machine, builds the argument block, runs main and lets the
// machine finish; returns main's result, or 2 when the machine cannot
// start (a message on standard error says why).
int run(int argc, const char* const* argv, MainFn main);

// The program's entry, which the program defines (the taskbar's is in
// taskbar/main.cpp); the process entry (runtime/entry_main.cpp) runs it.
int program_main(const StartupArgs* args);

} // namespace start
