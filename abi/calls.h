// The kernel's private calls: the one list of their numbers, shared by the
// product's wrappers (sys/) and the host stand-in's handlers (host/).
//
// A call takes up to six 64-bit words and answers one 64-bit value; an
// answer in -4095..-1 is an error (abi/errors.h). The operation codes and
// records of each call are in the abi header of its service:
// abi/services.h, abi/display.h, abi/wserver.h, abi/glyph.h and abi/a11y.h.
//
//   kcall::call(kabi::SYS_CLOCK_GET, kabi::clock::TICKS);
//
// The headers of abi/ declare their names in namespace kabi (the kernel's
// interface): the plain name abi is the C++ runtime's own (<cxxabi.h>).
#pragma once
#include <cstdint>

namespace kabi {

// Every private call lies in this range; the gateway answers E_NOSYS for a
// number nobody handles.
inline constexpr std::uint64_t FIRST_CALL = 1001, LAST_CALL = 2141;

// Programs and the clock.
inline constexpr std::uint64_t SYS_SPAWN = 1001, SYS_CLOCK_GET = 1002, SYS_PROCESS_INFO = 1003,
                               SYS_SPAWN_EX = 1005;
// Network, network fallback and hot keys.
inline constexpr std::uint64_t SYS_NET_QUERY = 1300, SYS_NET_CONFIGURE = 1301, SYS_NET_FALLBACK_QUERY = 1310,
                               SYS_NET_SET_FALLBACK = 1313, SYS_HOTKEY_QUERY = 1314;
// Power and battery.
inline constexpr std::uint64_t SYS_POWER_QUERY = 1750, SYS_POWER_SET_PROFILE = 1751;
// Screen blit, kernel glyphs, the large clipboard slot, screen and pointer,
// pointer shape.
inline constexpr std::uint64_t SYS_WINDOW_BLIT = 1800, SYS_FONT_GLYPH = 1801, SYS_FONT_KERN = 1802,
                               SYS_CLIPBOARD_WRITE_LARGE = 1803, SYS_CLIPBOARD_READ_LARGE = 1804,
                               SYS_DISPLAY_INPUT = 1805, SYS_CURSOR_SET = 1806;
// Brightness, the quick-settings tile switch, remote control, audio.
inline constexpr std::uint64_t SYS_DISPLAY_BRIGHTNESS = 1810, SYS_DISPLAY_SET_BRIGHTNESS = 1811,
                               SYS_TILE_SWITCH_QUERY = 1820, SYS_TILE_SWITCH_TOGGLE = 1821,
                               SYS_REMOTE_QUERY = 1843, SYS_AUDIO_QUERY = 1850, SYS_AUDIO_SET = 1851;
// Policy, accessibility publishing, system flags and the service
// multiplexer (small clipboard, drag state, notifications).
inline constexpr std::uint64_t SYS_POLICY_QUERY = 1870, SYS_A11Y_PUBLISH = 1910, SYS_FLAG_QUERY = 1914,
                               SYS_SERVICE = 1960;
// The window server.
inline constexpr std::uint64_t SYS_WINDOW_CREATE = 2100, SYS_WINDOW_FILL = 2101, SYS_WINDOW_POLL_EVENT = 2103,
                               SYS_WINDOW_QUERY = 2104, SYS_WINDOW_SHOW = 2105, SYS_WINDOW_MOVE = 2106,
                               SYS_WINDOW_DESTROY = 2107, SYS_WINDOW_SET_ATTR = 2109,
                               SYS_WINDOW_LIST_ENTRY = 2110, SYS_WINDOW_REQUEST = 2111,
                               SYS_WINDOW_SET_STRUT = 2112, SYS_WINDOW_RESIZE = 2113,
                               SYS_DECO_SET_COLOUR = 2114, SYS_DECO_SET_METRIC = 2115,
                               SYS_TRAY_PLUG_COUNT = 2121, SYS_TRAY_PLUG_NAME = 2125,
                               SYS_WINDOW_SET_GEOMETRY = 2127, SYS_SURFACE_ATTACH = 2140,
                               SYS_SURFACE_COMMIT = 2141;

} // namespace kabi
