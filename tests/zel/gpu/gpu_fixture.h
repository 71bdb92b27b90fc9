// A canvas and a renderer over the recording GL table.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host/gles_record.h"
#include "zel/draw/canvas.h"
#include "zel/draw/gpu.h"

namespace gputest {

// A log line as the recorder writes it.
inline std::string L(const char* name, std::initializer_list<long long> args) {
    std::string s = name;
    for (long long a : args)
        s += " " + std::to_string(a);
    return s;
}

struct Recorded {
    canvas::Canvas c;
    gles_record::Recorder rec;
    gpu::GpuRenderer* g = nullptr;
    std::size_t mark = 0;
    Recorded(int w, int h) {
        canvas::clear_record(&c);
        EXPECT_TRUE(canvas::init(&c, w, h));
        gles_record::init(&rec);
        g = gpu::create(&rec.api, &c);
        mark = rec.log.size();
    }
    ~Recorded() {
        gpu::destroy(g);
        canvas::free(&c);
    }
    // The calls since the last look.
    std::vector<std::string> since() {
        std::vector<std::string> out(rec.log.begin() + long(mark), rec.log.end());
        mark = rec.log.size();
        return out;
    }
};

} // namespace gputest
