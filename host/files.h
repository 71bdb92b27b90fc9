// Host stand-in: the machine's files as the scenario sets them up before
// the program starts, and changes to them that other programs make while
// it runs, on the timeline:
//
//   [at T] write-file PATH TEXT... PATH (absolute, under the root) gets the
//                                  words joined by blanks, "\n" in them a
//                                  line break, with a final line break
//   [at T] delete-file PATH        PATH goes away (nothing when it is absent)
//   at T lock PATH                 another program takes the lock (flock) on
//                                  PATH, a folder or file, and holds it
//   at T unlock PATH [after=TIME]  it lets go TIME of real time later
//                                  (default at once; the run's end too)
//
// Set-up lines are applied once the whole file loaded, in their order: a
// scenario refused at a later line leaves the files alone.
// A file is written as a unique new file renamed over the old one, where
// the system would write it: links in its path are followed as the
// system follows them, and one that leads out of the root (or loops) is a
// failed write, never a file outside the root. A path
// with an empty, "." or ".." part, or that does not fit, is refused when
// the scenario is loaded.
#pragma once
#include <string>

namespace host::files {

// Registers the scenario words.
bool install();
// Lets every holder of a lock go, and reaps it.
void reset();

// What the actions do; false (with nothing changed) on a refused path or a
// failed write.
bool write(const std::string& path, const std::string& bytes);
bool remove(const std::string& path);
bool path_ok(const std::string& path);

} // namespace host::files
