// The process entry: starts the machine and hands over to the program's
// declared entry (runtime/start.h).
#include "runtime/start.h"

int main(int argc, char** argv) {
    return start::run(argc, argv, &start::program_main);
}
