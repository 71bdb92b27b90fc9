/*
 * Writes a block of 32-bit pixels to a file as an 8-bit RGB image through libpng, one converted
 * row at a time. Each failure path frees libpng's structures and closes the file before returning
 * false, though a partly written file stays on disk.
 */
#include "host/png.h"

#include <cstdio>
#include <png.h>
#include <vector>

namespace host::png {

bool write(const char* path, const std::uint32_t* px, int w, int h, int stride) {
    if (w <= 0 || h <= 0 || !px) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp ps = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = ps ? png_create_info_struct(ps) : nullptr;
    if (!info) {
        png_destroy_write_struct(&ps, nullptr);
        std::fclose(f);
        return false;
    }
    std::vector<png_byte> row(std::size_t(w) * 3);
    // libpng reports errors by jumping back here. The row buffer is built before this point, so
    // the jump skips no destructor and the vector is still freed on return.
    if (setjmp(png_jmpbuf(ps))) {
        png_destroy_write_struct(&ps, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(ps, f);
    png_set_IHDR(ps, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(ps, 3);
    png_write_info(ps, info);
    for (int y = 0; y < h; ++y) {
        // The stride counts pixels, not bytes, and may exceed w when the picture is part of a
        // wider buffer.
        const std::uint32_t* src = px + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < w; ++x) {
            row[std::size_t(x) * 3 + 0] = png_byte(src[x] >> 16);
            row[std::size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
            row[std::size_t(x) * 3 + 2] = png_byte(src[x]);
        }
        png_write_row(ps, row.data());
    }
    png_write_end(ps, info);
    png_destroy_write_struct(&ps, &info);
    // Buffered data may reach the disk only at the close, so a full disk can first show here.
    return std::fclose(f) == 0;
}

} // namespace host::png
