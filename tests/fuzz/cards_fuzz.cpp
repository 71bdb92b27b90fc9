// libFuzzer target: what the task view and the notification centre read
// from outside. An input is window-list records (128 bytes each, slot by
// slot; all-zero is an empty slot, a short tail ends the list), then after
// fuzzsupport::SECTION notifications, one a line: a level byte (its value
// less 8) and the text, posted to the stand-in's store oldest first.
// Properties: the task view's rows are every ordinary window of
// the list in order, the notification centre's the first 8 of the store;
// every row's text is what was sent cut to its room (a joiner where the
// cut goes through a joined word), marked by its level.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "abi/calls.h"
#include "host/gateway.h"
#include "host/host.h"
#include "host/services.h"
#include "sys/wm.h"
#include "taskbar/popups/notifc.h"
#include "taskbar/popups/taskview.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t ENTRY = sizeof(kabi::WindowListEntry);
constexpr std::int64_t LEVEL_BIAS = 8;

std::string_view g_list;

std::int64_t answer_list(const std::uint64_t a[host::gateway::CALL_WORDS]) {
    return fuzzsupport::list_answer(g_list, a);
}

void check_rows() {
    taskview::collect_windows();
    std::vector<kabi::WindowListEntry> want;
    for (std::size_t i = 0; i + ENTRY <= g_list.size() && i / ENTRY < wm::LIST_SLOTS; i += ENTRY) {
        kabi::WindowListEntry e;
        std::memcpy(&e, g_list.data() + i, ENTRY);
        // The card without a window has system id 0: a window of id 0 is taken for its own.
        if (e.kind == kabi::KIND_APP && e.id != 0 && want.size() < taskview::MAX_ROWS) want.push_back(e);
    }
    FUZZ_CHECK(taskview::row_count() == want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        FUZZ_CHECK(taskview::row_id(i) == want[i].id);
        const char* title = taskview::row_title(i);
        const std::string_view kept(title, strnlen(title, taskview::TITLE_BYTES));
        FUZZ_CHECK(kept.size() < taskview::TITLE_BYTES);
        FUZZ_CHECK(fuzzsupport::cut_of({want[i].title, strnlen(want[i].title, sizeof want[i].title)}, kept,
                                       taskview::TITLE_KEEP));
    }
}

void check_notes() {
    notifc::load();
    const std::size_t stored = host::notify::count();
    const std::size_t rows = stored < notifc::MAX_ROWS ? stored : notifc::MAX_ROWS;
    FUZZ_CHECK(notifc::row_count() == rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const host::notify::Entry& e = *host::notify::at(i);
        const char* row = notifc::row_text(i);
        const std::size_t n = strnlen(row, notifc::ROW_BYTES);
        FUZZ_CHECK(n >= 2 && n < notifc::ROW_BYTES);
        FUZZ_CHECK(row[0] == (e.level > 1 ? '!' : '-') && row[1] == ' ');
        FUZZ_CHECK(notifc::row_level(i) == (e.level > 0 ? std::uint64_t(e.level) : 0));
        const std::string_view sent(e.text.data(), strnlen(e.text.data(), e.text.size()));
        FUZZ_CHECK(fuzzsupport::cut_of(sent, {row + 2, n - 2}, notifc::TEXT_KEEP));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::install()) std::abort();
    host::gateway::swap(kabi::SYS_WINDOW_LIST_ENTRY, answer_list);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> parts = fuzzsupport::sections(data, size, 2);
    taskview::reset();
    notifc::reset();
    g_list = parts[0];
    check_rows();

    while (host::notify::count() > 0)
        host::notify::dismiss(0);
    std::string_view rest = parts.size() > 1 ? parts[1] : std::string_view();
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        if (!line.empty())
            host::notify::post(std::int64_t(std::uint8_t(line[0])) - LEVEL_BIAS, std::string(line.substr(1)));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    check_notes();
    return 0;
}
