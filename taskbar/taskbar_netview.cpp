// The network images of /etc/netview/ (the connection state, the windows'
// network marks and the fallback sign), read once at start-up, and the
// hover text: a one-line description of the network or of a window's mark
// shown while the pointer rests on the network field or a marked button,
// with the hovered tray field for the painting's highlight.
#include <cstring>

#include "runtime/files.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/i18n.h"
#include "sys/net.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/icon.h"
#include "zel/text/text.h"

namespace taskbar {
namespace {

constexpr char FOLDER[] = "/etc/netview/";
constexpr std::size_t PATH_BYTES = 64;
// The two name lists, picked by index.
constexpr char STATE_NAMES[] = "state-nocarrier\0state-noip\0state-noroute\0state-online";
constexpr char MARK_NAMES[] = "mark-filtered\0mark-faked\0mark-none";
constexpr char FAKING_NAME[] = "sys-faking";
// An image counts as loaded above its header's size.
constexpr std::size_t LOADED_ABOVE = kabi::SYMBOL_HEADER;

// The hover text: what tip_set keeps, the most it ever holds before its
// NUL, and the room of the state's text.
constexpr std::size_t TIP_SET_KEEP = 94, TIP_END = HOVER_BYTES - 2, STATE_TEXT_KEEP = 39;
constexpr u64 FALLBACK_ALWAYS = 2;
constexpr u64 HOVER_MIX = 55;

// The system's error answers.
constexpr i64 ERROR_LOW = -4095;

NetviewState& nv() {
    return g.paint.net;
}

// An image the painting may draw: loaded, and its pixels all held.
Image usable(const std::uint8_t* bytes, std::size_t len) {
    if (len <= LOADED_ABOVE || !icon::symbol_complete(bytes, len)) return {};
    return {bytes, len};
}

// A loaded image whose bytes do not hold what its header claims is never
// drawn; the trace says so once, at loading.
void trace_broken(const char* name, const std::uint8_t* bytes, std::size_t len) {
    if (len <= LOADED_ABOVE || icon::symbol_complete(bytes, len)) return;
    trace("taskbar: netview broken name=");
    trace(name);
    trace(" bytes=");
    trace_num(i64(len));
    trace_end();
}

std::size_t load_counted(const char* name, std::uint8_t* buffer, std::size_t capacity, u64* loaded) {
    const std::size_t n = netview_load(name, buffer, capacity);
    if (n > LOADED_ABOVE) ++*loaded;
    trace_broken(name, buffer, n);
    return n;
}

Image state_image_now() {
    return net_state_image(tray_status().net_state);
}

const char* tr_key(const char* key) {
    const char* t = i18n::tr(key);
    return t ? t : key;
}

} // namespace

const char* nth_name(const char* list, std::size_t n) {
    const char* p = list;
    for (std::size_t i = 0; i < n; ++i)
        p += std::strlen(p) + 1;
    return p;
}

std::size_t netview_load(const char* name, std::uint8_t* buffer, std::size_t capacity) {
    char path[PATH_BYTES] = {};
    const std::size_t n = str_len(name);
    if (sizeof FOLDER - 1 + n >= PATH_BYTES) return 0;
    std::memcpy(path, FOLDER, sizeof FOLDER - 1);
    std::memcpy(path + sizeof FOLDER - 1, name, n);
    const long fd = files::open_regular(path);
    if (lx::is_error(fd)) return 0;
    // One read, as the file's size may exceed the buffer: the image is then cut.
    const long got = lx::read(int(fd), buffer, capacity);
    lx::close(int(fd));
    if (lx::is_error(got) || got <= 0) return 0;
    NetviewCounts& c = nv().counts;
    ++c.files;
    if (c.smallest == 0 || u64(got) < c.smallest) c.smallest = u64(got);
    return std::size_t(got);
}

void netview_load_all() {
    NetviewState& s = nv();
    s.counts = NetviewCounts{};
    for (std::size_t i = 0; i < NET_STATES; ++i)
        s.state_len[i] =
            load_counted(nth_name(STATE_NAMES, i), s.state[i], STATE_IMAGE_BYTES, &s.counts.states);
    for (std::size_t i = 0; i < NET_MARKS; ++i)
        s.mark_len[i] = load_counted(nth_name(MARK_NAMES, i), s.mark[i], MARK_IMAGE_BYTES, &s.counts.marks);
    u64 faking = 0;
    s.faking_len = load_counted(FAKING_NAME, s.faking, MARK_IMAGE_BYTES, &faking);
    s.counts.faking = faking;
    set_network_images(state_image_now, fallback_image);
}

const NetviewCounts& netview_counts() {
    return nv().counts;
}

Image net_state_image(u64 state) {
    const NetviewState& s = nv();
    if (state >= NET_STATES || s.counts.states != NET_STATES) return {};
    return usable(s.state[state], s.state_len[state]);
}

Image mark_image(u64 mark) {
    const NetviewState& s = nv();
    if (mark == 0 || mark > NET_MARKS || s.counts.marks != NET_MARKS) return {};
    return usable(s.mark[mark - 1], s.mark_len[mark - 1]);
}

Image fallback_image() {
    const NetviewState& s = nv();
    if (tray_status().fallback_active != 1 || s.counts.faking == 0) return {};
    return usable(s.faking, s.faking_len);
}

// ---- hover text --------------------------------------------------------------

void tip_clear() {
    NetviewState& s = nv();
    s.hover_on = false;
    s.hover_text[0] = '\0';
}

void tip_set(const char* text) {
    NetviewState& s = nv();
    s.hover_on = true;
    text::cut_joined(text, std::strlen(text), TIP_SET_KEEP, s.hover_text);
}

std::size_t tip_append(std::size_t pos, const char* text) {
    char* t = nv().hover_text;
    if (pos > TIP_END) pos = TIP_END;
    return pos + std::size_t(text::cut_joined(text, std::strlen(text), TIP_END - pos, t + pos));
}

std::size_t put_ipv4(char* text, std::size_t pos, i64 address) {
    if (address >= ERROR_LOW && address < 0) return pos;
    const u64 a = u64(address);
    for (int shift = 24; shift >= 0; shift -= 8) {
        pos = put_dec(text, pos, (a >> shift) & 0xFF);
        if (shift) text[pos++] = '.';
    }
    text[pos] = '\0';
    return pos;
}

void net_tip() {
    NetviewState& s = nv();
    const TrayStatus& st = tray_status();
    const char* key = st.net_state == NET_NO_ADDRESS ? "taskbar.tip.noip"
                      : st.net_state == NET_NO_ROUTE ? "taskbar.tip.noroute"
                      : st.net_state == NET_ONLINE   ? "taskbar.tip.online"
                                                     : "taskbar.tip.nocarrier";
    const char* text = tr_key(key);
    text::cut_joined(text, std::strlen(text), STATE_TEXT_KEEP, s.hover_text);
    std::size_t p = std::strlen(s.hover_text);
    // Each address after its label, when it fits the text with its NUL.
    auto address = [&](const char* label, i64 a) {
        p = tip_append(p, label);
        constexpr std::size_t QUAD_BYTES = 15; // "255.255.255.255"
        if (p + QUAD_BYTES < TIP_END) p = put_ipv4(s.hover_text, p, a);
    };
    if (st.net_state >= NET_NO_ROUTE) {
        address("  ", net::ipv4_address());
        address("  Maske ", net::ipv4_netmask());
        address("  gw ", net::ipv4_gateway());
    }
    if (st.fallback_active == 1) {
        p = tip_append(p, tr_key("taskbar.tip.faking"));
        p = tip_append(p, tr_key(st.fallback_mode == FALLBACK_ALWAYS ? "taskbar.tip.fb_always"
                                                                     : "taskbar.tip.fb_offline"));
    }
    s.hover_on = true;
}

u64 field_at(u64 x, u64 y) {
    for (u64 i = 0; i < TRAY_FIELDS; ++i) {
        const TrayField* f = tray_field(i);
        if (f->w == 0) continue;
        if (i64(x) >= f->x && i64(x) < f->x + f->w && i64(y) >= f->y && i64(y) < f->y + f->h) return i;
    }
    return NO_FIELD;
}

bool hover_tips() {
    NetviewState& s = nv();
    char before[HOVER_BYTES];
    std::memcpy(before, s.hover_text, HOVER_BYTES);
    const bool on_before = s.hover_on;
    const u64 field_before = s.hover_field;

    tip_clear();
    s.hover_field = NO_FIELD;
    const i64 px = screen::pointer_x(), py = screen::pointer_y();
    const Rect bar = bar_rect();
    if (in_visible_bar(px, py)) {
        const u64 x = u64(px - bar.x), y = u64(py - bar.y);
        s.hover_field = field_at(x, y);
        if (s.hover_field == FIELD_NETWORK) {
            net_tip();
        } else {
            for (u64 i = 0; i < MAX_BUTTONS; ++i) {
                const TaskButton& b = g.tasks.button[i];
                if (b.w == 0 || b.net_mark == 0) continue;
                if (x < b.x || x >= b.x + b.w || y < b.y || y >= b.y + b.h) continue;
                tip_set(tr_key(b.net_mark == 1   ? "taskbar.tip.filtered"
                               : b.net_mark == 2 ? "taskbar.tip.faked"
                                                 : "taskbar.tip.none"));
                break;
            }
        }
    }
    if (s.hover_on != on_before || s.hover_field != field_before) return true;
    return std::strcmp(before, s.hover_text) != 0;
}

u32 hover_colour() {
    return u32(theme::colour_mix(theme::colour(SLOT_PANEL), theme::colour(SLOT_HOVER), HOVER_MIX));
}

const char* hover_text() {
    return nv().hover_text;
}

bool hover_on() {
    return nv().hover_on;
}

u64 hover_field() {
    return nv().hover_field;
}

} // namespace taskbar
