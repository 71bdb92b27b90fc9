// The GPU renderer: setup, the quad batch, the shapes, and moving pixels
// between canvas memory and the canvas target (attach, read-back, layers).
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "runtime/trace.h"
#include "zel/draw/canvas.h"
#include "zel/draw/gpu.h"
#include "zel/draw/gpu_atlas.h"

namespace gpu {

extern const char GPU_VS[];
extern const char GPU_FS[];
extern const char GPU_FS_PHOTO[];

namespace {

using gles::u64;

// Calls a slot with its env as the last argument.
template <class S, class... A> auto call(const S& s, A... a) {
    return s.fn(a..., s.env);
}

constexpr u64 INFO_LOG_CAP = 4096;
// In strip order the four corners make two triangles that cover the unit square.
constexpr float CORNERS[8] = {0, 0, 1, 0, 0, 1, 1, 1};
constexpr u64 CORNER_FLOATS = 2, QUAD_CORNERS = 4;
constexpr u64 VEC4_BYTES = 16;

// Builds one shader; prints the reason and returns 0 when it does not build.
std::uint32_t build_shader(const gles::GlesApi* a, u64 type, const char* src, bool* reported) {
    const u64 s = call(a->create_shader, type);
    if (s && call(a->compile_shader, s, src, u64(std::strlen(src)))) return std::uint32_t(s);
    // The flag is shared by the calls for all three shaders, so the heading is printed once and
    // each failing shader adds its own log under it.
    if (!*reported) trace::put_text("zel.gpu: the shaders did not build:\n\n");
    *reported = true;
    if (s) {
        char log[INFO_LOG_CAP];
        const u64 n = call(a->info_log, s, u64(0), log, INFO_LOG_CAP);
        trace::put_outside(log, n < INFO_LOG_CAP ? n : INFO_LOG_CAP);
        trace::put_text("\n");
        call(a->delete_object, gles::OBJ_SHADER, s);
    }
    return 0;
}

std::uint32_t location(const gles::GlesApi* a, std::uint32_t program, const char* name) {
    return std::uint32_t(call(a->uniform_location, u64(program), name));
}

// Makes a texture without contents and leaves it bound to unit 0. The filters are not just a
// matter of looks: GL's default for minifying expects mipmaps, and with level 0 alone the texture
// would count as incomplete.
std::uint32_t create_texture(GpuRenderer* g, u64 internal, std::int32_t w, std::int32_t h, u64 format) {
    const gles::GlesApi* a = g->api;
    const std::uint32_t t = std::uint32_t(call(a->gen_texture));
    call(a->active_texture, gles::TEXTURE0);
    call(a->bind_texture, gles::TEXTURE_2D, u64(t));
    call(a->tex_image_2d, gles::TEXTURE_2D, u64(0), internal, gles::arg_i32(w), gles::arg_i32(h), format,
         gles::UNSIGNED_BYTE, static_cast<const void*>(nullptr), u64(0));
    call(a->tex_parameter_i, gles::TEXTURE_2D, gles::TEXTURE_MIN_FILTER, gles::NEAREST);
    call(a->tex_parameter_i, gles::TEXTURE_2D, gles::TEXTURE_MAG_FILTER, gles::NEAREST);
    call(a->tex_parameter_i, gles::TEXTURE_2D, gles::TEXTURE_WRAP_S, gles::CLAMP_TO_EDGE);
    call(a->tex_parameter_i, gles::TEXTURE_2D, gles::TEXTURE_WRAP_T, gles::CLAMP_TO_EDGE);
    return t;
}

// Compiles the three shaders, links the quad and photo programs around the one vertex shader and
// records the uniform locations. On failure it deletes nothing: the names made so far stay in g,
// where destroy finds them.
bool build_programs(GpuRenderer* g) {
    const gles::GlesApi* a = g->api;
    bool reported = false;
    g->shaders[0] = build_shader(a, gles::VERTEX_SHADER, GPU_VS, &reported);
    g->shaders[1] = build_shader(a, gles::FRAGMENT_SHADER, GPU_FS, &reported);
    g->shaders[2] = build_shader(a, gles::FRAGMENT_SHADER, GPU_FS_PHOTO, &reported);
    // Checked after all three attempts, so one run shows the errors of each shader.
    if (reported) return false;
    g->program = std::uint32_t(call(a->link_program, u64(g->shaders[0]), u64(g->shaders[1])));
    g->photo_program = std::uint32_t(call(a->link_program, u64(g->shaders[0]), u64(g->shaders[2])));
    if (!g->program || !g->photo_program) {
        trace::put_text("zel.gpu: the shaders did not build:\n\n");
        char log[INFO_LOG_CAP];
        const u64 n = call(a->info_log, u64(0), u64(1), log, INFO_LOG_CAP);
        trace::put_outside(log, n < INFO_LOG_CAP ? n : INFO_LOG_CAP);
        trace::put_text("\n");
        return false;
    }
    std::uint32_t loc[UNIFORMS];
    for (std::uint32_t i = 0; i < UNIFORMS; ++i)
        loc[i] = location(a, g->program, UNIFORM_NAMES[i]);
    g->u_size = loc[U_SIZE];
    g->u_srcsize = loc[U_SRCSIZE];
    g->u_src = loc[U_SRC];
    g->u_atlas = loc[U_ATLAS];
    g->u_stream = loc[U_STREAM];
    g->u_nspot = loc[U_NSPOT];
    for (std::uint32_t i = 0; i < SPOT_VECTORS; ++i)
        g->u_spot[i] = loc[U_SPOT0 + i];
    // Locations belong to one program, so the photo program is asked anew for the same names.
    g->photo_u_size = location(a, g->photo_program, UNIFORM_NAMES[U_SIZE]);
    g->photo_u_srcsize = location(a, g->photo_program, UNIFORM_NAMES[U_SRCSIZE]);
    g->photo_u_src = location(a, g->photo_program, UNIFORM_NAMES[U_SRC]);
    return true;
}

// Attribute 0 walks the unit square's corners per vertex; 1 to 8 read one
// instance each.
void build_vertex_array(GpuRenderer* g) {
    const gles::GlesApi* a = g->api;
    g->corner_buffer = std::uint32_t(call(a->gen_buffer));
    call(a->bind_buffer, gles::ARRAY_BUFFER, u64(g->corner_buffer));
    call(a->buffer_data, gles::ARRAY_BUFFER, u64(sizeof CORNERS), static_cast<const void*>(CORNERS),
         gles::STATIC_DRAW);
    g->vertex_array = std::uint32_t(call(a->gen_vertex_array));
    call(a->bind_vertex_array, u64(g->vertex_array));
    // An attribute pointer records the buffer bound at that moment, here still the corner buffer;
    // binding the instance buffer earlier would feed attribute 0 from the wrong one.
    call(a->attrib_pointer, u64(0), CORNER_FLOATS, u64(CORNER_FLOATS * sizeof(float)), u64(0));
    g->instance_buffer = std::uint32_t(call(a->gen_buffer));
    call(a->bind_buffer, gles::ARRAY_BUFFER, u64(g->instance_buffer));
    // Reserves 4096 * 128 = 524288 bytes without filling them; flush writes the used part before a
    // draw.
    call(a->buffer_data, gles::ARRAY_BUFFER, u64(BATCH_QUADS * sizeof(QuadInstance)),
         static_cast<const void*>(nullptr), gles::DYNAMIC_DRAW);
    for (u64 v = 0; v < QUAD_VECTORS; ++v) {
        // Vector v lands in attribute v + 1 at byte 16 * v: V_C1 is 2, so it is attribute 3 at
        // offset 32. The divisor of 1 moves on once per quad instead of once per corner.
        call(a->attrib_pointer, v + 1, u64(4), u64(sizeof(QuadInstance)), v * VEC4_BYTES);
        call(a->attrib_divisor, v + 1, u64(1));
    }
    call(a->bind_vertex_array, u64(0));
}

// Makes the texture and framebuffer that stand for the canvas. When the framebuffer is incomplete
// the names stay in canvas_target, so the caller has to release them through destroy or
// drop_canvas_target.
bool build_canvas_target(GpuRenderer* g, std::int32_t w, std::int32_t h) {
    const gles::GlesApi* a = g->api;
    RenderTarget& t = g->canvas_target;
    t.width = w;
    t.height = h;
    t.texture = create_texture(g, gles::RGBA8, w, h, gles::RGBA);
    t.framebuffer = std::uint32_t(call(a->gen_framebuffer));
    call(a->bind_framebuffer, gles::FRAMEBUFFER, u64(t.framebuffer));
    call(a->framebuffer_texture_2d, gles::FRAMEBUFFER, gles::COLOR_ATTACHMENT0, gles::TEXTURE_2D,
         u64(t.texture), u64(0));
    const bool ok = call(a->check_framebuffer_status, gles::FRAMEBUFFER) == gles::FRAMEBUFFER_COMPLETE;
    call(a->bind_framebuffer, gles::FRAMEBUFFER, u64(0));
    return ok;
}

// The cast truncates toward zero, which is too high for negative fractions: -1.5 becomes -1 and is
// then lowered to -2. The value must fit in int64.
double floor_px(double v) {
    double t = double(std::int64_t(v));
    return t > v ? t - 1 : t;
}
double ceil_px(double v) {
    const double f = floor_px(v);
    return v > f ? f + 1 : f;
}

bool clip_box(const canvas::Canvas* c, double b[4]) {
    b[0] = b[0] > canvas::clip_x0(c) ? b[0] : canvas::clip_x0(c);
    b[1] = b[1] > canvas::clip_y0(c) ? b[1] : canvas::clip_y0(c);
    b[2] = b[2] < canvas::clip_x1(c) ? b[2] : canvas::clip_x1(c);
    b[3] = b[3] < canvas::clip_y1(c) ? b[3] : canvas::clip_y1(c);
    return b[0] < b[2] && b[1] < b[3];
}

QuadInstance* push_clipped(GpuRenderer* g, std::uint32_t kind, const double b[4]) {
    const canvas::Canvas* c = g->canvas;
    return push_quad(g, kind, b[0], b[1], b[2], b[3], canvas::clip_x0(c), canvas::clip_y0(c),
                     canvas::clip_x1(c), canvas::clip_y1(c));
}

// Zeroing the target afterwards makes a second call do nothing, and its 0 x 0 size makes the next
// attach_upload build a new one.
void drop_canvas_target(GpuRenderer* g) {
    const gles::GlesApi* a = g->api;
    RenderTarget& t = g->canvas_target;
    if (t.texture) call(a->delete_texture, u64(1), u64(t.texture));
    if (t.framebuffer) call(a->delete_object, gles::OBJ_FRAMEBUFFER, u64(t.framebuffer));
    t = RenderTarget{};
}

// Cuts a region to 0..w x 0..h; false when nothing is left.
bool cut_region(std::int64_t r[4], std::int64_t w, std::int64_t h) {
    // For 40 x 100 the region (-5, 10, 50, 200) becomes (0, 10, 40, 100). A region wholly outside
    // comes back empty or inverted, so its values must not be used as they are after false.
    if (r[0] < 0) r[0] = 0;
    if (r[1] < 0) r[1] = 0;
    if (r[2] > w) r[2] = w;
    if (r[3] > h) r[3] = h;
    return r[2] > r[0] && r[3] > r[1];
}

std::int64_t min64(std::int64_t a, std::int64_t b) {
    return a < b ? a : b;
}

} // namespace

// Allocates the renderer, then builds programs, buffers, textures, glyph store and canvas target
// in turn; a failure in any of these goes through destroy. The GL context must be current, and api
// must live as long as the renderer, which keeps the pointer.
GpuRenderer* create(const gles::GlesApi* api, canvas::Canvas* c) {
    if (!api || !c || !canvas::is_ok(c)) return nullptr;
    const std::int64_t w = canvas::width(c), h = canvas::height(c);
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return nullptr;
    // Zeroed, so destroy can tell at any stage which objects exist: name 0 means none.
    GpuRenderer* g = new (std::nothrow) GpuRenderer{};
    if (!g) return nullptr;
    g->instances = new (std::nothrow) QuadInstance[BATCH_QUADS];
    g->api = api;
    g->canvas = c;
    if (!g->instances || !build_programs(g)) {
        destroy(g);
        return nullptr;
    }
    build_vertex_array(g);
    g->atlas_texture = create_texture(g, gles::R8, ATLAS_SIZE, ATLAS_SIZE, gles::RED);
    g->stream_texture = create_texture(g, gles::R8, STREAM_WIDTH, STREAM_HEIGHT, gles::RED);
    if (!atlas_open(g) || !build_canvas_target(g, std::int32_t(w), std::int32_t(h))) {
        destroy(g);
        return nullptr;
    }
    install_glyphs(&GLYPH_ATLAS);
    return g;
}

// Works on a renderer at any stage of setup. Queued quads are dropped, not drawn. g->canvas is
// still read here, so destroy the renderer before its canvas.
void destroy(GpuRenderer* g) {
    if (!g) return;
    const gles::GlesApi* a = g->api;
    // The canvas may carry another renderer by now, which then stays attached.
    if (g->canvas && canvas::gpu_renderer(g->canvas) == g) canvas::set_gpu_renderer(g->canvas, nullptr);
    drop_canvas_target(g);
    for (std::uint32_t t : {g->atlas_texture, g->stream_texture, g->layer_texture})
        if (t) call(a->delete_texture, u64(1), u64(t));
    const std::pair<u64, std::uint32_t> objects[] = {
        {gles::OBJ_VERTEX_ARRAY, g->vertex_array}, {gles::OBJ_BUFFER, g->instance_buffer},
        {gles::OBJ_BUFFER, g->corner_buffer},      {gles::OBJ_PROGRAM, g->program},
        {gles::OBJ_PROGRAM, g->photo_program},     {gles::OBJ_SHADER, g->shaders[0]},
        {gles::OBJ_SHADER, g->shaders[1]},         {gles::OBJ_SHADER, g->shaders[2]},
    };
    for (const auto& [kind, name] : objects)
        if (name) call(a->delete_object, kind, u64(name));
    atlas_close(g);
    delete[] g->instances;
    delete g;
}

// Names the target, blending and source texture for the quads to come; call it before push_quad.
// Quads in one batch share these settings, so a change first draws the open batch under the old
// ones.
void set_state(GpuRenderer* g, RenderTarget* target, bool blend, std::uint32_t source, std::int32_t source_w,
               std::int32_t source_h) {
    if (g->count > 0 &&
        (target != g->current || blend != g->blend ||
         (source != 0 && (source != g->source || source_w != g->source_w || source_h != g->source_h))))
        flush(g);
    g->current = target;
    g->blend = blend;
    // Source 0 means that the quad needs none: it joins the open batch whatever its source, and
    // the source already set remains in force.
    if (source != 0) {
        g->source = source;
        g->source_w = source_w;
        g->source_h = source_h;
    }
    // Leaves at least one free instance; push_quad does not check.
    if (g->count >= BATCH_QUADS) flush(g);
}

QuadInstance* push_quad(GpuRenderer* g, std::uint32_t kind, double bx0, double by0, double bx1, double by1,
                        double cx0, double cy0, double cx1, double cy1) {
    QuadInstance* q = &g->instances[g->count++];
    // Slots are reused from earlier batches, so vectors and flags a shape does not set must be
    // cleared.
    std::memset(q, 0, sizeof *q);
    put_vec4(q, V_BOX, bx0, by0, bx1, by1);
    put_vec4(q, V_CLIP, cx0, cy0, cx1, cy1);
    q->v[V_K * 4] = float(kind);
    return q;
}

void put_colour(QuadInstance* q, QuadVector v, std::uint32_t argb) {
    // Stored as R, G, B, A in 0 to 255, not scaled to 1: 0x80FF4000 gives 255, 64, 0, 128.
    put_vec4(q, v, double(argb >> 16 & 0xFF), double(argb >> 8 & 0xFF), double(argb & 0xFF),
             double(argb >> 24));
}

void put_vec4(QuadInstance* q, QuadVector v, double a, double b, double c, double d) {
    float* f = &q->v[v * 4];
    f[0] = float(a);
    f[1] = float(b);
    f[2] = float(c);
    f[3] = float(d);
}

// Draws the queued quads with one instanced call and empties the batch. It sets framebuffer,
// program, textures and blending anew for each draw, so binds made in between by read_back or
// create_texture do not carry over.
void flush(GpuRenderer* g) {
    if (g->count == 0 || !g->current) return;
    const gles::GlesApi* a = g->api;
    // The coverage has to reach the textures before the draw that samples it.
    upload_dirty(g);
    const RenderTarget* t = g->current;
    call(a->bind_framebuffer, gles::FRAMEBUFFER, u64(t->framebuffer));
    call(a->viewport, u64(0), u64(0), gles::arg_i32(t->width), gles::arg_i32(t->height));
    call(a->use_program, u64(g->program));
    call(a->bind_vertex_array, u64(g->vertex_array));
    call(a->uniform2f, u64(g->u_size), double(t->width), double(t->height));
    call(a->uniform2f, u64(g->u_srcsize), double(g->source_w), double(g->source_h));
    call(a->active_texture, gles::TEXTURE0);
    call(a->bind_texture, gles::TEXTURE_2D, u64(g->atlas_texture));
    call(a->uniform1i, u64(g->u_atlas), u64(0));
    call(a->active_texture, gles::TEXTURE1);
    call(a->bind_texture, gles::TEXTURE_2D, u64(g->stream_texture));
    call(a->uniform1i, u64(g->u_stream), u64(1));
    call(a->active_texture, gles::TEXTURE2);
    call(a->bind_texture, gles::TEXTURE_2D, u64(g->source ? g->source : g->atlas_texture));
    call(a->uniform1i, u64(g->u_src), u64(2));
    call(a->active_texture, gles::TEXTURE0);
    if (g->blend) {
        call(a->enable, gles::BLEND);
        // These factors take colours already multiplied by alpha: result = source + (1 - source
        // alpha) * target.
        call(a->blend_func_separate, gles::ONE, gles::ONE_MINUS_SRC_ALPHA, gles::ONE,
             gles::ONE_MINUS_SRC_ALPHA);
    } else {
        call(a->disable, gles::BLEND);
    }
    // A uniform keeps its value between draws, so an earlier spot count is set back to 0 unless
    // set_spots has run since the last draw.
    if (!g->spots_set) call(a->uniform1i, u64(g->u_nspot), u64(0));
    call(a->bind_buffer, gles::ARRAY_BUFFER, u64(g->instance_buffer));
    call(a->buffer_sub_data, gles::ARRAY_BUFFER, u64(0), static_cast<const void*>(g->instances),
         g->count * sizeof(QuadInstance));
    call(a->draw_arrays_instanced, gles::TRIANGLE_STRIP, u64(0), QUAD_CORNERS, g->count);
    g->batches += 1;
    g->quads += g->count;
    g->count = 0;
    g->spots_set = false;
}

void set_spots(GpuRenderer* g, const float* spots, std::uint32_t n) {
    // This must also come before spots_set is raised below, since a flush that draws clears it.
    flush(g);
    if (n > MAX_SPOTS) n = MAX_SPOTS;
    const gles::GlesApi* a = g->api;
    call(a->use_program, u64(g->program));
    // Four spots of two vectors fill the eight-element array; the location of element 0 serves for
    // the whole run.
    if (n > 0) call(a->uniform4fv, u64(g->u_spot[0]), u64(2 * n), spots);
    call(a->uniform1i, u64(g->u_nspot), u64(n));
    g->spots_set = true;
}

bool snap_box(const RenderTarget* t, double b[4]) {
    b[0] = floor_px(b[0]);
    b[1] = floor_px(b[1]);
    b[2] = ceil_px(b[2]);
    b[3] = ceil_px(b[3]);
    if (b[0] < 0) b[0] = 0;
    if (b[1] < 0) b[1] = 0;
    if (b[2] > t->width) b[2] = t->width;
    if (b[3] > t->height) b[3] = t->height;
    return b[2] > b[0] && b[3] > b[1];
}

bool snap_box_inner(const GpuRenderer* g, double b[4]) {
    const canvas::Canvas* c = g->canvas;
    // Rounded inward, a clip from 10.4 to 20.6 becomes 11 to 20. The box itself is only cut, not
    // rounded, so callers must bring whole pixels.
    const double cx0 = ceil_px(canvas::clip_x0(c)), cy0 = ceil_px(canvas::clip_y0(c));
    const double cx1 = floor_px(canvas::clip_x1(c)), cy1 = floor_px(canvas::clip_y1(c));
    if (b[0] < cx0) b[0] = cx0;
    if (b[1] < cy0) b[1] = cy0;
    if (b[2] > cx1) b[2] = cx1;
    if (b[3] > cy1) b[3] = cy1;
    if (b[0] < 0) b[0] = 0;
    if (b[1] < 0) b[1] = 0;
    if (b[2] > g->canvas_target.width) b[2] = g->canvas_target.width;
    if (b[3] > g->canvas_target.height) b[3] = g->canvas_target.height;
    return b[2] > b[0] && b[3] > b[1];
}

void fill_rect(GpuRenderer* g, std::uint32_t colour, double x0, double y0, double x1, double y1) {
    if (x0 >= x1 || y0 >= y1) return;
    double b[4] = {x0, y0, x1, y1};
    if (!clip_box(g->canvas, b)) return;
    // Called after the clip test, so a hidden shape does not break up the batch, and before
    // push_quad, which needs the free slot.
    set_state(g, &g->canvas_target, true, 0, 0, 0);
    if (!snap_box(&g->canvas_target, b)) return;
    QuadInstance* q = push_clipped(g, 0, b);
    put_colour(q, V_C0, colour);
    // The geometry keeps the exact edges while the quad covers whole pixels: for an unclipped x
    // from 10.25 to 20.5 the box runs from 10 to 21, and V_G still holds 10.25 and 20.5.
    put_vec4(q, V_G, x0, y0, x1, y1);
}

void round_rect(GpuRenderer* g, std::uint32_t c0, std::uint32_t c1, bool gradient, double x, double y,
                double w, double h, double radius, double stroke, double dx, double dy) {
    if (w <= 0 || h <= 0) return;
    // One pixel more on each side, so partly covered pixels along the outline lie inside the quad.
    double b[4] = {x - 1, y - 1, x + w + 1, y + h + 1};
    if (!clip_box(g->canvas, b)) return;
    set_state(g, &g->canvas_target, true, 0, 0, 0);
    if (!snap_box(&g->canvas_target, b)) return;
    QuadInstance* q = push_clipped(g, 8, b);
    put_colour(q, V_C0, c0);
    put_colour(q, V_C1, c1);
    put_vec4(q, V_G, x, y, w, h);
    put_vec4(q, V_P, radius, stroke, dx, dy);
    if (gradient) q->v[V_K * 4 + 1] = 1;
}

void shadow_round_rect(GpuRenderer* g, std::uint32_t colour, double x, double y, double w, double h,
                       double radius, double lift, double blur) {
    if (w <= 0 || h <= 0 || blur <= 0) return;
    const double half = (w > h ? h : w) / 2;
    // A radius beyond half the shorter side is cut to it: 100 x 40 allows at most 20.
    const double r = radius < half ? radius : half;
    // The box starts at mid-height and reaches past the sides by blur and past the bottom by lift
    // + blur. For x 10, y 20, size 100 x 40, lift 4 and blur 8 it is (2, 40) to (118, 72).
    double b[4] = {floor_px(x - blur), floor_px(y + h / 2), ceil_px(x + w + blur),
                   ceil_px(y + lift + h + blur)};
    if (!snap_box_inner(g, b)) return;
    set_state(g, &g->canvas_target, true, 0, 0, 0);
    QuadInstance* q = push_quad(g, 3, b[0], b[1], b[2], b[3], b[0], b[1], b[2], b[3]);
    put_colour(q, V_C0, colour);
    put_vec4(q, V_G, x, y, w, h);
    put_vec4(q, V_P, r, lift, blur, 0);
}

void upload_rows(GpuRenderer* g, canvas::Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                 std::int64_t y1) {
    std::int64_t r[4] = {x0, y0, x1, y1};
    if (x1 <= x0 || y1 <= y0) return;
    // Quads queued earlier are drawn first, or they would later paint over the pixels uploaded
    // here.
    flush(g);
    // A region outside the canvas or the target would read or write past them.
    const RenderTarget& t = g->canvas_target;
    if (!cut_region(r, min64(canvas::width(c), t.width), min64(canvas::height(c), t.height))) return;
    const gles::GlesApi* a = g->api;
    call(a->active_texture, gles::TEXTURE0);
    call(a->bind_texture, gles::TEXTURE_2D, u64(t.texture));
    const std::uint8_t* px = canvas::pixels(c);
    const std::int64_t stride = canvas::width(c) * 4, w = r[2] - r[0];
    // Rows go one by one because their order is reversed: on a target 100 high, canvas row 0 lands
    // in target row 99.
    for (std::int64_t y = r[1]; y < r[3]; ++y)
        call(a->tex_sub_image_2d, gles::TEXTURE_2D, u64(0), u64(r[0]),
             gles::arg_i32(std::int32_t(t.height - 1 - y)), u64(w), u64(1), gles::RGBA, gles::UNSIGNED_BYTE,
             static_cast<const void*>(px + y * stride + r[0] * 4), u64(w * 4), u64(0));
    g->uploads += 1;
}

// Copies target pixels to dst, whose start stands for canvas pixel (0, 0), not for the region's
// corner; dst must reach to the region's last row at the given stride.
void read_back(GpuRenderer* g, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
               std::uint8_t* dst, std::uint64_t stride) {
    flush(g);
    std::int64_t r[4] = {x0, y0, x1, y1};
    if (x1 <= x0 || y1 <= y0) return;
    const RenderTarget& t = g->canvas_target;
    if (!cut_region(r, t.width, t.height)) return;
    const std::int64_t w = r[2] - r[0], h = r[3] - r[1];
    std::uint8_t* buf = new (std::nothrow) std::uint8_t[std::size_t(w * h * 4)];
    if (!buf) return;
    const gles::GlesApi* a = g->api;
    call(a->bind_framebuffer, gles::FRAMEBUFFER, u64(t.framebuffer));
    // Canvas rows 10 to 30 of a target 100 high are read from target row 70 on. The buffer's last
    // row is then canvas row 10, so the copy below takes the rows from the end.
    call(a->read_pixels, u64(r[0]), u64(t.height - r[3]), u64(w), u64(h), static_cast<void*>(buf));
    for (std::int64_t i = 0; i < h; ++i)
        std::memcpy(dst + std::size_t(r[1] + i) * stride + std::size_t(r[0]) * 4, buf + (h - 1 - i) * w * 4,
                    std::size_t(w) * 4);
    delete[] buf;
    g->readbacks += 1;
    g->current = nullptr;
}

void detach_readback(GpuRenderer* g, canvas::Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                     std::int64_t y1) {
    if (!c) return;
    if (g) {
        std::int64_t r[4] = {x0, y0, x1, y1};
        // An empty width makes read_back copy nothing, yet it still flushes, so queued quads are
        // drawn even when the region misses the canvas.
        if (x1 > x0 && y1 > y0 && !cut_region(r, canvas::width(c), canvas::height(c))) r[2] = r[0];
        read_back(g, r[0], r[1], r[2], r[3], canvas::pixels(c), std::uint64_t(canvas::width(c)) * 4);
    }
    canvas::set_gpu_renderer(c, nullptr);
}

void attach_upload(GpuRenderer* g, canvas::Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                   std::int64_t y1) {
    if (!c) return;
    if (!g) {
        canvas::set_gpu_renderer(c, nullptr);
        return;
    }
    // A canvas of another size gets a target of its size; when none can be
    // made, drawing stays on the processor.
    const std::int64_t w = canvas::width(c), h = canvas::height(c);
    // A new target starts without defined contents, and only the region passed in is uploaded;
    // what lies outside it has to be painted or uploaded before it is read.
    if (w != g->canvas_target.width || h != g->canvas_target.height) {
        flush(g);
        drop_canvas_target(g);
        g->current = nullptr;
        if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX ||
            !build_canvas_target(g, std::int32_t(w), std::int32_t(h))) {
            // The second drop clears the names and size of a half-built target, so a later call
            // tries again.
            drop_canvas_target(g);
            return;
        }
    }
    g->canvas = c;
    canvas::set_gpu_renderer(c, g);
    upload_rows(g, c, x0, y0, x1, y1);
}

// Uploads part of a layer into layer_texture and draws it onto the canvas target with one quad.
// Layer and canvas share coordinates: the region picks both the source pixels and the place they
// go to.
void composite_layer(GpuRenderer* g, const std::uint8_t* px, std::uint64_t stride, std::uint64_t lw,
                     std::uint64_t lh, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (x1 <= x0 || y1 <= y0) return;
    flush(g);
    // Only the layer's own pixels are read.
    if (lw > INT32_MAX || lh > INT32_MAX || stride < lw * 4 || stride % 4 != 0) return;
    std::int64_t r[4] = {x0, y0, x1, y1};
    if (!cut_region(r, std::int64_t(lw), std::int64_t(lh))) return;
    const gles::GlesApi* a = g->api;
    // The texture is reused while both sides suffice. After 800 x 600, a 400 x 300 layer fits, but
    // 300 x 700 replaces it with a texture of just that size.
    if (!g->layer_texture || g->layer_w < std::int32_t(lw) || g->layer_h < std::int32_t(lh)) {
        if (g->layer_texture) call(a->delete_texture, u64(1), u64(g->layer_texture));
        g->layer_texture = create_texture(g, gles::RGBA8, std::int32_t(lw), std::int32_t(lh), gles::RGBA);
        g->layer_w = std::int32_t(lw);
        g->layer_h = std::int32_t(lh);
    }
    call(a->active_texture, gles::TEXTURE0);
    call(a->bind_texture, gles::TEXTURE_2D, u64(g->layer_texture));
    const std::int64_t w = r[2] - r[0], h = r[3] - r[1];
    // Unlike upload_rows this sends the rows in one call and top-down; the row length is given in
    // pixels, which is why the stride must divide by 4.
    call(a->tex_sub_image_2d, gles::TEXTURE_2D, u64(0), u64(r[0]), u64(r[1]), u64(w), u64(h), gles::RGBA,
         gles::UNSIGNED_BYTE,
         static_cast<const void*>(px + std::uint64_t(r[1]) * stride + std::uint64_t(r[0]) * 4),
         u64((h - 1) * std::int64_t(stride) + w * 4), u64(stride / 4));
    g->uploads += 1;
    double b[4] = {double(r[0]), double(r[1]), double(r[2]), double(r[3])};
    if (!snap_box_inner(g, b)) return;
    // The source size is that of the texture, which may exceed the layer's.
    set_state(g, &g->canvas_target, true, g->layer_texture, g->layer_w, g->layer_h);
    QuadInstance* q = push_quad(g, 7, b[0], b[1], b[2], b[3], b[0], b[1], b[2], b[3]);
    put_colour(q, V_C0, 0xFF000000);
    // Drawn at once, because the next layer overwrites or replaces the texture.
    flush(g);
}

} // namespace gpu
