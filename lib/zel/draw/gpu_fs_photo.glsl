#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
// A photo: one filtered fetch of the source, scaled over the rectangle.
uniform vec2 u_size;
uniform vec2 u_srcsize;
uniform sampler2D u_src;
flat in vec4 v_c0;
flat in vec4 v_g;
flat in vec4 v_t;
flat in vec4 v_clip;
out vec4 o;
float ovl(float a0, float a1, float b0, float b1) {
    return max(0.0, min(a1, b1) - max(a0, b0));
}
void main() {
    vec2 p = vec2(gl_FragCoord.x, u_size.y - gl_FragCoord.y);
    vec2 i = floor(p);
    float clipf = ovl(i.x, i.x + 1.0, v_clip.x, v_clip.z) * ovl(i.y, i.y + 1.0, v_clip.y, v_clip.w);
    if (clipf <= 0.0) discard;
    vec2 dd = v_g.zw - v_g.xy;
    if (dd.x <= 0.0 || dd.y <= 0.0) discard;
    float cov = ovl(i.x, i.x + 1.0, v_g.x, v_g.z) * ovl(i.y, i.y + 1.0, v_g.y, v_g.w) * clipf;
    if (cov <= 0.0) discard;
    vec2 pc = i + 0.5;
    vec2 uv = clamp((pc - v_g.xy) / dd, 0.0, 1.0);
    vec2 sp = v_t.xy + (v_t.zw - v_t.xy) * uv;
    vec4 s = texture(u_src, sp / u_srcsize);
    o = s * (v_c0.a / 255.0) * min(cov, 1.0);
}
