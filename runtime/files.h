// Whole-file helpers over the Linux facade.
#pragma once
#include <cstddef>

namespace files {

// Reads at most cap bytes of the file; the byte count or a negative error.
long read_all(const char* path, void* buf, std::size_t cap);
// Writes all n bytes to fd, retrying short writes; 0 or a negative error.
long write_all(int fd, const void* data, std::size_t n);
// Replaces the file whole: writes "<path>.new" beside it and renames it over
// the old one, so an interrupted write leaves the old or the new file, never
// a part of either. 0 or a negative error.
long replace(const char* path, const void* data, std::size_t n);
// Marker files: opened read-only and closed at once.
bool exists(const char* path);

} // namespace files
