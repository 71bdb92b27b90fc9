/*
 * Thin wrappers that turn kernel and service calls into results the rest of the program can use
 * directly. Program starts go through launch, which picks a plain or an elevated spawn from the
 * policy and the program's name. Clipboard calls combine a small and a large slot, so that a text
 * longer than the small one can still be read back whole. Many of the queries fold errors into 0,
 * while spawns, posts and accessibility calls hand the kernel's answer back unchanged. No state is
 * kept here; the switch that turns the clipboard off is read from the screen module at each use.
 */
#include "sys/sys.h"

#include <cstring>
#include <initializer_list>

#include "abi/a11y.h"
#include "abi/errors.h"
#include "abi/services.h"
#include "runtime/kcall.h"
#include "sys/kernel.h"
#include "sys/screen.h"

namespace sys {
namespace {

using kabi::E_NOSYS;
using kabi::process::FLAG_ELEVATED;
// Room for elevate's own path, the tool's path and six further arguments.
constexpr std::size_t ELEVATED_MAX = 8;

// A service's answer for a buffer is trusted only up to the buffer.
std::int64_t within(std::int64_t n, std::size_t cap) {
    // Errors must pass through before the clamps below, since callers test for them to choose a
    // fallback.
    if (kcall::is_error(n)) return n;
    if (n < 0) return 0;
    // The unsigned cast is sound only because negative values have already returned. An answer of
    // 300 for a 192-byte buffer becomes 192.
    return std::uint64_t(n) > cap ? std::int64_t(cap) : n;
}

std::int64_t zero_on_error(std::int64_t r) {
    return kcall::is_error(r) ? 0 : r;
}

} // namespace

std::int64_t spawn(const char* path, const char* const* argv, std::uint64_t count) {
    std::int64_t r = sys_spawn_ex(path, argv, count);
    if (r == E_NOSYS) return sys_spawn(path, argv, count);
    return r;
}

std::int64_t spawn_elevated(const char* path, const char* const* argv, std::uint64_t count) {
    // The privilege flag travels in the same word as the argument count, added to it rather than
    // passed separately.
    std::int64_t r = sys_spawn_ex(path, argv, count + FLAG_ELEVATED);
    if (r == E_NOSYS) return sys_spawn(path, argv, count);
    return r;
}

std::int64_t policy_elevate() {
    return zero_on_error(sys_policy_query(kabi::policy::ELEVATE));
}

bool app_name_of_path(const char* path, char out[APP_NAME_CAP]) {
    static constexpr char APPS[] = "/apps/", BIN[] = "/bin/";
    out[0] = 0;
    if (!path) return false;
    const char* p;
    if (std::strncmp(path, APPS, sizeof APPS - 1) == 0)
        p = path + sizeof APPS - 1;
    else if (std::strncmp(path, BIN, sizeof BIN - 1) == 0)
        p = path + sizeof BIN - 1;
    else
        return false;
    std::size_t n = 0;
    // Stops one byte short of the array so the NUL always fits; a longer name is cut to 31 bytes.
    // "/apps/store.bin" gives "store", while "/bin/" gives an empty name and false.
    while (n < APP_NAME_CAP - 1 && p[n] && p[n] != '.' && p[n] != '/') {
        out[n] = p[n];
        ++n;
    }
    out[n] = 0;
    return n > 0;
}

bool is_admin_tool(const char* path) {
    char name[APP_NAME_CAP];
    if (!app_name_of_path(path, name)) return false;
    // The match is exact and on the extracted name alone, so "/apps/store" and "/bin/store.x" both
    // count as store.
    for (const char* tool : {"installer", "taskmgr", "store", "diskctl"})
        if (std::strcmp(name, tool) == 0) return true;
    return false;
}

std::int64_t launch(const char* path, const char* const* argv, std::uint64_t count) {
    // A failed policy query reads as 0, so it leads to a plain spawn.
    if (policy_elevate() == 0 || !is_admin_tool(path)) return spawn(path, argv, count);
    // The tool's path becomes elevate's first argument; the caller's own
    // argument 0 is replaced by it.
    const char* args[ELEVATED_MAX];
    std::size_t n = 0;
    args[n++] = "/bin/elevate";
    args[n++] = path;
    // Starts at 1 to skip the caller's argument 0, and accepts a null argv. With a count of 10,
    // arguments 1 to 6 fill the array and 7 to 9 are dropped.
    for (std::uint64_t i = 1; argv && i < count && n < ELEVATED_MAX; ++i)
        args[n++] = argv[i];
    return spawn_elevated("/bin/elevate", args, n);
}

std::int64_t flag_query(std::uint64_t key) {
    return sys_flag_query(key);
}

bool high_contrast() {
    return flag_query(kabi::flag::HIGH_CONTRAST) == 1;
}
bool a11y_listening() {
    return flag_query(kabi::flag::A11Y_LISTENING) == 1;
}

std::int64_t a11y_begin() {
    // Begin and end use the publish call with a null pointer and a marker in the place where
    // a11y_send_nodes passes its node count.
    return sys_a11y_publish(0, kabi::A11Y_BEGIN, 0);
}
std::int64_t a11y_send_nodes(const void* nodes, std::uint64_t count) {
    return sys_a11y_publish(kcall::ptr(nodes), count, 0);
}
std::int64_t a11y_end() {
    return sys_a11y_publish(0, kabi::A11Y_END, 0);
}

// The switch belongs to the screen service, which sets it at start-up.
bool services_off() {
    return screen::services_off();
}

std::int64_t clipboard_put(std::uint64_t selector, const void* data, std::size_t length) {
    if (services_off()) return 0;
    const std::uint64_t d = kcall::ptr(data);
    if (length <= CLIP_SMALL) {
        std::int64_t r = sys_service(kabi::service::CLIPBOARD_WRITE_SMALL, selector, d, length);
        // Success reports the requested length, not the service's own number.
        if (!kcall::is_error(r)) return std::int64_t(length);
        // When the small slot refuses, even a short text is tried in the large one; an error from
        // that second try reaches the caller.
        return within(sys_clipboard_write_large(data, length), length);
    }
    std::size_t cut = length > CLIP_LARGE ? CLIP_LARGE : length;
    std::int64_t large = sys_clipboard_write_large(data, cut);
    // Readers of the small slot alone see the text's head.
    sys_service(kabi::service::CLIPBOARD_WRITE_SMALL, selector, d, CLIP_SMALL);
    // With the large slot failed, the head offered to the small slot is all that is reported, so a
    // 500-byte text returns 192.
    if (kcall::is_error(large)) return std::int64_t(CLIP_SMALL);
    return within(large, cut);
}

std::int64_t clipboard_write(const void* data, std::size_t length) {
    return clipboard_put(kabi::clipboard::SELECT_WRITE, data, length);
}

std::int64_t clipboard_get(std::uint64_t selector, void* buf, std::size_t cap) {
    if (services_off()) return 0;
    std::int64_t n =
        within(sys_service(kabi::service::CLIPBOARD_READ_SMALL, selector, kcall::ptr(buf), cap), cap);
    if (kcall::is_error(n)) {
        // The large slot is consulted only for the plain read selector; with another one, a
        // failure reads as empty.
        if (selector != kabi::clipboard::SELECT_READ) return 0;
        return zero_on_error(within(sys_clipboard_read_large(buf, cap), cap));
    }
    // A shorter answer cannot be a cut head, so it is the whole text.
    if (n != std::int64_t(CLIP_SMALL)) return n;
    // Without room for more than 192 bytes, the large slot could add nothing.
    if (selector != kabi::clipboard::SELECT_READ || cap <= CLIP_SMALL) return n;
    // A full small slot may hold only the head of a longer text: take the
    // large slot when it starts with the same bytes, else keep the small.
    unsigned char head[CLIP_SMALL];
    // The large read reuses buf, so the head is saved for the comparison and for restoring. The
    // copy stays in bounds because n was clamped to cap and equals CLIP_SMALL here.
    std::memcpy(head, buf, CLIP_SMALL);
    std::int64_t r = within(sys_clipboard_read_large(buf, cap), cap);
    if (!kcall::is_error(r) && r > std::int64_t(CLIP_SMALL) && std::memcmp(buf, head, CLIP_SMALL) == 0)
        return r;
    // The large read may have overwritten buf with an unrelated or shorter text, so the small
    // slot's bytes go back.
    std::memcpy(buf, head, CLIP_SMALL);
    return std::int64_t(CLIP_SMALL);
}

std::int64_t clipboard_read(void* buf, std::size_t cap) {
    return clipboard_get(kabi::clipboard::SELECT_READ, buf, cap);
}

bool drag_active() {
    return sys_service(kabi::service::DRAG_ACTIVE, 0, 0, 0) == 1;
}
// Unlike the drag query above, this returns the service's raw answer, errors included.
std::int64_t drag_end() {
    return sys_service(kabi::service::DRAG_END, 0, 0, 0);
}

std::int64_t notify_post(std::int64_t level, const void* text, std::size_t length) {
    return sys_service(kabi::service::NOTIFY_POST, std::uint64_t(level), kcall::ptr(text), length);
}
std::int64_t notify_count() {
    return zero_on_error(sys_service(kabi::service::NOTIFY_QUERY, kabi::notify::Q_COUNT, 0, 0));
}
std::int64_t notify_state() {
    return zero_on_error(sys_service(kabi::service::NOTIFY_QUERY, kabi::notify::Q_STATE, 0, 0));
}
std::int64_t notify_level(std::int64_t index) {
    return zero_on_error(
        sys_service(kabi::service::NOTIFY_QUERY, kabi::notify::Q_LEVEL, std::uint64_t(index), 0));
}
std::int64_t notify_serial() {
    return zero_on_error(sys_service(kabi::service::NOTIFY_QUERY, kabi::notify::Q_SERIAL, 0, 0));
}
std::int64_t notify_dismiss(std::int64_t index, void* buf, std::uint64_t one) {
    return zero_on_error(
        sys_service(kabi::service::NOTIFY_DISMISS, std::uint64_t(index), kcall::ptr(buf), one));
}
std::int64_t notify_text(std::int64_t index, void* buf, std::size_t cap) {
    std::int64_t n =
        zero_on_error(sys_service(kabi::service::NOTIFY_TEXT, std::uint64_t(index), kcall::ptr(buf), cap));
    // Errors are already 0 by now, so the result lies between 0 and cap.
    return within(n, cap);
}

// A 0 from these hot key queries may be a real value or a failed call; callers cannot tell which.
std::int64_t hotkey_serial() {
    return zero_on_error(sys_hotkey_query(kabi::hotkey::Q_PRESSES));
}
std::int64_t hotkey_key() {
    return zero_on_error(sys_hotkey_query(kabi::hotkey::Q_KEY));
}
std::int64_t hotkey_time() {
    return zero_on_error(sys_hotkey_query(kabi::hotkey::Q_TIME));
}

} // namespace sys
