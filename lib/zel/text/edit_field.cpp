// The window library's text fields edited through the edit buffer: each
// edit binds a buffer to the field's bytes for the one operation.
#include "wlib/widgets.h"
#include "zel/text/edit.h"

namespace edit {

namespace {

// Works straight on the field's bytes, with a buffer that lives for this one call. The length is
// set before the selection, so that caret and anchor are placed against the field's text and not
// an empty buffer.
std::uint64_t field_edit(wlib::FieldEdit* e, std::uint64_t op) {
    EditBuffer b;
    clear(&b);
    init(&b, e->text, e->capacity);
    set_length(&b, e->length);
    set_selection(&b, e->caret, e->anchor);
    set_secret(&b, e->secret);
    // Stays 1 for select-all, deletions and moves, even when nothing changed. Copy and cut answer
    // a byte count, insert answers whether the text changed, and an unknown op answers 0.
    std::uint64_t answer = 1;
    switch (op) {
    case wlib::EDIT_SELECT_ALL:
        select_all(&b);
        break;
    case wlib::EDIT_COPY:
        answer = copy(&b, e->out, e->out_cap);
        break;
    case wlib::EDIT_CUT:
        answer = cut(&b, e->out, e->out_cap);
        break;
    case wlib::EDIT_BACKSPACE:
        backspace(&b);
        break;
    case wlib::EDIT_DELETE:
        delete_forward(&b);
        break;
    case wlib::EDIT_LEFT:
        move_left(&b, false);
        break;
    case wlib::EDIT_RIGHT:
        move_right(&b, false);
        break;
    case wlib::EDIT_HOME:
        home(&b, false);
        break;
    case wlib::EDIT_END:
        end(&b, false);
        break;
    case wlib::EDIT_INSERT:
        answer = insert(&b, e->in, e->in_n) ? 1 : 0;
        break;
    default:
        answer = 0;
        break;
    }
    // The bytes were edited in place, so just these three numbers go back.
    e->length = length(&b);
    e->caret = caret(&b);
    e->anchor = anchor(&b);
    return answer;
}

} // namespace

void install_field_editor() {
    wlib::set_field_editor(field_edit);
}

} // namespace edit
