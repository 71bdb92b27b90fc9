// Text on a canvas with a GPU renderer. No renderer is ever attached in
// this system, and until the renderer's glyph atlas exists a run sent here
// draws nothing.
#include "zel/text/text.h"

namespace text {

void gpu_draw_run(gpu::GpuRenderer*, painter::Painter*, const TextStyle*, std::uint32_t, const char*,
                  std::uint64_t, double, double, double, const RunBox*, bool) {}

} // namespace text
