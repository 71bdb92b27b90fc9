// The widget kinds' state, and their registration with the repaint and
// placement.
#include "wlib/widgets.h"

#include "wlib/widgets_internal.h"

namespace wlib {

namespace wstate {
// Connects the widget kinds to the rest of the library: widgets_install hands the painters and
// drag calls to the repaint and the two measures to placement. The state g is separate from that
// registration, so widgets_reset starts it afresh and leaves what was installed in place.
State g = fresh();
}

namespace {

u64 tabs_height(u64 id, u64 width) {
    return measure_tabs_height(id, width);
}

u64 label_height(u64 id, u64 width) {
    return measure_label_height(id, width);
}

struct KindPainter {
    u64 kind;
    WidgetPainter paint;
};

// K_SCROLLBAR, K_CANVAS and K_EDITOR have no entry, so widgets_install registers no painter for
// them.
constexpr KindPainter PAINTERS[] = {
    {K_LABEL, paint_label},    {K_BUTTON, paint_button},
    {K_CHECK, paint_checkbox}, {K_TEXT_FIELD, paint_text_field},
    {K_LIST, paint_list},      {K_TABLE, paint_table},
    {K_TABS, paint_tabs},      {K_MENU_BAR, paint_menubar},
    {K_CHOICE, paint_choice},  {K_SEPARATOR, paint_separator},
    {K_TILE, paint_tile},      {K_CARD, paint_card},
    {K_CHART, paint_chart},    {K_IMAGE, paint_image_view},
    {K_SLIDER, paint_slider},
};

constexpr DragPaint DRAG = {drop_highlight, ghost_window, paint_ghost};

} // namespace

void widgets_install() {
    for (const KindPainter& p : PAINTERS)
        set_widget_painter(p.kind, p.paint);
    set_tabs_height_for(tabs_height);
    set_label_pref_height(label_height);
    set_drag_paint(&DRAG);
}

void widgets_reset() {
    wstate::g = wstate::fresh();
}

} // namespace wlib
