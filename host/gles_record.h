// A GlesApi with no GL behind it: every call appends one line to a log
// ("use_program 3"), so tests can check the exact order of a renderer's
// calls in every build. Names come from one counter starting at 1; uniform
// locations are the position of the name among those asked for; read_pixels
// fills each pixel with its framebuffer position (R = row, G = column, both
// low bytes; B = 0, A = 255), or with transparent black when asked.
//
//     gles_record::Recorder rec;
//     gles_record::init(&rec);
//     gpu::GpuRenderer* g = gpu::create(&rec.api, canvas);
//     EXPECT_EQ(rec.log.back(), "...");
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "abi/gles.h"

namespace gles_record {

struct Recorder {
    gles::GlesApi api;
    std::vector<std::string> log;
    // The bytes of the last buffer_sub_data.
    std::vector<std::uint8_t> last_upload;
    std::vector<std::string> uniform_names;
    std::uint64_t next_name = 1;
    bool fail_compile = false;  // every compile_shader fails with info_text
    bool position_reads = true; // false: read_pixels gives transparent black
    std::string info_text = "0:1(1): error: injected failure";
};

void init(Recorder* r);
// The log lines that start with the word, in order.
std::vector<std::string> lines_of(const Recorder& r, const std::string& word);

} // namespace gles_record
