// Reads a PNG file (a screenshot) back as 0x00RRGGBB pixels, row by row.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

inline bool read_png(const std::string& path, std::vector<std::uint32_t>* px, int* w, int* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_BGRA;
    *w = int(img.width);
    *h = int(img.height);
    px->assign(std::size_t(*w) * std::size_t(*h), 0);
    bool ok = png_image_finish_read(&img, nullptr, px->data(), 0, nullptr) != 0;
    for (auto& p : *px)
        p &= 0xFFFFFF;
    return ok;
}

} // namespace testsupport
