// Where the conformance and data files of Debian's unicode-data live.
#pragma once
#include <fstream>
#include <string>

namespace unifiles {

inline std::string path(const char* name) {
    return std::string("/usr/share/unicode/") + name;
}

// Opens a conformance file. The set-up installs unicode-data, so a file
// that is absent is a failure of the test, never a skip:
//   ASSERT_TRUE(unifiles::open("BidiTest.txt", in)) << unifiles::absent("BidiTest.txt");
inline bool open(const char* name, std::ifstream& in) {
    in.open(path(name));
    return bool(in);
}
inline std::string absent(const char* name) {
    return path(name) + " is absent (scripts/setup installs unicode-data)";
}

} // namespace unifiles
