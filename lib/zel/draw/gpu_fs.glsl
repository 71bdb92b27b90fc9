#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
// Every kind of quad, per pixel. The rules mirror the processor's drawing:
// blendf is the canvas's coverage blend, over_int its octet-rounded blend,
// kinds 9 to 15 the steps of the frosted glass.
uniform vec2 u_size;
uniform vec2 u_srcsize;
uniform sampler2D u_atlas;
uniform sampler2D u_stream;
uniform sampler2D u_src;
uniform vec4 u_spot[8];
uniform int u_nspot;
flat in vec4 v_c0;
flat in vec4 v_c1;
flat in vec4 v_g;
flat in vec4 v_p;
flat in vec4 v_t;
flat in vec4 v_clip;
flat in vec4 v_k;
out vec4 o;

float ovl(float a0, float a1, float b0, float b1) {
    return max(0.0, min(a1, b1) - max(a0, b0));
}

bool blendf(vec4 col, float f, out vec4 r) {
    float a = col.a / 255.0 * min(f, 1.0);
    r = vec4(col.rgb / 255.0 * a, a);
    return a > 0.0;
}

bool over_int(vec4 col, float cov, out vec4 r) {
    float a = floor(col.a * cov + 0.5);
    if (a >= 255.0) {
        r = vec4(col.rgb / 255.0, 1.0);
        return true;
    }
    float k = a / 255.0;
    r = vec4(col.rgb / 255.0 * k, k);
    return a > 0.0;
}

// The area of a unit pixel on the inner side of an edge at signed distance
// d whose normal has the components a <= b.
float edge_cov(float d, float a, float b) {
    float t = -d;
    float lo = (a + b) * 0.5;
    if (t <= -lo) return 0.0;
    if (t >= lo) return 1.0;
    float k = (b - a) * 0.5;
    if (a < 0.000001) return 0.5 + t / b;
    if (t < -k) {
        float s = t + lo;
        return s * s / (2.0 * a * b);
    }
    if (t > k) {
        float s = lo - t;
        return 1.0 - s * s / (2.0 * a * b);
    }
    return 0.5 + t / b;
}

float rbox_cov(vec2 p, vec2 c, vec2 hh, float r) {
    vec2 q = abs(p - c) - hh;
    float cov;
    if (q.x > 0.0 && q.y > 0.0) {
        float len = length(q);
        float a = q.x / len, b = q.y / len;
        if (a > b) {
            float s = a;
            a = b;
            b = s;
        }
        cov = edge_cov(len - r, a, b);
    } else {
        cov = 0.5 - (max(q.x, q.y) - r);
    }
    return clamp(cov, 0.0, 1.0);
}

float rbox_q(vec2 p, vec2 c, vec2 hh, float r) {
    vec2 q = abs(p - c) - hh;
    vec2 oq = max(q, vec2(0.0));
    float inside = min(max(q.x, q.y), 0.0);
    float big = max(oq.x, oq.y), small = min(oq.x, oq.y);
    return big + 0.414 * small + inside - r;
}

ivec4 oct(vec4 v) {
    return ivec4(floor(v * 255.0 + 0.5));
}
vec4 unoct(ivec4 v) {
    return vec4(v) / 255.0;
}
// The source is a render target whose rows are bottom-up; p counts rows
// from the top.
ivec4 src_at(ivec2 p) {
    return oct(texelFetch(u_src, ivec2(p.x, int(u_srcsize.y) - 1 - p.y), 0));
}
ivec4 lerp4(ivec4 a, ivec4 b, int t) {
    return (a * (256 - t) + b * t + 128) >> 8;
}

const int BAYER[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
const int MAX_BOX_RADIUS = 64;

void main() {
    vec2 p = vec2(gl_FragCoord.x, u_size.y - gl_FragCoord.y);
    vec2 i = floor(p);
    vec2 pc = i + 0.5;
    int kind = int(v_k.x + 0.5);
    float clipf = ovl(i.x, i.x + 1.0, v_clip.x, v_clip.z) * ovl(i.y, i.y + 1.0, v_clip.y, v_clip.w);
    vec4 r = vec4(0.0);
    float x = v_g.x, y = v_g.y, w = v_g.z, h = v_g.w;
    if (kind == 0) {
        vec4 b = vec4(max(v_g.x, v_clip.x), max(v_g.y, v_clip.y), min(v_g.z, v_clip.z), min(v_g.w, v_clip.w));
        float f = ovl(i.x, i.x + 1.0, b.x, b.z) * ovl(i.y, i.y + 1.0, b.y, b.w);
        if (f <= 0.0 || !blendf(v_c0, f, r)) discard;
        o = r;
        return;
    }
    if (clipf <= 0.0 || kind > 16) discard;
    if (kind == 1 || kind == 7) {
        ivec2 texel = ivec2(v_t.xy) + ivec2(i) - ivec2(v_t.zw);
        if (kind == 7) {
            if (v_k.y > 0.5) texel.y = int(u_srcsize.y) - 1 - texel.y;
            vec4 s = texelFetch(u_src, texel, 0) * (v_c0.a / 255.0);
            if (s.r <= 0.0 && s.g <= 0.0 && s.b <= 0.0 && s.a <= 0.0) discard;
            o = s;
            return;
        }
        float cov = v_k.y > 0.5 ? texelFetch(u_stream, texel, 0).r : texelFetch(u_atlas, texel, 0).r;
        if (cov <= 0.0) discard;
        vec4 col = v_c0;
        if (v_k.z > 0.5) {
            float tt = clamp((i.y - v_p.x) / max(v_p.y - v_p.x, 0.0001), 0.0, 1.0);
            col = vec4(floor(v_c0.rgb + (v_c1.rgb - v_c0.rgb) * tt + 0.5), 255.0);
        }
        if (!blendf(col, cov * clipf, r)) discard;
    } else if (kind == 2) {
        float rad = v_p.x;
        vec4 col = v_c0;
        if (v_c0 != v_c1) {
            float tt = clamp((pc.y - y) / h, 0.0, 1.0);
            int k = clamp(int(floor(tt * 256.0 + 0.5)), 0, 256);
            ivec4 a = ivec4(v_c0), b = ivec4(v_c1);
            col = vec4(a + (((b - a) * k) >> 8));
        }
        float fy = ovl(i.y, i.y + 1.0, y, y + h);
        bool corner_row = i.y < ceil(y + rad) || i.y >= floor(y + h - rad);
        bool corner_col = i.x < ceil(x + rad) || i.x >= floor(x + w - rad);
        if (corner_row && corner_col) {
            vec2 c = vec2(x + w * 0.5, y + h * 0.5);
            if (!over_int(col, rbox_cov(pc, c, vec2(w * 0.5 - rad, h * 0.5 - rad), rad), r)) discard;
        } else if (ceil(x) <= i.x && i.x < floor(x + w) && fy >= 1.0 && col.a >= 255.0) {
            r = vec4(col.rgb / 255.0, 1.0);
        } else if (!over_int(col, ovl(i.x, i.x + 1.0, x, x + w) * fy, r)) {
            discard;
        }
    } else if (kind == 3) {
        float rad = v_p.x, lift = v_p.y, blur = v_p.z;
        vec2 hh = vec2(w * 0.5 - rad, h * 0.5 - rad);
        vec2 c = vec2(x + w * 0.5, y + h * 0.5);
        bool deep = pc.y > y + 1.0 && pc.y < y + h - 1.0;
        if (deep && ceil(x + rad + 1.0) <= i.x && i.x < floor(x + w - rad - 1.0)) discard;
        if (rbox_q(pc, c, hh, rad) < -1.0) discard;
        float d = rbox_q(pc, c + vec2(0.0, lift), hh, rad);
        float t = (d + blur * 0.5) / (blur * 1.5);
        if (t >= 1.0) discard;
        t = max(t, 0.0);
        if (!over_int(v_c0, 1.0 - t * t * (3.0 - 2.0 * t), r)) discard;
    } else if (kind == 4) {
        int dir = int(v_p.x + 0.5);
        float u;
        if (dir == 0)
            u = (pc.y - y) / h;
        else if (dir == 1)
            u = (y + h - pc.y) / h;
        else if (dir == 2)
            u = (pc.x - x) / w;
        else
            u = (x + w - pc.x) / w;
        float k = 1.0 - clamp(u, 0.0, 1.0);
        float a = floor(v_c0.a * k * k + 0.5);
        if (a <= 0.0 || !over_int(vec4(v_c0.rgb, 255.0), a / 255.0, r)) discard;
    } else if (kind == 5) {
        float a = v_c0.a / 255.0;
        if (a <= 0.0) discard;
        r = vec4(v_c0.rgb / 255.0 * a, a);
    } else if (kind == 6) {
        float t = clamp((pc.y - v_g.y) / max(v_g.w, 1.0), 0.0, 1.0);
        vec3 col = v_c0.rgb + (v_c1.rgb - v_c0.rgb) * t;
        for (int k = 0; k < 4 && k < u_nspot; ++k) {
            vec4 s = u_spot[2 * k], s2 = u_spot[2 * k + 1];
            float d2 = (pc.x - s.x) * (pc.x - s.x) * s.z + (pc.y - s.y) * (pc.y - s.y) * s.w;
            if (d2 < 1.0) col = col + (s2.yzw - col) * (1.0 - d2) * (1.0 - d2) * s2.x;
        }
        int bx = int(i.x) & 3, by = int(i.y) & 3;
        float d = (float(BAYER[by * 4 + bx]) + 0.5) / 16.0 - 0.5;
        r = vec4(clamp(floor(col + d + 0.5), 0.0, 255.0) / 255.0, 1.0);
    } else if (kind == 8) {
        float rad = v_p.x, st = v_p.y;
        float rr = min(rad, min(w, h) * 0.5);
        vec2 c = vec2(x + w * 0.5, y + h * 0.5);
        float cov = rbox_cov(pc, c, vec2(w * 0.5 - rr, h * 0.5 - rr), rr);
        if (st > 0.0) {
            float iw = w - 2.0 * st, ih = h - 2.0 * st;
            if (iw > 0.0 && ih > 0.0) {
                float ir = min(max(rad - st, 0.0), min(iw, ih) * 0.5);
                cov = max(cov - rbox_cov(pc, c, vec2(iw * 0.5 - ir, ih * 0.5 - ir), ir), 0.0);
            }
        }
        if (cov <= 0.0) discard;
        vec4 col = v_c0;
        if (v_k.y > 0.5) {
            float dx = v_p.z, dy = v_p.w;
            float span = w * abs(dx) + h * abs(dy);
            if (!(span > 0.0)) span = 1.0;
            float ox = dx < 0.0 ? x + w : x;
            float oy = dy < 0.0 ? y + h : y;
            float tt = clamp(((pc.x - ox) * dx + (pc.y - oy) * dy) / span, 0.0, 1.0);
            col = clamp(floor(v_c0 + (v_c1 - v_c0) * tt + 0.5), 0.0, 255.0);
        }
        if (!blendf(col, cov * clipf, r)) discard;
    } else if (kind == 9) {
        int f = int(v_p.x + 0.5), sw = int(v_p.y + 0.5), sh = int(v_p.z + 0.5);
        int xx = int(i.x - v_g.x), yy = int(i.y - v_g.y);
        int fx = max(((2 * xx + 1) * 128) / f - 128, 0);
        int cx = fx >> 8, wx = fx & 255;
        if (cx >= sw - 1) {
            cx = sw - 1;
            wx = 0;
        }
        int fy = max(((2 * yy + 1) * 128) / f - 128, 0);
        int r0 = fy >> 8, wy = fy & 255;
        if (r0 >= sh - 1) {
            r0 = sh - 1;
            wy = 0;
        }
        int r1 = min(r0 + 1, sh - 1);
        ivec4 a0 = lerp4(src_at(ivec2(cx, r0)), src_at(ivec2(cx, r1)), wy);
        if (wx == 0) {
            r = unoct(a0);
        } else {
            ivec4 a1 = lerp4(src_at(ivec2(cx + 1, r0)), src_at(ivec2(cx + 1, r1)), wy);
            r = unoct(lerp4(a0, a1, wx));
        }
    } else if (kind == 10) {
        int f = int(v_p.x + 0.5), iw = int(v_p.y + 0.5), ih = int(v_p.z + 0.5);
        int off = f / 2 - f / 4;
        int ya = min(int(i.y) * f + off, ih - 1);
        int yb = f < 2 ? ya : min(ya + f / 2, ih - 1);
        int xa = min(int(i.x) * f + off, iw - 1);
        int xb = f < 2 ? xa : min(xa + f / 2, iw - 1);
        ivec2 b0 = ivec2(v_g.xy);
        ivec4 s = src_at(b0 + ivec2(xa, ya)) + src_at(b0 + ivec2(xb, ya)) + src_at(b0 + ivec2(xa, yb)) +
                  src_at(b0 + ivec2(xb, yb));
        r = unoct((s + 2) >> 2);
    } else if (kind <= 14) {
        int rad = int(v_p.x + 0.5), bw = int(v_p.y + 0.5), bh = int(v_p.z + 0.5);
        // A radius above the limit divides by the samples it sums, so a wide
        // pass never darkens.
        int lim = min(rad, MAX_BOX_RADIUS);
        int n = 2 * lim + 1;
        bool horizontal = kind == 11 || kind == 13;
        ivec2 at = ivec2(i);
        ivec4 sum = ivec4(0);
        for (int j = -lim; j <= lim; ++j) {
            ivec2 q = at;
            if (horizontal)
                q.x = clamp(at.x + j, 0, bw - 1);
            else
                q.y = clamp(at.y + j, 0, bh - 1);
            sum += src_at(q);
        }
        if (kind <= 12) {
            r = unoct((sum + n / 2) / n);
        } else {
            int inv = (65536 + n / 2) / n;
            r = unoct((sum * inv + 32768) >> 16);
        }
    } else if (kind == 15) {
        ivec4 v = src_at(ivec2(i));
        int ta = int(v_c0.a + 0.5);
        ivec4 tk = ivec4(ivec3(v_c0.rgb + 0.5) * ta, 255 * ta);
        ivec4 s = v * (255 - ta) + tk + 128;
        r = unoct((s + (s >> 8)) >> 8);
    } else {
        vec2 dd = v_g.zw - v_g.xy;
        if (dd.x <= 0.0 || dd.y <= 0.0) discard;
        float cov = ovl(i.x, i.x + 1.0, v_g.x, v_g.z) * ovl(i.y, i.y + 1.0, v_g.y, v_g.w) * clipf;
        if (cov <= 0.0) discard;
        vec2 uv = clamp((pc - v_g.xy) / dd, 0.0, 1.0);
        vec2 sp = v_t.xy + (v_t.zw - v_t.xy) * uv;
        vec4 s = texture(u_src, sp / u_srcsize) * (v_c0.a / 255.0) * min(cov, 1.0);
        if (s.r <= 0.0 && s.g <= 0.0 && s.b <= 0.0 && s.a <= 0.0) discard;
        r = s;
    }
    o = r;
}
