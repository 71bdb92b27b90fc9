// A GlesApi on Debian's Mesa: an OpenGL ES 3.0 context made current with
// no display and no surface (EGL's surfaceless platform), drawn in
// software by llvmpipe with Mesa's shader cache off. Only tests link it;
// without EGL at configure time, or when no context can be had, open()
// returns null with the reason.
//
//     std::string why;
//     gles_mesa::Context* gl = gles_mesa::open(&why);
//     if (!gl) GTEST_SKIP() << why;
//     gpu::GpuRenderer* g = gpu::create(gles_mesa::api(gl), canvas);
//     ...
//     gles_mesa::close(gl);
#pragma once
#include <string>

#include "abi/gles.h"

namespace gles_mesa {

struct Context;

Context* open(std::string* why);
gles::GlesApi* api(Context* c);
void close(Context* c);

} // namespace gles_mesa
