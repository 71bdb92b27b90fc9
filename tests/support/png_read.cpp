// Compiled with the build's optimisation, unlike the tests' own code: the
// end-to-end grids read back thousands of full-screen screenshots.
#include "png_read.h"

#include <png.h>
#include <sys/mman.h>

#include <cstdint>

namespace testsupport {
namespace {

// A huge page's size on x86-64, and the least picture worth asking one for.
constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;

// Asks for huge pages under a new picture's memory before its first touch:
// a grid keeps every full-screen screenshot of a run, and faulting their
// memory in a page at a time was a third of such a test's time.
void prefer_huge_pages(void* data, std::size_t bytes) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (at + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1), to = (at + bytes) & ~(HUGE_PAGE - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // a hint only
}

} // namespace

bool read_png(const std::string& path, std::vector<std::uint32_t>* px, int* w, int* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_BGRA;
    *w = int(img.width);
    *h = int(img.height);
    const std::size_t n = std::size_t(*w) * std::size_t(*h);
    px->clear();
    if (px->capacity() < n) {
        std::vector<std::uint32_t>().swap(*px);
        px->reserve(n);
        prefer_huge_pages(px->data(), n * sizeof(std::uint32_t));
    }
    px->assign(n, 0);
    bool ok = png_image_finish_read(&img, nullptr, px->data(), 0, nullptr) != 0;
    for (auto& p : *px)
        p &= 0xFFFFFF;
    return ok;
}

} // namespace testsupport
