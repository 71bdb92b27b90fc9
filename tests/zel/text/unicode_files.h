// Where the conformance and data files of Debian's unicode-data live.
#pragma once
#include <cstdio>
#include <fstream>
#include <string>

namespace unifiles {

inline std::string path(const char* name) {
    return std::string("/usr/share/unicode/") + name;
}

// Opens a conformance file; false (with a message) when it is absent.
inline bool open(const char* name, std::ifstream& in) {
    in.open(path(name));
    if (!in) {
        std::printf("%s is absent (install unicode-data)\n", path(name).c_str());
        return false;
    }
    return true;
}

} // namespace unifiles
