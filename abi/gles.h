// The table through which the toolkit's GPU renderer reaches OpenGL ES 3.0,
// and the enumerated values it passes. A program fills the table with its
// own closures and hands it over; the toolkit links no graphics library.
// Every closure is called with its arguments as 64-bit words (u32 values
// zero-extended, i32 values sign-extended) and its env as the last one:
//
//     api->use_program.fn(program, api->use_program.env);
//
// Slots 2, 4, 6, 9, 11, 13, 17-22, 24, 29, 31-33 and 37-39 draw; the others
// set a renderer up (shaders, buffers, the vertex array, the framebuffer).
#pragma once
#include <cstdint>

namespace gles {

using u64 = std::uint64_t;

// Pairs a plain function pointer with the opaque pointer it needs, so a closure that captures
// state can cross a C-style table. Whoever calls `fn` must pass the `env` of the same slot as the
// last argument. The slot only stores `env` and does not free it, so its target must outlive every
// call made through the table.
template <class Fn> struct Slot {
    Fn fn;
    void* env;
};

// The position of a member is its contract: slot n starts n * 2 * sizeof(void*) bytes in, so slot
// 20 is at byte 320 with 8-byte pointers. Both sides must be built with the same order, and
// inserting a member in the middle moves every later one.
struct GlesApi {
    Slot<u64 (*)(u64 type, void* env)> create_shader;                                         // 0
    Slot<u64 (*)(u64 shader, const char* src, u64 len, void* env)> compile_shader;            // 1: 1 = built
    Slot<void (*)(u64 program, void* env)> use_program;                                       // 2
    // Serves shaders and programs alike. They are different kinds of object in OpenGL, so
    // `is_program` has to match what `object` names.
    Slot<u64 (*)(u64 object, u64 is_program, char* out, u64 cap, void* env)> info_log;        // 3: length
    Slot<void (*)(u64 location, u64 value, void* env)> uniform1i;                             // 4
    Slot<u64 (*)(u64 vertex, u64 fragment, void* env)> link_program;                          // 5: 0 = failed
    Slot<void (*)(u64 location, double x, double y, void* env)> uniform2f;                    // 6
    // OpenGL answers -1 for a name that is not an active uniform, so read the word through i32_of
    // before testing for a negative value; as a u64 it never is one.
    Slot<u64 (*)(u64 program, const char* name, void* env)> uniform_location;                 // 7: i32
    Slot<u64 (*)(void* env)> gen_buffer;                                                      // 8
    Slot<void (*)(u64 target, u64 buffer, void* env)> bind_buffer;                            // 9
    Slot<void (*)(u64 target, u64 size, const void* data, u64 usage, void* env)> buffer_data; // 10
    Slot<void (*)(u64 target, u64 offset, const void* data, u64 len, void* env)> buffer_sub_data; // 11
    Slot<u64 (*)(void* env)> gen_vertex_array;                                                    // 12
    Slot<void (*)(u64 vao, void* env)> bind_vertex_array;                                         // 13
    // Enables the attribute and points it at the bound array buffer.
    Slot<void (*)(u64 index, u64 size, u64 stride, u64 offset, void* env)> attrib_pointer; // 14
    // In OpenGL a divisor of 0 advances the attribute per vertex and 1 advances it once per
    // instance, which is what lets draw_arrays_instanced repeat one shape with different data.
    Slot<void (*)(u64 index, u64 divisor, void* env)> attrib_divisor;                      // 15
    Slot<void (*)(u64 kind, u64 name, void* env)> delete_object;                           // 16: OBJ_*
    Slot<u64 (*)(void* env)> gen_texture;                                                  // 17
    Slot<void (*)(u64 target, u64 texture, void* env)> bind_texture;                       // 18
    Slot<void (*)(u64 unit, void* env)> active_texture;                                    // 19
    Slot<void (*)(u64 target, u64 level, u64 internal, u64 w, u64 h, u64 format, u64 type, const void* data,
                  u64 len, void* env)>
        tex_image_2d; // 20
    Slot<void (*)(u64 target, u64 level, u64 x, u64 y, u64 w, u64 h, u64 format, u64 type, const void* data,
                  u64 len, u64 row_length, void* env)>
        tex_sub_image_2d;                                                       // 21
    Slot<void (*)(u64 target, u64 name, u64 value, void* env)> tex_parameter_i; // 22
    Slot<u64 (*)(void* env)> gen_framebuffer;                                   // 23
    Slot<void (*)(u64 target, u64 framebuffer, void* env)> bind_framebuffer;    // 24
    Slot<void (*)(u64 target, u64 attachment, u64 textarget, u64 texture, u64 level, void* env)>
        framebuffer_texture_2d;                                                                     // 25
    Slot<u64 (*)(u64 target, void* env)> check_framebuffer_status;                                  // 26
    Slot<void (*)(u64 location, u64 count, const float* v, void* env)> uniform4fv;                  // 27
    // OpenGL clears an error flag as it reports it, so asking twice does not give the same answer;
    // 0 means no error.
    Slot<u64 (*)(void* env)> get_error;                                                             // 28
    Slot<void (*)(u64 x, u64 y, u64 w, u64 h, void* env)> viewport;                                 // 29
    Slot<void (*)(u64 name, u64 value, void* env)> pixel_store_i;                                   // 30
    Slot<void (*)(u64 cap, void* env)> enable;                                                      // 31
    Slot<void (*)(u64 cap, void* env)> disable;                                                     // 32
    Slot<void (*)(u64 src_rgb, u64 dst_rgb, u64 src_a, u64 dst_a, void* env)> blend_func_separate;  // 33
    Slot<void (*)(double r, double g, double b, double a, void* env)> clear_color;                  // 34
    Slot<void (*)(u64 mask, void* env)> clear;                                                      // 35
    Slot<void (*)(void* env)> finish;                                                               // 36
    Slot<void (*)(u64 mode, u64 first, u64 count, u64 instances, void* env)> draw_arrays_instanced; // 37
    // No capacity is passed, so the caller must make `dst` large enough for the whole w by h
    // rectangle.
    Slot<void (*)(u64 x, u64 y, u64 w, u64 h, void* dst, void* env)> read_pixels;                   // 38
    // Textures have their own slot because the OBJ_ kinds of delete_object do not include them.
    // The texture name travels as a plain word, not as a pointer to an array of names.
    Slot<void (*)(u64 count, u64 texture, void* env)> delete_texture;                               // 39
};
inline constexpr u64 GLES_SLOTS = 40;
// With 8-byte pointers this is 40 * 16 = 640 bytes. It catches a slot added or removed without
// changing GLES_SLOTS, but not two slots that swapped places.
static_assert(sizeof(GlesApi) == GLES_SLOTS * 2 * sizeof(void*));

// An i32 argument as the 64-bit word it travels in, and back.
inline u64 arg_i32(std::int32_t v) {
    // Widening while still signed copies the sign bit upwards: -1 becomes 0xFFFFFFFFFFFFFFFF.
    // Going through a 32-bit unsigned type first would give 0x00000000FFFFFFFF instead.
    return u64(std::int64_t(v));
}
inline std::int32_t i32_of(u64 v) {
    // Looks at the low 32 bits only, so a sign-extended and a zero-extended -1 both come back as
    // -1, and every value from arg_i32 survives the round trip.
    return std::int32_t(std::uint32_t(v));
}

// What delete_object deletes.
inline constexpr u64 OBJ_SHADER = 1, OBJ_PROGRAM = 2, OBJ_BUFFER = 3, OBJ_VERTEX_ARRAY = 4,
                     OBJ_FRAMEBUFFER = 5;

// The standard OpenGL ES 3.0 values.
inline constexpr u64 TEXTURE_2D = 0x0DE1;
// These names are for active_texture. A sampler uniform set through uniform1i takes the plain unit
// index instead, 1 for TEXTURE1.
inline constexpr u64 TEXTURE0 = 0x84C0, TEXTURE1 = 0x84C1, TEXTURE2 = 0x84C2;
inline constexpr u64 RGBA8 = 0x8058, RGBA = 0x1908, RED = 0x1903, R8 = 0x8229;
inline constexpr u64 UNSIGNED_BYTE = 0x1401, FLOAT = 0x1406;
// OpenGL's initial minifying filter expects mipmaps, so a texture with a single level needs
// NEAREST or LINEAR set here before it can be sampled.
inline constexpr u64 TEXTURE_MAG_FILTER = 0x2800, TEXTURE_MIN_FILTER = 0x2801;
inline constexpr u64 TEXTURE_WRAP_S = 0x2802, TEXTURE_WRAP_T = 0x2803;
inline constexpr u64 NEAREST = 0x2600, LINEAR = 0x2601, CLAMP_TO_EDGE = 0x812F;
inline constexpr u64 FRAMEBUFFER = 0x8D40, COLOR_ATTACHMENT0 = 0x8CE0, FRAMEBUFFER_COMPLETE = 0x8CD5;
inline constexpr u64 ARRAY_BUFFER = 0x8892, STATIC_DRAW = 0x88E4, DYNAMIC_DRAW = 0x88E8;
inline constexpr u64 BLEND = 0x0BE2, ONE = 1, ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr u64 TRIANGLE_STRIP = 0x0005;
inline constexpr u64 VERTEX_SHADER = 0x8B31, FRAGMENT_SHADER = 0x8B30;
// OpenGL counts the row length in pixels and the alignment in bytes. The alignment starts at 4, so
// a one-byte-per-pixel row 5 wide is read as 8 bytes unless it is set to 1.
inline constexpr u64 UNPACK_ROW_LENGTH = 0x0CF2, UNPACK_ALIGNMENT = 0x0CF5, PACK_ALIGNMENT = 0x0D05;
inline constexpr u64 COLOR_BUFFER_BIT = 0x4000;

} // namespace gles
