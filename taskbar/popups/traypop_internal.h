// The tray popup's one State record and the helpers its files share
// (traypop.cpp: window, opening, polling and scene; traypop_items.cpp:
// the items file, audio state and texts; traypop_icons.cpp: the icons).
// Private to the module and its tests.
#pragma once
#include "zel/scene/scroll.h"
#include <cstddef>
#include <cstdint>

#include "taskbar/popups/traymodel.h"
#include "taskbar/popups/traypop.h"

namespace traypop {

inline constexpr u64 NO_SLOT = 0xFFFFFFFFu;
// Items the popup lists at most; their rows' keys run from these bases.
inline constexpr u64 LISTED_MAX = 8;
inline constexpr std::size_t FILE_BYTES = 1024, OWNER_BYTES = 24, TIP_BYTES = 64, MIC_LINE_BYTES = 120;
// What the items file reader takes: the buffer less its terminating byte.
inline constexpr std::size_t FILE_READ_MAX = FILE_BYTES - 1;
inline constexpr u64 VOLUME_MAX = 100;
inline constexpr const char* ITEMS_PATH = "/etc/tray.items";

// User keys of the popup's scene nodes.
enum Key : u32 {
    KEY_MUTE = 300,
    KEY_MIC_MUTE = 301,
    KEY_ITEM = 320,    // + listed index: the item's button
    KEY_OPTIONS = 340, // + listed index: its menu button
    KEY_ENTRY = 360,   // + entry index of the open menu
    KEY_ENTRY_END = 368,
    KEY_UP = 380,
    KEY_HIDE = 381,
    KEY_BACK = 382,
    KEY_VOLUME = 390,
    ICON_NET = 400,
    ICON_SPEAKER = 401,
    ICON_MIC = 402,
    ICON_ITEM = 410, // + listed index
    ICON_GALLERY = 440,
};

enum View : u64 { VIEW_LIST = 0, VIEW_MENU = 1 };

struct State {
    u64 slot = NO_SLOT;
    u64 handle = 0;    // the window server's window id
    u64 system_id = 0; // the system-wide id for requests
    bool open = false;
    i64 x = 0, y = 0, w = 0, h = 0; // the popup, screen pixels
    bool scrolled = false;          // cut to the room beside the bar: its content scrolls
    scroll::ScrollState scroll_view{};
    i64 ax = 0, ay = 0, aw = 0, ah = 0; // its anchor, the chevron
    bool net_present = false;
    u64 net_state = 0;
    bool button_was_down = false;
    u64 key_count = 0;
    View view = VIEW_LIST;
    u64 menu_item = 0;
    // Sound output: volume and muted keep their values while it is absent.
    bool audio_present = false;
    u64 volume = 0;
    u64 muted = 0;
    // Microphone: asked from the audio service unless the file gave its state.
    bool mic_present = false;
    u64 mic_users = 0;
    u64 mic_muted = 0;
    u64 mic_pid = 0;
    bool mic_from_file = false;
    bool gallery = false;
    u64 listed_count = 0;
    u64 listed[LISTED_MAX] = {};
    char file[FILE_BYTES] = {};
    char owner[OWNER_BYTES] = {};
    char tip[TIP_BYTES] = {};
    char mic_line[MIC_LINE_BYTES] = {};
    traymodel::TrayModel* model = nullptr;
    // /etc/uitrace was there at creation: each layout logs its controls'
    // rectangles, so that a scenario can point at them.
    bool tracing = false;
};

extern State g;

// traypop.cpp
void log(const char* text);
void log_outside(const char* text);
void log_num(i64 n);
void log_end();
u64 scale();
const char* tr(const char* key);
void open();
void layout();
void run_frames();
bool on_click(u64 key);
void open_menu(u64 id);
void menu_back();
u64 item_position(u64 id);

// traypop_items.cpp
// A fresh model with the system items, then the items file read.
void start_model();
void add_system_items();
// Reads /etc/tray.items again; a missing, unreadable or empty file
// changes nothing.
void load_items_file();
// Applies the first n bytes of the file buffer.
void apply_items(std::size_t n);
u64 parse_digits(const char* field, std::size_t length);
void read_audio();
const char* net_text();
const char* mic_text();
bool mic_known();
u64 shown_count();
void collect_items();
// In logical units: the popup's height before scaling.
u64 content_height();
// Appends " (name)" of the process to the microphone line at position;
// the new end.
std::size_t process_name(std::size_t position, u64 pid);

} // namespace traypop
