// Automation elements: the bar paints itself into its own pixels, so its
// window's scene holds only invisible hit areas that mirror the last layout,
// one per shown element, for screen readers, the keyboard mode and
// automation tools. Activating one clicks the centre of its element.
#include "taskbar/taskbar_internal.h"
#include "zel/app/snapshot.h"
#include "zel/app/zel.h"

namespace taskbar {

namespace {

constexpr char PIN_KEY_PREFIX[] = "taskbar.pin.";
constexpr u64 SPACER_ROW_H = 1; // a spacer inside a row only pushes sideways

// The signed rectangle is tested before the casts: a negative x or y cast to u64 would turn into a
// huge coordinate and push every later spacer off.
void add_field(std::size_t i) {
    const TrayField& f = *tray_field(i);
    if (f.w <= 0 || f.h <= 0 || f.x < 0 || f.y < 0) return;
    a11y_add(u64(f.x), u64(f.y), u64(f.w), u64(f.h), A11Y_FIELD + i, field_name(i));
}

// Rebuilds the text keys that a11y_key hands out for pins. Slots from pin_count on are emptied
// too, so a removed pin's old key is not found again.
void pin_keys() {
    for (std::size_t p = 0; p < MAX_PINS; ++p) {
        char* key = g.layout.pin_key[p];
        key[0] = '\0';
        if (p >= g.layout.pin_count) continue;
        const std::size_t n = append(key, 0, PIN_KEY_PREFIX);
        append(key, n, g.layout.pin[p].name); // a name holds at most PIN_BYTES - 1 bytes
    }
}

} // namespace

// Elements of no width or height count as absent and are dropped, as is whatever comes after the
// table is full. The order entry starts as the element's own index; a11y_collect sorts those
// indices afterwards.
void a11y_add(u64 x, u64 y, u64 w, u64 h, u64 id, const char* label) {
    LayoutState& s = g.layout;
    if (w == 0 || h == 0 || s.a11y_count >= A11Y_MAX) return;
    s.a11y[s.a11y_count] = {x, y, w, h, id, label};
    s.a11y_order[s.a11y_count] = s.a11y_count;
    ++s.a11y_count;
}

// True when b belongs before a, not the reverse: a smaller y wins, then a smaller x. Equal places
// give false, which stops the sort from swapping them.
bool a11y_before(const A11yElement& a, const A11yElement& b) {
    return b.y < a.y || (b.y == a.y && b.x < a.x);
}

void a11y_collect() {
    LayoutState& s = g.layout;
    s.a11y_count = 0;
    pin_keys();
    a11y_add(s.start.x, s.start.y, s.start.w, s.start.h, A11Y_START, tr_or("taskbar.start", "Start"));
    a11y_add(s.taskview.x, s.taskview.y, s.taskview.w, s.taskview.h, A11Y_TASKVIEW, "Task view");
    a11y_add(s.chevron.x, s.chevron.y, s.chevron.w, s.chevron.h, A11Y_CHEVRON, "Hidden icons");
    for (std::size_t p = 0; p < s.pin_count; ++p) {
        const Pin& pin = s.pin[p];
        a11y_add(pin.x, pin.y, pin.w, pin.h, A11Y_PIN + p, pin.name);
    }
    const u64 n = task_count() < MAX_BUTTONS ? task_count() : MAX_BUTTONS;
    for (std::size_t i = 0; i < n; ++i) {
        const TaskButton& b = *task_button(i);
        // An empty fitted text falls back to the window's title.
        a11y_add(b.x, b.y, b.w, b.h, A11Y_BUTTON + i, b.fitted[0] ? b.fitted : b.title);
    }
    for (std::size_t i = 0; i < TRAY_FIELDS; ++i)
        add_field(i);
    for (std::size_t i = 0; i < PLUG_SLOTS; ++i) {
        const TrayPlug& p = *tray_plug(i);
        a11y_add(p.x, p.y, p.w, p.h, A11Y_PLUG + i, p.name);
    }
    // Insertion sort: equal places keep their collection order.
    for (std::size_t k = 1; k < s.a11y_count; ++k) {
        // Only the indices move; the elements stay where they were collected.
        for (std::size_t j = k; j > 0 && a11y_before(s.a11y[s.a11y_order[j - 1]], s.a11y[s.a11y_order[j]]);
             --j) {
            const std::size_t t = s.a11y_order[j];
            s.a11y_order[j] = s.a11y_order[j - 1];
            s.a11y_order[j - 1] = t;
        }
    }
}

u64 a11y_count() {
    return g.layout.a11y_count;
}

// k is a rank in reading order, not a collection index.
const A11yElement* a11y_at(std::size_t k) {
    const LayoutState& s = g.layout;
    return k < s.a11y_count ? &s.a11y[s.a11y_order[k]] : nullptr;
}

const char* field_name(std::size_t field) {
    return field == FIELD_NETWORK ? "Network" : field_text(field);
}

// Returns null for task buttons, plugs, the remaining fields and pins without a key; a11y_build
// then sets no description.
const char* a11y_key(u64 id) {
    switch (id) {
    case A11Y_START:
        return "taskbar.start";
    case A11Y_TASKVIEW:
        return "taskbar.taskview";
    case A11Y_CHEVRON:
        return "taskbar.chevron";
    case A11Y_FIELD + FIELD_NETWORK:
    case A11Y_FIELD + FIELD_VOLUME:
    case A11Y_FIELD + FIELD_BATTERY:
        return "taskbar.quick";
    case A11Y_FIELD + FIELD_NOTIFY:
        return "taskbar.notifications";
    default:
        break;
    }
    if (id >= A11Y_PIN && id < A11Y_PIN + MAX_PINS) {
        const char* key = g.layout.pin_key[id - A11Y_PIN];
        return key[0] ? key : nullptr;
    }
    return nullptr;
}

// Turns absolute rectangles into nested flow: elements sharing a y form one row, and spacers fill
// the gaps. With rows at y 4 (tallest 30) and y 40, the spacers are 4 and 40 - 34 = 6. Padding and
// gap are zeroed because any extra pixel would shift the areas off the painted elements.
void a11y_build() {
    const u64 root = zel::content_root();
    zel::set_padding(root, 0);
    zel::set_gap(root, 0);
    a11y_collect();
    const LayoutState& s = g.layout;
    u64 bottom = 0;
    std::size_t k = 0;
    while (k < s.a11y_count) {
        const u64 y = a11y_at(k)->y;
        // The subtraction is unsigned, so the test also keeps a row starting above the last bottom
        // from wrapping.
        if (y > bottom) zel::add_spacer(root, 0, i64(y - bottom));
        const u64 row = zel::add_box(root);
        if (row != zel::NONE) {
            zel::set_padding(row, 0);
            zel::set_gap(row, 0);
        }
        u64 cursor = 0, row_h = 0;
        // k has to advance even when the row could not be made, or the outer loop would never end.
        for (; k < s.a11y_count && a11y_at(k)->y == y; ++k) {
            const A11yElement& e = *a11y_at(k);
            if (row == zel::NONE) continue; // the scene is full: the row's areas are missing
            if (e.x > cursor) zel::add_spacer(row, i64(e.x - cursor), i64(SPACER_ROW_H));
            const auto key = std::uint32_t(e.id);
            zel::add_hit_area(row, e.label, key, i64(e.w), i64(e.h));
            if (const char* text = a11y_key(e.id)) snapshot::set_description(key, text);
            cursor = e.x + e.w;
            if (e.h > row_h) row_h = e.h;
        }
        bottom = y + row_h;
    }
}

void a11y_build_closure(void*) {
    a11y_build();
}

// Clicks the centre as of the last collection: x 100, w 41 gives 120. An unknown id or an unset
// handler does nothing.
void a11y_activate(u64 id) {
    const LayoutState& s = g.layout;
    for (std::size_t k = 0; k < s.a11y_count; ++k) {
        const A11yElement& e = s.a11y[k];
        if (e.id != id) continue;
        if (s.click) s.click(e.x + e.w / 2, e.y + e.h / 2);
        return;
    }
}

// The handler lives in the layout state, so reset() drops it and it must be set again afterwards.
void set_click_handler(ClickFn fn) {
    g.layout.click = fn;
}

} // namespace taskbar
