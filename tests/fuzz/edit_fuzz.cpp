// libFuzzer target: edit sequences on the single-line edit buffer. Bytes
// from the front of the input are the texts typed and pasted; bytes from
// the back are the capacity and the operations (a text file is thus a seed
// as it stands). Properties, after every operation: the length never
// exceeds the capacity; caret, anchor and composition lie on character
// starts inside the text; the text is valid UTF-8 while everything put in
// was; copied and cut bytes are whole characters within their room.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "zel/text/edit.h"

namespace {

constexpr std::size_t CAPACITY_MAX = 512;
constexpr std::size_t TYPED_MAX = 48;
constexpr std::size_t OPERATIONS_MAX = 256;
// Offsets a caller may pass run this far past the text.
constexpr std::size_t OFFSET_SLACK = 8;

enum Op : std::uint8_t {
    INSERT,
    REPLACE,
    DELETE_RANGE,
    DELETE_SELECTION,
    BACKSPACE,
    DELETE_FORWARD,
    LEFT,
    RIGHT,
    HOME,
    END,
    SELECT_ALL,
    SET_SELECTION,
    MOVE_CARET,
    COPY,
    CUT,
    SET_LENGTH,
    SECRET,
    CLEAR,
    OPS
};

double measure_bytes(const void*, const std::uint8_t*, std::size_t n, edit::TextRunMeasure*) {
    return double(n);
}

void check(const edit::EditBuffer& b, bool valid_in) {
    FUZZ_CHECK(b.length <= b.capacity);
    for (std::uint64_t off : {b.caret, b.anchor, b.comp_start, b.comp_end}) {
        FUZZ_CHECK(off <= b.length);
        FUZZ_CHECK(edit::is_char_start(&b, off));
    }
    FUZZ_CHECK(b.comp_start <= b.comp_end);
    if (valid_in) FUZZ_CHECK(fuzzsupport::valid_utf8(b.text, b.length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::size_t capacity = in.ConsumeIntegralInRange<std::size_t>(0, CAPACITY_MAX);
    // Exactly the capacity, so that a write past it is caught.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[capacity ? capacity : 1]());
    edit::EditBuffer b;
    edit::init(&b, capacity ? bytes.get() : nullptr, capacity);
    bool valid_in = true;
    std::vector<std::uint8_t> out;

    for (std::size_t step = 0; step < OPERATIONS_MAX && in.remaining_bytes() > 0; ++step) {
        const auto op = Op(in.ConsumeIntegral<std::uint8_t>() % OPS);
        const std::size_t limit = b.length + OFFSET_SLACK;
        switch (op) {
        case INSERT:
        case REPLACE: {
            std::size_t from = op == REPLACE ? in.ConsumeIntegralInRange<std::size_t>(0, limit) : 0;
            std::size_t to = op == REPLACE ? in.ConsumeIntegralInRange<std::size_t>(0, limit) : 0;
            std::vector<std::uint8_t> typed =
                in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, TYPED_MAX));
            valid_in = valid_in && fuzzsupport::valid_utf8(typed.data(), typed.size());
            if (op == INSERT)
                edit::insert(&b, typed.data(), typed.size());
            else
                edit::replace_range(&b, from, to, typed.data(), typed.size());
            break;
        }
        case DELETE_RANGE: {
            std::size_t from = in.ConsumeIntegralInRange<std::size_t>(0, limit);
            edit::delete_range(&b, from, in.ConsumeIntegralInRange<std::size_t>(0, limit));
            break;
        }
        case DELETE_SELECTION:
            edit::delete_selection(&b);
            break;
        case BACKSPACE:
            edit::backspace(&b);
            break;
        case DELETE_FORWARD:
            edit::delete_forward(&b);
            break;
        case LEFT:
            edit::move_left(&b, in.ConsumeBool());
            break;
        case RIGHT:
            edit::move_right(&b, in.ConsumeBool());
            break;
        case HOME:
            edit::home(&b, in.ConsumeBool());
            break;
        case END:
            edit::end(&b, in.ConsumeBool());
            break;
        case SELECT_ALL:
            edit::select_all(&b);
            break;
        case SET_SELECTION: {
            std::size_t caret = in.ConsumeIntegralInRange<std::size_t>(0, limit);
            edit::set_selection(&b, caret, in.ConsumeIntegralInRange<std::size_t>(0, limit));
            break;
        }
        case MOVE_CARET: {
            std::size_t to = in.ConsumeIntegralInRange<std::size_t>(0, limit);
            edit::move_caret(&b, to, in.ConsumeBool());
            break;
        }
        case COPY:
        case CUT: {
            const std::size_t room = in.ConsumeIntegralInRange<std::size_t>(0, limit);
            out.assign(room ? room : 1, 0);
            const std::size_t selected = edit::sel_end(&b) - edit::sel_start(&b);
            const bool secret = edit::is_secret(&b);
            const std::size_t before = b.length;
            std::size_t got = op == COPY ? edit::copy(&b, out.data(), room) : edit::cut(&b, out.data(), room);
            FUZZ_CHECK(got <= room && got <= selected);
            if (secret) FUZZ_CHECK(got == 0);
            if (op == CUT) FUZZ_CHECK(b.length == before - got);
            if (valid_in) FUZZ_CHECK(fuzzsupport::valid_utf8(out.data(), got));
            break;
        }
        case SET_LENGTH:
            // A caller that wrote bytes itself says how many; it may say
            // too many. What it then holds is its own input.
            edit::set_length(&b, in.ConsumeIntegralInRange<std::size_t>(0, capacity + OFFSET_SLACK));
            valid_in = valid_in && fuzzsupport::valid_utf8(b.text, b.length);
            break;
        case SECRET:
            edit::set_secret(&b, in.ConsumeBool());
            break;
        case CLEAR:
            edit::clear(&b);
            break;
        default:
            break;
        }
        check(b, valid_in);
        edit::TextRunMeasure m{measure_bytes};
        FUZZ_CHECK(edit::measure_prefix(&b, in.ConsumeIntegralInRange<std::size_t>(0, limit), &m, nullptr) <=
                   double(b.length));
    }
    return 0;
}
