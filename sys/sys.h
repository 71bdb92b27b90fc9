// Program launch, system flags and the other small system services:
// clipboard, drag state, notifications and hot keys.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/services.h"

namespace sys {

// ---- Programs ----

// Starts a program with the flag-taking call, falling back to the older
// call on kernels that lack it (E_NOSYS). Process id or error.
std::int64_t spawn(const char* path, const char* const* argv, std::uint64_t count);
// The same with the privilege flag; the fallback gets the plain count.
std::int64_t spawn_elevated(const char* path, const char* const* argv, std::uint64_t count);
// Whether administration tools must start through /bin/elevate; 0 on error.
std::int64_t policy_elevate();
// The app name of "/apps/NAME..." or "/bin/NAME...", up to '.', '/' or the
// end, at most APP_NAME_CAP - 1 bytes, NUL-terminated. False when there is
// none.
inline constexpr std::size_t APP_NAME_CAP = 32;
bool app_name_of_path(const char* path, char out[APP_NAME_CAP]);
// installer, taskmgr, store and diskctl.
bool is_admin_tool(const char* path);
// Starts a program; administration tools go through /bin/elevate when the
// policy asks for it.
std::int64_t launch(const char* path, const char* const* argv, std::uint64_t count);

// ---- Flags and accessibility ----

// The raw answer of the flag query (private call 1914).
std::int64_t flag_query(std::uint64_t key);
// Flag 7 is exactly 1; errors count as off.
bool high_contrast();
// Flag 12: an accessibility client listens (exactly 1).
bool a11y_listening();
std::int64_t a11y_begin();
// At most 32 nodes of 96 bytes.
std::int64_t a11y_send_nodes(const void* nodes, std::uint64_t count);
std::int64_t a11y_end();

// ---- Clipboard ----

// The slots' sizes (abi/services.h).
inline constexpr std::size_t CLIP_SMALL = kabi::clipboard::SMALL, CLIP_LARGE = kabi::clipboard::LARGE;

// The screen module switches the clipboard off when its owner asks for no
// system services; both clipboard operations then answer 0 and call nothing.
bool services_off();

// Stores text: up to 192 bytes in the small slot, longer text (cut at
// 4096) in the large slot with its first 192 bytes in the small one.
// The bytes stored.
std::int64_t clipboard_put(std::uint64_t selector, const void* data, std::size_t length);
std::int64_t clipboard_write(const void* data, std::size_t length);
// Reads the clipboard into buf; the bytes in the buffer, never more than
// cap; 0 when there is nothing.
std::int64_t clipboard_get(std::uint64_t selector, void* buf, std::size_t cap);
std::int64_t clipboard_read(void* buf, std::size_t cap);

// ---- Drag state ----

bool drag_active();
std::int64_t drag_end();

// ---- Notifications (index 0 is the newest) ----

std::int64_t notify_post(std::int64_t level, const void* text, std::size_t length);
// The queries answer 0 on error, so a missing service looks empty.
std::int64_t notify_count();
std::int64_t notify_state();
std::int64_t notify_level(std::int64_t index);
std::int64_t notify_serial();
std::int64_t notify_dismiss(std::int64_t index, void* buf, std::uint64_t one);
// Copies the text of a notification; the bytes in the buffer (at most
// cap, not terminated), 0 on error.
std::int64_t notify_text(std::int64_t index, void* buf, std::size_t cap);

// ---- Hot keys (the latch is polled; 0 on error) ----

std::int64_t hotkey_serial();
std::int64_t hotkey_key();
std::int64_t hotkey_time();

} // namespace sys
