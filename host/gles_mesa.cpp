/*
 * Backs a table of OpenGL ES calls with a real context that has no window or surface. open()
 * forces software drawing, brings up EGL, makes the context current and has fill() set the table;
 * api() lends that table out, and close() undoes it all. The entries carry no state of their own
 * and act on whatever context is current, so they must run on the thread that called open(),
 * before close(). Built without GLES, open() just reports the reason and returns null.
 */
#include "host/gles_mesa.h"

#include <cstdlib>
#include <string>

#if TASKBAR_HAVE_GLES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#endif

namespace gles_mesa {

#if TASKBAR_HAVE_GLES

// Owns the EGL handles and the table, so a pointer from api() is good only until close().
struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    gles::GlesApi api;
};

namespace {

using gles::i32_of;
using gles::u64;

// GL names and enums are 32 bits wide, so the upper half of the word is dropped.
GLuint u(u64 v) {
    return GLuint(v);
}

// The lambdas capture nothing, which lets them convert to plain function pointers; the null beside
// each is the env argument they ignore.
void fill(gles::GlesApi& a) {
    a.create_shader = {[](u64 type, void*) -> u64 { return glCreateShader(u(type)); }, nullptr};
    a.compile_shader = {[](u64 s, const char* src, u64 len, void*) -> u64 {
                            const GLint n = GLint(len);
                            // The length is passed along, so the source need not end in a zero
                            // byte.
                            glShaderSource(u(s), 1, &src, &n);
                            glCompileShader(u(s));
                            GLint ok = 0;
                            glGetShaderiv(u(s), GL_COMPILE_STATUS, &ok);
                            return ok ? 1 : 0;
                        },
                        nullptr};
    a.use_program = {[](u64 p, void*) { glUseProgram(u(p)); }, nullptr};
    a.info_log = {[](u64 o, u64 is_program, char* out, u64 cap, void*) -> u64 {
                      GLsizei n = 0;
                      // GL takes the capacity as a signed 32-bit number; without the clamp a
                      // larger one could turn negative.
                      const GLsizei c = cap > 0x7FFFFFFF ? 0x7FFFFFFF : GLsizei(cap);
                      if (is_program)
                          glGetProgramInfoLog(u(o), c, &n, out);
                      else
                          glGetShaderInfoLog(u(o), c, &n, out);
                      return n < 0 ? 0 : u64(n);
                  },
                  nullptr};
    a.uniform1i = {[](u64 l, u64 v, void*) { glUniform1i(GLint(i32_of(l)), i32_of(v)); }, nullptr};
    // Answers the program's name, or 0 on failure, which GL never uses as a program name. The
    // shaders stay attached, so one deleted afterwards lives on until the program goes.
    a.link_program = {[](u64 vs, u64 fs, void*) -> u64 {
                          const GLuint p = glCreateProgram();
                          glAttachShader(p, u(vs));
                          glAttachShader(p, u(fs));
                          glLinkProgram(p);
                          GLint ok = 0;
                          glGetProgramiv(p, GL_LINK_STATUS, &ok);
                          if (!ok) glDeleteProgram(p);
                          return ok ? p : 0;
                      },
                      nullptr};
    // Sets the uniform of the program in use, so use_program has to come first. The same holds for
    // uniform1i and uniform4fv.
    a.uniform2f = {
        [](u64 l, double x, double y, void*) { glUniform2f(GLint(i32_of(l)), float(x), float(y)); }, nullptr};
    // GL answers -1 for a name the program does not use, so the signed result is packed into a
    // word here and read back with i32_of by the uniform calls. GL ignores a set on location -1.
    a.uniform_location = {
        [](u64 p, const char* name, void*) { return gles::arg_i32(glGetUniformLocation(u(p), name)); },
        nullptr};
    a.gen_buffer = {[](void*) -> u64 {
                        GLuint b = 0;
                        glGenBuffers(1, &b);
                        return b;
                    },
                    nullptr};
    a.bind_buffer = {[](u64 t, u64 b, void*) { glBindBuffer(u(t), u(b)); }, nullptr};
    // A null d reserves the storage and leaves its contents undefined, to be filled by
    // buffer_sub_data.
    a.buffer_data = {[](u64 t, u64 size, const void* d, u64 usage, void*) {
                         glBufferData(u(t), GLsizeiptr(size), d, u(usage));
                     },
                     nullptr};
    a.buffer_sub_data = {[](u64 t, u64 off, const void* d, u64 len, void*) {
                             glBufferSubData(u(t), GLintptr(off), GLsizeiptr(len), d);
                         },
                         nullptr};
    a.gen_vertex_array = {[](void*) -> u64 {
                              GLuint v = 0;
                              glGenVertexArrays(1, &v);
                              return v;
                          },
                          nullptr};
    a.bind_vertex_array = {[](u64 v, void*) { glBindVertexArray(u(v)); }, nullptr};
    // The offset counts bytes into the buffer bound to GL_ARRAY_BUFFER at this moment, although GL
    // takes it as a pointer. Bind the vertex array and the buffer first: the vertex array records
    // both the enabled attribute and its buffer.
    a.attrib_pointer = {[](u64 i, u64 size, u64 stride, u64 off, void*) {
                            glEnableVertexAttribArray(u(i));
                            glVertexAttribPointer(u(i), GLint(size), GL_FLOAT, GL_FALSE, GLsizei(stride),
                                                  reinterpret_cast<const void*>(std::uintptr_t(off)));
                        },
                        nullptr};
    // Divisor 0 advances the attribute per vertex, 1 per instance.
    a.attrib_divisor = {[](u64 i, u64 d, void*) { glVertexAttribDivisor(u(i), u(d)); }, nullptr};
    a.delete_object = {[](u64 k, u64 n, void*) {
                           // The glDelete calls for buffers, vertex arrays and framebuffers take
                           // an array of names, so the name needs an address.
                           GLuint name = u(n);
                           switch (k) {
                           case gles::OBJ_SHADER:
                               glDeleteShader(name);
                               break;
                           case gles::OBJ_PROGRAM:
                               glDeleteProgram(name);
                               break;
                           case gles::OBJ_BUFFER:
                               glDeleteBuffers(1, &name);
                               break;
                           case gles::OBJ_VERTEX_ARRAY:
                               glDeleteVertexArrays(1, &name);
                               break;
                           case gles::OBJ_FRAMEBUFFER:
                               glDeleteFramebuffers(1, &name);
                               break;
                           // An unknown kind is ignored and raises no GL error.
                           default:
                               break;
                           }
                       },
                       nullptr};
    a.gen_texture = {[](void*) -> u64 {
                         GLuint t = 0;
                         glGenTextures(1, &t);
                         return t;
                     },
                     nullptr};
    a.bind_texture = {[](u64 t, u64 n, void*) { glBindTexture(u(t), u(n)); }, nullptr};
    a.active_texture = {[](u64 unit, void*) { glActiveTexture(u(unit)); }, nullptr};
    // The unnamed word before env is not used: GL works out how much to read from the size, format
    // and type, under the unpack settings in force. The literal 0 is the border, which ES requires
    // to be 0.
    a.tex_image_2d = {[](u64 t, u64 l, u64 in, u64 w, u64 h, u64 f, u64 ty, const void* d, u64, void*) {
                          glTexImage2D(u(t), i32_of(l), i32_of(in), i32_of(w), i32_of(h), 0, u(f), u(ty), d);
                      },
                      nullptr};
    a.tex_sub_image_2d = {
        [](u64 t, u64 l, u64 x, u64 y, u64 w, u64 h, u64 f, u64 ty, const void* d, u64, u64 row, void*) {
            // The row length, in pixels, lets a small rectangle be taken out of a wider image: for
            // w = 10 and row = 100 GL skips 90 pixels after each row. A row of 0 means rows of w
            // pixels.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, i32_of(row));
            // With GL's default alignment of 4, rows of 3 one-byte pixels would be read as 4 bytes
            // apart.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(u(t), i32_of(l), i32_of(x), i32_of(y), i32_of(w), i32_of(h), u(f), u(ty), d);
            // Reset because the setting is context-wide and would skew the next tex_image_2d. The
            // alignment stays at 1.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        },
        nullptr};
    a.tex_parameter_i = {[](u64 t, u64 n, u64 v, void*) { glTexParameteri(u(t), u(n), i32_of(v)); }, nullptr};
    a.gen_framebuffer = {[](void*) -> u64 {
                             GLuint f = 0;
                             glGenFramebuffers(1, &f);
                             return f;
                         },
                         nullptr};
    a.bind_framebuffer = {[](u64 t, u64 f, void*) { glBindFramebuffer(u(t), u(f)); }, nullptr};
    a.framebuffer_texture_2d = {[](u64 t, u64 at, u64 tt, u64 tex, u64 l, void*) {
                                    glFramebufferTexture2D(u(t), u(at), u(tt), u(tex), i32_of(l));
                                },
                                nullptr};
    // Passes on GL's status value, not a yes or no; compare it with the complete status.
    a.check_framebuffer_status = {[](u64 t, void*) -> u64 { return glCheckFramebufferStatus(u(t)); },
                                  nullptr};
    // n counts vectors of four, so v must hold 4 * n floats.
    a.uniform4fv = {
        [](u64 l, u64 n, const float* v, void*) { glUniform4fv(GLint(i32_of(l)), GLsizei(n), v); }, nullptr};
    // Reading an error also clears it, so a second call does not repeat it.
    a.get_error = {[](void*) -> u64 { return glGetError(); }, nullptr};
    a.viewport = {
        [](u64 x, u64 y, u64 w, u64 h, void*) { glViewport(i32_of(x), i32_of(y), i32_of(w), i32_of(h)); },
        nullptr};
    a.pixel_store_i = {[](u64 n, u64 v, void*) { glPixelStorei(u(n), i32_of(v)); }, nullptr};
    a.enable = {[](u64 c, void*) { glEnable(u(c)); }, nullptr};
    a.disable = {[](u64 c, void*) { glDisable(u(c)); }, nullptr};
    a.blend_func_separate = {
        [](u64 s, u64 d, u64 sa, u64 da, void*) { glBlendFuncSeparate(u(s), u(d), u(sa), u(da)); }, nullptr};
    a.clear_color = {[](double r, double g, double b, double al, void*) {
                         glClearColor(float(r), float(g), float(b), float(al));
                     },
                     nullptr};
    a.clear = {[](u64 m, void*) { glClear(u(m)); }, nullptr};
    a.finish = {[](void*) { glFinish(); }, nullptr};
    a.draw_arrays_instanced = {[](u64 m, u64 f, u64 c, u64 n, void*) {
                                   glDrawArraysInstanced(u(m), i32_of(f), i32_of(c), i32_of(n));
                               },
                               nullptr};
    // dst must have room for w * h * 4 bytes, and the lowest row comes first. With no surface
    // there is no default framebuffer to read, so a complete framebuffer has to be bound.
    a.read_pixels = {[](u64 x, u64 y, u64 w, u64 h, void* dst, void*) {
                         glPixelStorei(GL_PACK_ALIGNMENT, 1);
                         glReadPixels(i32_of(x), i32_of(y), i32_of(w), i32_of(h), GL_RGBA, GL_UNSIGNED_BYTE,
                                      dst);
                     },
                     nullptr};
    a.delete_texture = {[](u64 n, u64 t, void*) {
                            GLuint name = u(t);
                            // One name is passed by value, so only a count of 1 can be served;
                            // other counts do nothing.
                            if (n == 1) glDeleteTextures(1, &name);
                        },
                        nullptr};
}

} // namespace

// Writes the reason to why, which must not be null, on failure alone.
Context* open(std::string* why) {
    // Software drawing, the same on every machine; the shader cache would
    // write under the home folder.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // An extension entry point, looked up at run time since the EGL library need not export it.
    auto get_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) {
        *why = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    EGLDisplay d = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
        *why = "EGL's surfaceless platform is not available";
        return nullptr;
    }
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig cfg = nullptr;
    EGLint n = 0;
    const EGLint ctx_attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext ctx = EGL_NO_CONTEXT;
    // No surface is ever drawn to, so a context without a config will do
    // where the platform offers none.
    if (eglBindAPI(EGL_OPENGL_ES_API)) {
        // attrs names no surface type, and EGL then asks for window support, which a surfaceless
        // platform may lack. Finding none is still a success with n = 0, hence the check of n.
        if (!eglChooseConfig(d, attrs, &cfg, 1, &n) || n != 1) cfg = EGL_NO_CONFIG_KHR;
        ctx = eglCreateContext(d, cfg, EGL_NO_CONTEXT, ctx_attrs);
    }
    if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        if (ctx != EGL_NO_CONTEXT) eglDestroyContext(d, ctx);
        eglTerminate(d);
        *why = "no OpenGL ES 3.0 context on EGL's surfaceless platform (EGL error " +
               std::to_string(eglGetError()) + ")";
        return nullptr;
    }
    Context* c = new Context;
    c->display = d;
    c->context = ctx;
    // Filling the table calls no GL function; it just stores pointers.
    fill(c->api);
    return c;
}

gles::GlesApi* api(Context* c) {
    return &c->api;
}

void close(Context* c) {
    if (!c) return;
    // The context is released first because EGL only marks a current one for deletion. Ending the
    // display comes after that, since destroying the context still needs it.
    eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(c->display, c->context);
    eglTerminate(c->display);
    delete c;
}

#else

// Kept complete so that api() and close() still compile for callers, though open() never makes
// one.
struct Context {
    gles::GlesApi api;
};

Context* open(std::string* why) {
    *why = "built without EGL and OpenGL ES (libegl-dev, libgles-dev)";
    return nullptr;
}
gles::GlesApi* api(Context* c) {
    return &c->api;
}
void close(Context* c) {
    delete c;
}

#endif

} // namespace gles_mesa
