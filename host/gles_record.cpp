/*
 * Stands in for OpenGL ES by writing each call down as a line of text and answering with made-up
 * results. init() points the entries of the Recorder's table at lambdas that get the Recorder back
 * as their env argument; put() adds the line, and some entries then extend it. Switches and texts
 * in the Recorder steer a few answers, such as a failed compile. lines_of() picks the lines of one
 * call out of the log.
 */
#include "host/gles_record.h"

#include <cstdio>
#include <cstring>

namespace gles_record {

namespace {

using gles::u64;

Recorder* rec(void* env) {
    return static_cast<Recorder*>(env);
}

// A word as the log shows it: sign-extended i32 values print negative.
std::string word(u64 v) {
    if (v >= (u64(1) << 63)) return std::to_string(std::int64_t(v));
    return std::to_string(v);
}

// Joins the name and words with single spaces: viewport with 0, 0, 640, 480 gives "viewport 0 0
// 640 480". lines_of() relies on the space after the name. The new line is last in the log, so
// callers may extend it through log.back().
void put(void* env, const char* name, std::initializer_list<u64> args) {
    std::string s = name;
    for (u64 a : args) {
        s += ' ';
        s += word(a);
    }
    rec(env)->log.push_back(s);
}

// %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", a third gives
// "0.333333". Values that differ beyond that look the same in the log.
std::string real(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// One counter numbers shaders, programs, buffers, textures and the rest, so two objects never
// share a name even if their kinds differ. The line reads like "gen_buffer -> 3".
u64 fresh(void* env, const char* name) {
    const u64 n = rec(env)->next_name++;
    put(env, name, {});
    rec(env)->log.back() += " -> " + word(n);
    return n;
}

} // namespace

// The table keeps r itself as env, so the Recorder must outlive its use and stay at its address;
// the table in a copy would still write to the original. The log and counters are left as they
// are.
void init(Recorder* r) {
    gles::GlesApi& a = r->api;
    a.create_shader = {[](u64 type, void* e) {
                           const u64 n = rec(e)->next_name++;
                           // Here the new name is the last word of the line, without the arrow
                           // that fresh() writes; link_program does the same.
                           put(e, "create_shader", {type, n});
                           return n;
                       },
                       r};
    a.compile_shader = {[](u64 shader, const char*, u64 len, void* e) -> u64 {
                            // Logs the length of the source but not its text, and does so before
                            // the answer is chosen, so a failed compile shows up too.
                            put(e, "compile_shader", {shader, len});
                            return rec(e)->fail_compile ? 0 : 1;
                        },
                        r};
    a.use_program = {[](u64 p, void* e) { put(e, "use_program", {p}); }, r};
    a.info_log = {[](u64 object, u64 is_program, char* out, u64 cap, void* e) -> u64 {
                      put(e, "info_log", {object, is_program});
                      const std::string& t = rec(e)->info_text;
                      // Copies at most cap bytes and adds no zero byte: a text of 10 bytes with
                      // cap 4 gives 4. The caller has to go by the returned count.
                      const u64 n = t.size() < cap ? t.size() : cap;
                      std::memcpy(out, t.data(), n);
                      return n;
                  },
                  r};
    a.uniform1i = {[](u64 loc, u64 v, void* e) { put(e, "uniform1i", {loc, v}); }, r};
    a.link_program = {[](u64 vs, u64 fs, void* e) {
                          const u64 n = rec(e)->next_name++;
                          put(e, "link_program", {vs, fs, n});
                          return n;
                      },
                      r};
    a.uniform2f = {[](u64 loc, double x, double y, void* e) {
                       // put() takes whole words only, so the two reals are added to the line
                       // afterwards.
                       put(e, "uniform2f", {loc});
                       std::string& l = rec(e)->log.back();
                       l += ' ';
                       l += real(x);
                       l += ' ';
                       l += real(y);
                   },
                   r};
    a.uniform_location = {[](u64 program, const char* name, void* e) -> u64 {
                              Recorder* R = rec(e);
                              R->uniform_names.push_back(name);
                              // The location is the index of the name just added, so
                              // uniform_names[loc] tells which uniform a later line means. Each
                              // lookup succeeds, and asking twice for one name gives two
                              // locations.
                              const u64 loc = R->uniform_names.size() - 1;
                              put(e, "uniform_location", {program});
                              R->log.back() += std::string(" ") + name + " -> " + word(loc);
                              return loc;
                          },
                          r};
    a.gen_buffer = {[](void* e) { return fresh(e, "gen_buffer"); }, r};
    a.bind_buffer = {[](u64 t, u64 b, void* e) { put(e, "bind_buffer", {t, b}); }, r};
    a.buffer_data = {[](u64 t, u64 size, const void*, u64 usage, void* e) {
                         put(e, "buffer_data", {t, size, usage});
                     },
                     r};
    a.buffer_sub_data = {[](u64 t, u64 off, const void* data, u64 len, void* e) {
                             put(e, "buffer_sub_data", {t, off, len});
                             const auto* p = static_cast<const std::uint8_t*>(data);
                             // Replaces the bytes of the previous upload, so a test sees just the
                             // latest one. Data given to buffer_data is not kept.
                             rec(e)->last_upload.assign(p, p + len);
                         },
                         r};
    a.gen_vertex_array = {[](void* e) { return fresh(e, "gen_vertex_array"); }, r};
    a.bind_vertex_array = {[](u64 v, void* e) { put(e, "bind_vertex_array", {v}); }, r};
    a.attrib_pointer = {[](u64 i, u64 size, u64 stride, u64 off, void* e) {
                            put(e, "attrib_pointer", {i, size, stride, off});
                        },
                        r};
    a.attrib_divisor = {[](u64 i, u64 d, void* e) { put(e, "attrib_divisor", {i, d}); }, r};
    a.delete_object = {[](u64 k, u64 n, void* e) { put(e, "delete_object", {k, n}); }, r};
    a.gen_texture = {[](void* e) { return fresh(e, "gen_texture"); }, r};
    a.bind_texture = {[](u64 t, u64 n, void* e) { put(e, "bind_texture", {t, n}); }, r};
    a.active_texture = {[](u64 u, void* e) { put(e, "active_texture", {u}); }, r};
    a.tex_image_2d = {[](u64 t, u64 l, u64 in, u64 w, u64 h, u64 f, u64 ty, const void* d, u64 len, void* e) {
                          // The pointer is logged as 1 or 0, since an address would change from
                          // run to run.
                          put(e, "tex_image_2d", {t, l, in, w, h, f, ty, d ? u64(1) : u64(0), len});
                      },
                      r};
    a.tex_sub_image_2d = {
        [](u64 t, u64 l, u64 x, u64 y, u64 w, u64 h, u64 f, u64 ty, const void*, u64 len, u64 row, void* e) {
            put(e, "tex_sub_image_2d", {t, l, x, y, w, h, f, ty, len, row});
        },
        r};
    a.tex_parameter_i = {[](u64 t, u64 n, u64 v, void* e) { put(e, "tex_parameter_i", {t, n, v}); }, r};
    a.gen_framebuffer = {[](void* e) { return fresh(e, "gen_framebuffer"); }, r};
    a.bind_framebuffer = {[](u64 t, u64 f, void* e) { put(e, "bind_framebuffer", {t, f}); }, r};
    a.framebuffer_texture_2d = {[](u64 t, u64 at, u64 tt, u64 tex, u64 l, void* e) {
                                    put(e, "framebuffer_texture_2d", {t, at, tt, tex, l});
                                },
                                r};
    a.check_framebuffer_status = {[](u64 t, void* e) {
                                      put(e, "check_framebuffer_status", {t});
                                      // Every framebuffer counts as complete, so the caller's
                                      // failure path is not reached through this table.
                                      return gles::FRAMEBUFFER_COMPLETE;
                                  },
                                  r};
    // Only the location and the number of vectors are logged, not the values; clear_color likewise
    // drops its colour.
    a.uniform4fv = {[](u64 loc, u64 n, const float*, void* e) { put(e, "uniform4fv", {loc, n}); }, r};
    a.get_error = {[](void* e) -> u64 {
                       put(e, "get_error", {});
                       // 0 is GL's code for no error.
                       return 0;
                   },
                   r};
    a.viewport = {[](u64 x, u64 y, u64 w, u64 h, void* e) { put(e, "viewport", {x, y, w, h}); }, r};
    a.pixel_store_i = {[](u64 n, u64 v, void* e) { put(e, "pixel_store_i", {n, v}); }, r};
    a.enable = {[](u64 c, void* e) { put(e, "enable", {c}); }, r};
    a.disable = {[](u64 c, void* e) { put(e, "disable", {c}); }, r};
    a.blend_func_separate = {[](u64 a0, u64 a1, u64 a2, u64 a3, void* e) {
                                 put(e, "blend_func_separate", {a0, a1, a2, a3});
                             },
                             r};
    a.clear_color = {[](double, double, double, double, void* e) { put(e, "clear_color", {}); }, r};
    a.clear = {[](u64 m, void* e) { put(e, "clear", {m}); }, r};
    a.finish = {[](void* e) { put(e, "finish", {}); }, r};
    a.draw_arrays_instanced = {[](u64 m, u64 f, u64 c, u64 n, void* e) {
                                   put(e, "draw_arrays_instanced", {m, f, c, n});
                               },
                               r};
    a.read_pixels = {[](u64 x, u64 y, u64 w, u64 h, void* dst, void* e) {
                         put(e, "read_pixels", {x, y, w, h});
                         auto* p = static_cast<std::uint8_t*>(dst);
                         if (!rec(e)->position_reads) {
                             // Four bytes per pixel; the sides are widened to size_t before they
                             // are multiplied, so the product is not limited to 32 bits.
                             std::memset(p, 0,
                                         std::size_t(gles::i32_of(w)) * std::size_t(gles::i32_of(h)) * 4);
                             return;
                         }
                         const std::int32_t x0 = gles::i32_of(x), y0 = gles::i32_of(y);
                         const std::int32_t W = gles::i32_of(w), H = gles::i32_of(h);
                         for (std::int32_t j = 0; j < H; ++j)
                             for (std::int32_t i = 0; i < W; ++i) {
                                 // Rows are packed without padding: in a read 4 wide, the pixel at
                                 // i = 1, j = 2 starts at byte (2 * 4 + 1) * 4 = 36.
                                 std::uint8_t* q = p + (std::size_t(j) * std::size_t(W) + std::size_t(i)) * 4;
                                 // Red holds the row and green the column in framebuffer
                                 // coordinates, so a test can tell where a pixel came from and
                                 // notice flipped rows. Just the low byte fits: column 300 is
                                 // stored as 44.
                                 q[0] = std::uint8_t(y0 + j);
                                 q[1] = std::uint8_t(x0 + i);
                                 q[2] = 0;
                                 q[3] = 255;
                             }
                     },
                     r};
    a.delete_texture = {[](u64 n, u64 t, void* e) { put(e, "delete_texture", {n, t}); }, r};
}

// Gives copies of the matching lines in call order. w may hold arguments as well as a name, as
// long as it ends at a word boundary.
std::vector<std::string> lines_of(const Recorder& r, const std::string& w) {
    std::vector<std::string> out;
    for (const std::string& l : r.log)
        if (l.compare(0, w.size(), w) == 0 && (l.size() == w.size() || l[w.size()] == ' ')) out.push_back(l);
    return out;
}

} // namespace gles_record
