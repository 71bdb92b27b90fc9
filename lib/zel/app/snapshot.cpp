// The UI snapshot for the accessibility export: one 96-byte record per
// exported scene node (nodes 0..255) of every toolkit window, and a
// reader's action carried back into its window as the key its next frame
// returns. Both leave the window that was live on entry live on exit.
#include "zel/app/snapshot.h"

#include <cstring>

#include "sys/utf8.h"
#include "wlib/a11y.h"
#include "zel/app/list.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/element.h"
#include "zel/scene/runner.h"
#include "zel/scene/scene.h"

namespace snapshot {

namespace {

using zel::WindowState;

constexpr u64 BYTE_MASK = 0xFF, FIELD_MASK = 0xFFFF;
// A selected tab's state bit.
constexpr u64 STATE_SELECTED = 0x08;
// Lists with this many columns read as tables.
constexpr u64 TABLE_COLUMNS = 2;
const char PASSWORD_NAME[] = "Password";

// A null text counts as empty, so callers can pass the result of a lookup that found nothing.
u64 text_length(const char* text) {
    return text ? std::strlen(text) : 0;
}

// A header row or a second column makes the list a table. An index outside the list arrays is
// caught first, so such a node reads as a plain list and the arrays are not read past their end.
u64 list_role(const WindowState& w, u64 node) {
    const u64 l = list::index_of_node(node);
    if (l >= zel::LISTS) return wlib::A11Y_LIST;
    return w.lists.header[l] || w.lists.columns[l] >= TABLE_COLUMNS ? wlib::A11Y_TABLE : wlib::A11Y_LIST;
}

// The selection counts only while it is below the current row count, so a selection left over from
// a longer list reads 0. The value 0 therefore means either the first row or no valid selection.
u64 list_value(const WindowState& w, u64 node) {
    const u64 l = list::index_of_node(node);
    if (l >= zel::LISTS) return 0;
    return w.lists.selected[l] < w.lists.rows[l] ? w.lists.selected[l] : 0;
}

// The NONE test has to come first, because the result indexes field_secret.
bool secret_field(const WindowState& w, u64 node) {
    const u64 i = zel::field_of_node(node);
    return i != zel::NONE && w.field_secret[i] != 0;
}

// The enabled bit is settled first because the focusable bit is derived from it: a disabled button
// gets neither, while plain text counts as enabled but not focusable.
u64 state_bits(u64 role, const element::Element* e, bool focused, u32 key) {
    u64 s = 0;
    if (role == wlib::A11Y_TEXT || !element::is_disabled(e)) s |= wlib::A11Y_ENABLED;
    if (role != wlib::A11Y_TEXT && role != wlib::A11Y_SEPARATOR && (s & wlib::A11Y_ENABLED))
        s |= wlib::A11Y_FOCUSABLE;
    if (focused) s |= wlib::A11Y_FOCUSED;
    if (role == wlib::A11Y_TABS && element::is_selected(e)) s |= STATE_SELECTED;
    if (role == wlib::A11Y_CHECKBOX && zel::value_of(key) != 0) s |= wlib::A11Y_TICKED;
    if (role == wlib::A11Y_PASSWORD) s |= wlib::A11Y_PROTECTED;
    return s;
}

u64 value_word(const WindowState& w, u64 role, u64 node, const element::Element* e, u32 key) {
    switch (role) {
    case wlib::A11Y_CHECKBOX:
        return zel::value_of(key) != 0 ? 1 : 0;
    case wlib::A11Y_SLIDER:
        return zel::value_of(key);
    case wlib::A11Y_TABS:
        return element::is_selected(e) ? 1 : 0;
    case wlib::A11Y_LIST:
    case wlib::A11Y_TABLE:
        return list_value(w, node);
    default:
        return 0;
    }
}

// Taking the array by reference keeps its size in the type, so each copy is bounded by the
// record's real name field. A case that writes nothing relies on fill_record having zeroed the
// record.
void fill_name(char (&name)[sizeof(kabi::A11yNode::name)], const WindowState& w, u64 role, u64 node,
               const element::Element* e, u32 key) {
    const u64 size = sizeof name;
    switch (role) {
    case wlib::A11Y_PASSWORD: {
        // Never the field's text.
        const char* d = description(key);
        if (!d) d = PASSWORD_NAME;
        copy_text(name, d, text_length(d), size);
        return;
    }
    case wlib::A11Y_TEXT_FIELD: {
        const u64 i = zel::field_of_node(node);
        if (i != zel::NONE) {
            copy_text(name, w.field_text[i], text_length(w.field_text[i]), size);
        } else if (w.textarea.node == node) {
            const char* t = w.textarea.text;
            u64 len = 0;
            // The program writes this buffer directly, so the scan is bounded by the buffer's size
            // instead of trusting that a NUL is there.
            while (len < zel::TEXTAREA_BYTES && t[len] != '\0')
                ++len;
            copy_text(name, t, len, size);
        }
        return;
    }
    case wlib::A11Y_LIST:
    case wlib::A11Y_TABLE:
        return;
    default:
        copy_text(name, element::text(e), element::text_len(e), size);
        return;
    }
}

// The window id and the node geometry come from the live window, so w must be the live window's
// record and slot its slot.
void fill_record(kabi::A11yNode* r, const WindowState& w, u64 slot, u64 node, u64 role, bool focused) {
    // Zeroing comes first: list names and absent descriptions are not written later and must read
    // as empty.
    std::memset(r, 0, sizeof *r);
    const element::Element* e = scene::element(&w.scene, node);
    const u32 key = scene::key(&w.scene, node);
    const u64 window = app::window_id() & BYTE_MASK;
    // Node 5 of slot 2 gets 0x8000 + 2 * 256 + 5 = 0x8205, which perform() takes apart again.
    const u64 id = ID_BASE + slot * NODES_PER_WINDOW + node;
    r->head = role | state_bits(role, e, focused, key) << wlib::A11Y_STATE_SHIFT |
              window << wlib::A11Y_SLOT_SHIFT | window << wlib::A11Y_SLOT2_SHIFT | id << wlib::A11Y_ID_SHIFT;
    // Each coordinate is cut to 16 bits before it is shifted. Without the mask the sign bits of a
    // negative position would spill into the neighbouring fields; -3 is stored as 0xFFFD.
    r->box = (u64(zel::node_x(node)) & FIELD_MASK) |
             (u64(zel::node_y(node)) & FIELD_MASK) << wlib::A11Y_Y_SHIFT |
             (u64(zel::node_w(node)) & FIELD_MASK) << wlib::A11Y_W_SHIFT |
             (u64(zel::node_h(node)) & FIELD_MASK) << wlib::A11Y_H_SHIFT;
    r->value = value_word(w, role, node, e, key);
    fill_name(r->name, w, role, node, e, key);
    // A password's description already serves as its name, so it is not given twice. Key 0 means
    // the node has no user key and so no description to look up.
    const char* d = key != 0 && role != wlib::A11Y_PASSWORD ? description(key) : nullptr;
    if (d) copy_text(r->description, d, text_length(d), sizeof r->description);
}

} // namespace

// Replaces the text of a known key or appends an entry. When the table is full a new key is
// dropped silently, while known keys can still be changed. A null text empties the entry but keeps
// it, so description() then returns an empty string and not null.
void set_description(u32 key, const char* text) {
    WindowState& w = zel::live();
    u64 i = 0;
    while (i < w.description_count && w.descriptions[i].key != key)
        ++i;
    if (i == w.description_count) {
        if (w.description_count >= zel::DESCRIPTIONS) return;
        ++w.description_count;
        w.descriptions[i].key = key;
    }
    char* out = w.descriptions[i].text;
    std::memset(out, 0, zel::DESCRIPTION_BYTES);
    if (!text) return;
    // One byte is held back, so the last of the bytes zeroed above stays as the terminator.
    const u64 n = utf8::cut_length_cstr(text, zel::DESCRIPTION_BYTES - 1);
    std::memcpy(out, text, n);
}

// The pointer leads into the live window's record, so a later set_description() for the same key
// changes the text behind it.
const char* description(u32 key) {
    const WindowState& w = zel::live();
    for (u64 i = 0; i < w.description_count && i < zel::DESCRIPTIONS; ++i)
        if (w.descriptions[i].key == key) return w.descriptions[i].text;
    return nullptr;
}

// Reads the live window. A11Y_NONE tells fill_window() to leave the node out; that covers ids past
// the scene's end, unlisted element kinds and tabs without a key.
u64 role(u64 node) {
    const scene::Scene* s = zel::scene();
    if (node >= scene::node_count(s)) return wlib::A11Y_NONE;
    const u32 kind = scene::kind(s, node);
    if (kind == scene::kind_text) return wlib::A11Y_TEXT;
    if (kind != scene::kind_element) return wlib::A11Y_NONE;
    const WindowState& w = zel::live();
    switch (element::kind(scene::element(s, node))) {
    case element::button:
        return wlib::A11Y_BUTTON;
    case element::check_box:
        return wlib::A11Y_CHECKBOX;
    case element::text_field:
        return secret_field(w, node) ? wlib::A11Y_PASSWORD : wlib::A11Y_TEXT_FIELD;
    case element::slider:
        return wlib::A11Y_SLIDER;
    case element::dropdown:
        return wlib::A11Y_CHOICE;
    case element::list_box:
        return list_role(w, node);
    case element::tab:
        return scene::key(s, node) != 0 ? wlib::A11Y_TABS : wlib::A11Y_NONE;
    case element::separator:
        return wlib::A11Y_SEPARATOR;
    default:
        return wlib::A11Y_NONE;
    }
}

// Copies up to the first NUL, tab or newline, the end of src or the last byte but one of the
// field, and terminates dest whenever the field has any room. The cut is given one byte more than
// was taken, if there is one, so it can see whether a character continues there: a two-byte
// character going into a two-byte field has room for one byte, and is dropped whole.
void copy_text(char* dest, const char* src, u64 src_len, u64 field_size) {
    if (!dest || field_size == 0) return;
    u64 n = 0;
    while (src && n + 1 < field_size && n < src_len) {
        const char c = src[n];
        if (c == '\0' || c == '\t' || c == '\n') break;
        ++n;
    }
    // A cut in the middle of a character takes the whole character out.
    if (src) n = utf8::cut_length(reinterpret_cast<const std::uint8_t*>(src), n < src_len ? n + 1 : n, n);
    // A null src leaves n at 0, and the test keeps memcpy from being called with it.
    if (n) std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// Role, geometry and value lookups work on the live window, so each window is selected in turn
// before its records are written. The result is the number of records written, never more than
// room.
u64 fill(kabi::A11yNode* records, u64, u64 room, void*) {
    if (!records) return 0;
    const u64 previous = zel::current_slot();
    const zel::State& st = zel::state();
    u64 total = 0;
    for (u64 i = 0; i < zel::slot_count() && i < zel::MAX_WINDOWS && total < room; ++i) {
        // The window live on entry is visited even if its slot entry is empty.
        if (!st.slots[i] && i != previous) continue;
        // Selecting must come before the suspended test, since live() then means the window just
        // selected.
        if (!zel::select_window(i) || zel::live().suspended != 0) continue;
        // Windows are packed without gaps: with room for 300 and 40 records from the first window,
        // the second starts at record 40 with 260 left.
        total += fill_window(records + total, room - total, i);
    }
    zel::select_window(previous);
    return total;
}

// The live window must be the one in slot, which is used here only to form the ids. Nodes from 256
// on are left out because their ids would run into the next slot's: node 256 of slot 0 would be
// 0x8100, the id of node 0 in slot 1.
u64 fill_window(kabi::A11yNode* records, u64 room, u64 slot) {
    const WindowState& w = zel::live();
    const u64 focused = runner::focused_node(&w.runner);
    const u64 count = scene::node_count(&w.scene);
    u64 added = 0;
    for (u64 n = 0; n < count && n < NODES_PER_WINDOW && added < room; ++n) {
        const u64 r = role(n);
        if (r == wlib::A11Y_NONE) continue;
        fill_record(&records[added++], w, slot, n, r, n == focused);
    }
    return added;
}

// perform() selects another window and has several early returns, so the restoring is done here,
// once for all of them.
void action(u64 id, void*) {
    const u64 previous = zel::current_slot();
    perform(id);
    zel::select_window(previous);
}

void perform(u64 id) {
    // A smaller id would wrap around in the subtraction below and give a huge slot number.
    if (id < ID_BASE) return;
    if (!zel::select_window((id - ID_BASE) / NODES_PER_WINDOW)) return;
    WindowState& w = zel::live();
    // ID_BASE is a multiple of 256, so the remainder needs no subtraction: 0x8205 gives node 5,
    // and the division above gives slot 2.
    const u64 n = id % NODES_PER_WINDOW;
    // The scene may have been rebuilt with fewer nodes since the reader got this id, so it is
    // checked before the node is looked up.
    if (n >= scene::node_count(&w.scene)) return;
    const u64 r = role(n);
    const u32 key = scene::key(&w.scene, n);
    if (key == 0) return;
    // A disabled element takes no action, from a reader as from a pointer.
    if (element::is_disabled(scene::element(&w.scene, n))) return;
    switch (r) {
    case wlib::A11Y_CHECKBOX:
        // Any nonzero value turns to 0, and 0 to 1. The value is stored before the key is left
        // pending, so a program that receives the key already reads the new state.
        zel::set_value(key, zel::value_of(key) != 0 ? 0 : 1);
        w.pending_action = key;
        break;
    case wlib::A11Y_BUTTON:
    case wlib::A11Y_LIST:
    case wlib::A11Y_TABLE:
    case wlib::A11Y_TABS:
    case wlib::A11Y_CHOICE:
        // There is one pending key per window; a second action before it is taken replaces the
        // first.
        w.pending_action = key;
        break;
    default:
        break;
    }
    zel::request_repaint();
}

} // namespace snapshot
