// The tray popup's window (see traypop.h): creation, opening above the
// anchor, shutting, the frame and its controls, Escape and outside
// presses, and the scene of its two views (the list, an item's menu).
// The popup selects its toolkit slot around every access to its scene
// and selects the bar's slot 0 again at once.
#include <algorithm>
#include <cstring>

#include "abi/wserver.h"
#include "runtime/files.h"
#include "runtime/trace.h"
#include "sys/i18n.h"
#include "sys/kernel.h"
#include "sys/screen.h"
#include "sys/wm.h"
#include "taskbar/popups/popcard.h"
#include "taskbar/popups/traypop_internal.h"
#include "taskbar/taskbar.h"
#include "wlib/wlib.h"
#include "zel/app/zel.h"

namespace traypop {

// The popup's one state, also read by the icon painters. toggle stores the anchor and network
// state, layout turns them into the card's rectangle, and build_scene, contains, open_area and
// poll work from that rectangle. A path that changes the view, an item's place or the audio state
// ends in layout, so that the scene and the rectangle keep agreeing.
State g;

namespace {

constexpr u64 BAR_SLOT = 0;
constexpr const char* TITLE = "Tray";
// Logical sizes: the popup's width and its greatest height; the gap kept
// above the anchor.
constexpr u64 POPUP_W = 380, POPUP_H_MAX = 560, ANCHOR_GAP = 8;
constexpr u64 FRAMES_AFTER_LAYOUT = 3;
constexpr u64 KEY_ESCAPE = 27;
constexpr i64 POINTER_PRIMARY = 0x1;
// Scene sizes, logical units.
constexpr i64 ROOT_PAD = 8, ROOT_GAP = 6, ROW_GAP = 8, ITEM_ROW_GAP = 6, ICON = 30, SLIDER_W = 120;
constexpr i64 ITEM_W = 266, OPTIONS_W = 44, BUTTON_H = 34, MENU_W = 360;
constexpr i64 GALLERY_W = 360, GALLERY_H = 122;
// The slider keeps 0..1000; the volume is 0..100.
constexpr u64 SLIDER_PER_VOLUME = 10;

// Adapts paint_icon to the toolkit's painter signature. The context pointer goes unused because
// paint_icon takes its state from g.
void paint_icon_node(u64 key, i64 x, i64 y, i64 w, i64 h, void*) {
    paint_icon(key, x, y, w, h);
}

// One painter serves the icon nodes and the gallery; the node's key alone decides which shape is
// drawn.
constexpr zel::DrawnButtonPainter ICON_PAINTER{paint_icon_node, nullptr};

bool primary_down() {
    return (screen::pointer_buttons() & POINTER_PRIMARY) != 0;
}

bool have_window() {
    return g.slot != NO_SLOT;
}

// Half-open on the right and bottom: a card at x 100 and 380 wide covers 100 to 479, so 480 is
// already outside.
bool inside(i64 px, i64 py, i64 x, i64 y, i64 w, i64 h) {
    return px >= x && py >= y && px < x + w && py < y + h;
}

// Builds the view of g.menu_item: its tip as heading, one button per menu entry, then the three
// fixed commands. Entry j gets key KEY_ENTRY + j, which on_click turns back into j. An id the
// model does not know gives an empty heading and no entries, which still leaves the fixed commands
// as a way back.
void build_menu(u64 root) {
    const u64 id = g.menu_item;
    zel::add_label(root, traymodel::item_tip(g.model, id));
    const u64 n = traymodel::menu_count(g.model, id);
    for (u64 j = 0; j < n; ++j) {
        const u64 b = zel::add_button(root, traymodel::menu_label(g.model, id, j), u32(KEY_ENTRY + j));
        zel::set_size(b, MENU_W, BUTTON_H);
        // Compares the whole value and not a bit, so a flags value of 3 leaves the button enabled.
        if (traymodel::menu_flags(g.model, id, j) == traymodel::MENU_DISABLED) zel::set_enabled(b, false);
    }
    const struct {
        const char* text;
        u32 key;
    } tail[] = {{"tray.up", KEY_UP}, {"tray.hide", KEY_HIDE}, {"tray.back", KEY_BACK}};
    for (const auto& t : tail)
        zel::set_size(zel::add_button(root, tr(t.text), t.key), MENU_W, BUTTON_H);
}

// Builds the list view from state that layout and open have already refreshed. Controls appear
// only where they have something to act on, so code that looks a key up must expect that the node
// may be absent.
void build_list(u64 root) {
    u64 row = zel::add_box(root);
    zel::set_gap(row, ROW_GAP);
    zel::add_drawn_button(row, ICON_NET, ICON, ICON, ICON_PAINTER);
    zel::add_label(row, net_text());

    row = zel::add_box(root);
    zel::set_gap(row, ROW_GAP);
    zel::add_drawn_button(row, ICON_SPEAKER, ICON, ICON, ICON_PAINTER);
    // The slider exists only in this branch, which is why layout sets its value under the same
    // condition.
    if (g.audio_present) {
        zel::add_button(row, tr(g.muted != 0 ? "tray.unmute" : "tray.mute"), KEY_MUTE);
        zel::add_slider(row, KEY_VOLUME, SLIDER_W, g.volume * SLIDER_PER_VOLUME);
    } else {
        zel::add_label(row, tr("tray.nosound"));
    }

    if (mic_known()) {
        row = zel::add_box(root);
        zel::set_gap(row, ROW_GAP);
        zel::add_drawn_button(row, ICON_MIC, ICON, ICON, ICON_PAINTER);
        zel::add_label(row, mic_text());
        if (g.mic_present)
            zel::add_button(row, tr(g.mic_muted != 0 ? "tray.unmute" : "tray.mute"), KEY_MIC_MUTE);
    }

    zel::add_secondary_label(root, tr("tray.more"));
    if (g.listed_count == 0) zel::add_label(root, tr("tray.none"));
    // Index i is the link between the scene and g.listed: the icon, the item button and the
    // options button carry their base key plus i, and paint_icon and on_click subtract the base
    // again. The LISTED_MAX bound keeps those keys inside the ranges that both of them test.
    for (u64 i = 0; i < g.listed_count && i < LISTED_MAX; ++i) {
        row = zel::add_box(root);
        zel::set_gap(row, ITEM_ROW_GAP);
        zel::add_drawn_button(row, u32(ICON_ITEM + i), ICON, ICON, ICON_PAINTER);
        zel::set_size(zel::add_button(row, traymodel::item_tip(g.model, g.listed[i]), u32(KEY_ITEM + i)),
                      ITEM_W, BUTTON_H);
        zel::set_size(zel::add_button(row, tr("tray.options"), u32(KEY_OPTIONS + i)), OPTIONS_W, BUTTON_H);
    }
    if (g.gallery) zel::add_drawn_button(root, ICON_GALLERY, GALLERY_W, GALLERY_H, ICON_PAINTER);
}

// The scene callback registered in init. It reads g.w, g.h, g.scrolled and g.view, so these must
// be set before a frame rebuilds the scene; layout stores them ahead of its relayout request.
void build_scene(void*) {
    const u64 root = popcard::column(&g.scroll_view, g.scrolled, g.w, g.h, ROOT_GAP, ROOT_PAD);
    if (g.view == VIEW_MENU)
        build_menu(root);
    else
        build_list(root);
}

void log_open() {
    log("traypop: open n=");
    log_num(i64(g.listed_count));
    log(" x=");
    log_num(g.x);
    log(" y=");
    log_num(g.y);
    log(" w=");
    log_num(g.w);
    log(" h=");
    log_num(g.h);
    log_end();
    for (u64 i = 0; i < g.listed_count; ++i) {
        const u64 id = g.listed[i];
        log("traypop: item ");
        log_num(i64(i));
        log(" id=");
        log_num(i64(id));
        log(" owner=");
        log_outside(traymodel::item_owner(g.model, id));
        log(" tip=");
        log_outside(traymodel::item_tip(g.model, id));
        log_end();
    }
}

// Sets the audio or microphone mute, logs the call and shows what it reads back.
void mute_control(const char* head, u64 now_muted, std::int64_t (*set)(u64)) {
    // Any value other than 0 counts as muted, so the request is 0 or 1 and flips the state last
    // read.
    const u64 wanted = now_muted == 0 ? 1 : 0;
    const std::int64_t rc = set(wanted);
    log(head);
    log_num(i64(wanted));
    log(" rc=");
    log_num(rc);
    log_end();
    // The wanted value is not stored here. Reading the state again makes the button's text follow
    // the device even when the call failed, and rc only goes to the log.
    read_audio();
    layout();
}

// Takes the slider's position over as the volume. The division drops the remainder: a slider at
// 437 asks for volume 43, and layout then puts the slider on a multiple of ten.
void volume_control() {
    zel::select_window(g.slot);
    u64 v = zel::value_of(KEY_VOLUME) / SLIDER_PER_VOLUME;
    zel::select_window(BAR_SLOT);
    if (v > VOLUME_MAX) v = VOLUME_MAX;
    g.volume = v;
    const std::int64_t rc = sys::sys_audio_set_volume(v);
    // Raising the volume while muted also lifts the mute, since the new volume would otherwise
    // stay inaudible. Volume 0 leaves the mute as it is.
    if (v > 0 && g.muted != 0) sys::sys_audio_set_mute(0);
    log("traypop: vol ");
    log_num(i64(v));
    log(" rc=");
    log_num(rc);
    log_end();
    read_audio();
    layout();
}

} // namespace

void reset() {
    g = State{};
}

// Factor from logical units to pixels. An answer of 0 or less becomes 1, because sizes are
// multiplied by it and would otherwise collapse to nothing.
u64 scale() {
    const std::int64_t s = screen::ui_scale();
    return s > 0 ? u64(s) : 1;
}

const char* tr(const char* key) {
    return i18n::tr(key);
}

void log(const char* text) {
    trace::put_text(text);
}

// For item texts such as owner and tip, which other programs declare. The text must be non-null
// and end in NUL, since its length comes from strlen.
void log_outside(const char* text) {
    trace::put_outside(text, std::strlen(text));
}

void log_num(i64 n) {
    trace::put_num(n);
}

void log_end() {
    trace::put_text("\n");
}

// Starts the model first, so that it exists even when no window can be made. The window is opened
// at the origin with the greatest size and then hidden; layout gives it its real size and place
// before open shows it.
bool init() {
    start_model();
    g.tracing = files::exists("/etc/uitrace");
    const u64 s = scale();
    g.slot =
        zel::open_popup(0, 0, POPUP_W * s, POPUP_H_MAX * s, TITLE, wm::LAYER_POPUP, {build_scene, nullptr});
    if (g.slot == zel::NONE) {
        // The toolkit's failure value is replaced by the popup's own, the one have_window tests.
        // That single test turns open, layout and poll into no-ops.
        g.slot = NO_SLOT;
        return false;
    }
    // The key settings and window_handle concern the selected window, so the popup must stay
    // selected until the handle has been taken.
    zel::select_window(g.slot);
    zel::set_keys_accepted(true);
    zel::set_focus_ring(true);
    g.handle = zel::window_handle();
    wm::set_attr(g.handle, wm::ATTR_HIDDEN, 1);
    zel::select_window(BAR_SLOT);
    // Two names for the same window: the handle serves set_attr and move, while the raise request
    // in open takes this global id.
    g.system_id = u64(wm::query(g.handle, wm::Q_GLOBAL_ID));
    return true;
}

namespace {

// "traypop: rect key=K x= y= w= h=" in screen pixels for each control of
// the view shown: the items' buttons and options, or the menu's entries.
void log_rects() {
    if (!g.tracing) return;
    // Sized for both views added together, so either one fits: the list needs two keys per item,
    // the menu its entry range plus three commands.
    u32 keys[2 * LISTED_MAX + (KEY_ENTRY_END - KEY_ENTRY) + 3] = {};
    u64 n = 0;
    if (g.view == VIEW_LIST) {
        for (u64 i = 0; i < g.listed_count && i < LISTED_MAX; ++i) {
            keys[n++] = u32(KEY_ITEM + i);
            keys[n++] = u32(KEY_OPTIONS + i);
        }
    } else {
        // Walks the whole entry range instead of the item's menu count; keys without a node are
        // skipped below.
        for (u64 k = KEY_ENTRY; k < KEY_ENTRY_END; ++k)
            keys[n++] = u32(k);
        keys[n++] = u32(KEY_UP);
        keys[n++] = u32(KEY_HIDE);
        keys[n++] = u32(KEY_BACK);
    }
    for (u64 i = 0; i < n; ++i) {
        // The popup is selected just long enough to copy the node's rectangle, and the bar's slot
        // is back before anything is logged.
        zel::select_window(g.slot);
        const u64 node = zel::find_node(keys[i]);
        const bool have = node != zel::NONE && zel::node_w(node) > 0;
        const i64 r[4] = {have ? zel::node_x(node) : 0, have ? zel::node_y(node) : 0,
                          have ? zel::node_w(node) : 0, have ? zel::node_h(node) : 0};
        zel::select_window(BAR_SLOT);
        if (!have) continue;
        log("traypop: rect key=");
        log_num(i64(keys[i]));
        log(" x=");
        // Node positions are relative to the window, so the card's origin turns them into screen
        // pixels: a node at 8 in a card at 650 is logged as 658.
        log_num(g.x + r[0]);
        log(" y=");
        log_num(g.y + r[1]);
        log(" w=");
        log_num(r[2]);
        log(" h=");
        log_num(r[3]);
        log_end();
    }
}

} // namespace

// Runs frames at once, so that a new layout has taken effect before layout moves the window and
// logs node rectangles. The keys run_window returns are not dispatched here; that is poll's task.
void run_frames() {
    for (u64 i = 0; i < FRAMES_AFTER_LAYOUT; ++i)
        zel::run_window(g.slot);
}

// Measures, places and redraws the card for the current view. The order matters: items are
// collected before the height is taken, the rectangle is stored before the scene is rebuilt, and
// the frames run before the window moves and the rectangles are logged. It also runs while the
// popup is still hidden, from open.
void layout() {
    if (!have_window()) return;
    collect_items();
    const i64 s = i64(scale());
    const i64 want_h = i64(content_height()) * s;
    // At most its greatest height and the room beside the bar; what does
    // not fit scrolls.
    const popcard::Fitted f = popcard::fit_below(i64(POPUP_W) * s, want_h, i64(POPUP_H_MAX) * s);
    const i64 w = f.w, h = f.h;
    g.scrolled = f.scrolled;
    // Beside the bar on its screen side, as the calendar stands: its right
    // edge at the chevron's on a bottom or top bar, its bottom at the
    // chevron's on a side bar.
    const u64 edge = taskbar::config().edge;
    const bool side = edge == kabi::EDGE_LEFT || edge == kabi::EDGE_RIGHT;
    // The second argument is the card's start along the bar. On a bottom bar, an anchor at 1000
    // that is 30 wide and a card 380 wide give 1000 + 30 - 380 = 650; on a side bar the same sum
    // uses the heights.
    const taskbar::Spot p = taskbar::beside_bar(
        {g.ax, g.ay, g.aw, g.ah}, side ? g.ay + g.ah - h : g.ax + g.aw - w, w, h, i64(ANCHOR_GAP) * s);
    const i64 x = p.x, y = p.y;
    g.x = x;
    g.y = y;
    g.w = w;
    g.h = h;

    zel::select_window(g.slot);
    zel::resize_window(u64(w), u64(h));
    // The slider shows the volume read last, not the one it kept.
    if (g.audio_present) zel::set_value(KEY_VOLUME, g.volume * SLIDER_PER_VOLUME);
    zel::request_relayout();
    zel::request_repaint();
    // Takes the present key count as already seen, so that poll does not count keys from before
    // this layout as new.
    g.key_count = zel::key_count();
    zel::select_window(BAR_SLOT);
    run_frames();
    wm::move(g.handle, x, y);
    log_rects();
}

// Loads the items and audio state, then lays out while still hidden, so that the card appears at
// its final size and place. The view and scroll position start afresh, whatever was shown when the
// popup was last shut.
void open() {
    if (g.open || !have_window()) return;
    load_items_file();
    read_audio();
    g.view = VIEW_LIST;
    popcard::scroll_home(&g.scroll_view);
    layout();
    wm::set_attr(g.handle, wm::ATTR_HIDDEN, 0);
    g.open = true;
    // Remembers a button that is already held, so that the press which opened the popup is not
    // taken by poll for a new press outside.
    g.button_was_down = primary_down();
    wm::window_request(g.system_id, wm::REQ_RAISE);
    wm::set_attr(g.handle, wm::ATTR_TAKES_KEYS, 1);
    // Keys reach the scene only through a focused widget: without this a
    // fresh popup drops Escape until it is clicked.
    zel::select_window(g.slot);
    zel::focus_main_widget();
    zel::select_window(BAR_SLOT);
    log_open();
}

// Hides the window and keeps it for the next open. The early return means a second call neither
// logs nor changes anything.
void shut(const char* reason) {
    if (!g.open) return;
    g.open = false;
    wm::set_attr(g.handle, wm::ATTR_HIDDEN, 1);
    log("traypop: shut ");
    log(reason);
    log_end();
}

void toggle(i64 x, i64 y, i64 w, i64 h, bool net_present, u64 net_state) {
    // The anchor must be stored before open runs, because layout places the card by it.
    g.ax = x;
    g.ay = y;
    g.aw = w;
    g.ah = h;
    g.net_present = net_present;
    g.net_state = net_state;
    if (g.open)
        shut("toggle");
    else
        open();
}

bool is_open() {
    return g.open;
}

popcard::Area open_area() {
    if (!g.open) return {};
    return {g.x, g.y, g.w, g.h};
}

void shut_toggle() {
    shut("toggle");
}

bool contains(i64 x, i64 y) {
    return g.open && inside(x, y, g.x, g.y, g.w, g.h);
}

// Position of the item in the listed area, counted from 0. An absent item also answers 0, so a
// caller cannot tell it from the first one; the up command treats both as having nowhere to go.
u64 item_position(u64 id) {
    const u64 n = traymodel::area_count(g.model, traymodel::AREA_LISTED);
    for (u64 i = 0; i < n; ++i)
        if (traymodel::area_nth(g.model, traymodel::AREA_LISTED, i) == id) return i;
    return 0;
}

void open_menu(u64 id) {
    g.menu_item = id;
    g.view = VIEW_MENU;
    popcard::scroll_home(&g.scroll_view);
    log("traypop: menu id=");
    log_num(i64(id));
    log_end();
    layout();
}

void menu_back() {
    g.view = VIEW_LIST;
    popcard::scroll_home(&g.scroll_view);
    layout();
}

// Carries out the control with this key; false means the key belongs to none. Fixed keys are
// tested singly, and ranges are turned back into an index by subtracting their base.
bool on_click(u64 key) {
    if (key == KEY_MUTE) {
        mute_control("traypop: mute ", g.muted, sys::sys_audio_set_mute);
        return true;
    }
    if (key == KEY_MIC_MUTE) {
        mute_control("traypop: micmute ", g.mic_muted, sys::sys_mic_set_mute);
        return true;
    }
    if (key == KEY_VOLUME) {
        volume_control();
        return true;
    }
    // The index is checked against both the key range and the current count before it reaches
    // g.listed. With three items, KEY_ITEM + 2 is accepted and KEY_ITEM + 3 is not.
    if (key >= KEY_ITEM && key < KEY_ITEM + LISTED_MAX && key - KEY_ITEM < g.listed_count) {
        const u64 id = g.listed[key - KEY_ITEM];
        log("traypop: click id=");
        log_num(i64(id));
        log(" owner=");
        log_outside(traymodel::item_owner(g.model, id));
        log_end();
        shut("click");
        return true;
    }
    if (key >= KEY_OPTIONS && key < KEY_OPTIONS + LISTED_MAX && key - KEY_OPTIONS < g.listed_count) {
        open_menu(g.listed[key - KEY_OPTIONS]);
        return true;
    }
    if (key >= KEY_ENTRY && key < KEY_ENTRY_END) {
        log("traypop: pick id=");
        log_num(i64(g.menu_item));
        log(" action=");
        log_num(i64(traymodel::menu_action(g.model, g.menu_item, key - KEY_ENTRY)));
        log_end();
        shut("pick");
        return true;
    }
    if (key == KEY_UP) {
        const u64 p = item_position(g.menu_item);
        // An item at position 3 moves to 2. The test also keeps p - 1 from wrapping around, since
        // p is unsigned.
        if (p > 0) traymodel::move_item(g.model, g.menu_item, traymodel::AREA_LISTED, p - 1);
        menu_back();
        return true;
    }
    if (key == KEY_HIDE) {
        // Position 0 puts the item first in the hidden area. menu_back then lays the list out
        // again, as the menu's item has left it.
        traymodel::move_item(g.model, g.menu_item, traymodel::AREA_HIDDEN, 0);
        menu_back();
        return true;
    }
    if (key == KEY_BACK) {
        menu_back();
        return true;
    }
    return false;
}

// One turn of the open popup, in fixed order: controls, then keys, then presses outside. A turn
// that handles one of them returns at once, leaving the later checks to the next turn.
bool poll() {
    if (!g.open || !have_window()) return false;
    wlib::run_frame();
    const u64 r = zel::run_window(g.slot);
    if (r != 0 && on_click(r)) return true;
    // Running the frame can itself end with the popup shut; that counts as having acted, and the
    // checks below need an open card.
    if (!g.open) return true;
    popcard::drop_hover_outside(g.slot, {g.x, g.y, g.w, g.h});

    zel::select_window(g.slot);
    const u64 key = zel::take_key();
    const u64 count = zel::key_count();
    zel::select_window(BAR_SLOT);
    // A new key is noticed by the count and not by its value, so pressing the same key twice is
    // seen twice. Keys other than Escape also make the turn count as acted.
    if (count != g.key_count) {
        g.key_count = count;
        if (key == KEY_ESCAPE) {
            if (g.view == VIEW_MENU)
                menu_back();
            else
                shut("esc");
        }
        return true;
    }

    const bool down = primary_down();
    // Only the change from up to down counts, so a press that began inside and is dragged out does
    // not shut the popup.
    if (down && !g.button_was_down) {
        const i64 px = screen::pointer_x(), py = screen::pointer_y();
        // The anchor is excluded because a click there arrives through toggle: shutting here first
        // would make that toggle open the popup again.
        if (!inside(px, py, g.x, g.y, g.w, g.h) && !inside(px, py, g.ax, g.ay, g.aw, g.ah)) {
            shut("outside");
            g.button_was_down = down;
            return true;
        }
    }
    g.button_was_down = down;
    return false;
}

} // namespace traypop
