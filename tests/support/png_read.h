// Reads a PNG file (a screenshot) back as 0x00RRGGBB pixels, row by row.
//
//   std::vector<std::uint32_t> px;
//   int w = 0, h = 0;
//   if (testsupport::read_png(dir + "/shot.png", &px, &w, &h)) ...
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

bool read_png(const std::string& path, std::vector<std::uint32_t>* px, int* w, int* h);

} // namespace testsupport
