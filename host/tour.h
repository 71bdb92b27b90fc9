// Host stand-in: the tour, a contact sheet of every screenshot of a run.
// With TASKBAR_TOUR naming a PNG file, each screenshot also keeps a small
// copy of itself and its label (the scenario's "screenshot PATH LABEL...",
// else the file's name), and the run's finish writes them side by side,
// three to a row, each labelled beneath, in the order they were taken.
//
//   TASKBAR_TOUR=build/demo/tour.png TASKBAR_SCENARIO=scripts/demo.scenario build/taskbar
#pragma once
#include <cstdint>
#include <string>

namespace host::tour {

inline constexpr int THUMB_W = 640; // every screenshot is scaled to this width
inline constexpr int COLUMNS = 3;
inline constexpr int SHOTS_MAX = 48; // later screenshots are left off the sheet
inline constexpr std::uint32_t SHEET_BG = 0x1c1c1c, LABEL_INK = 0xf0f0f0;

// Reads TASKBAR_TOUR: whether screenshots are kept for the sheet.
void start();
bool on();
void set_path(const char* path); // "" or null: off (tests)
// Keeps a scaled copy of a screenshot (w x h, stride w) and its label.
void add(const std::uint32_t* px, int w, int h, const std::string& label);
std::size_t count();
// Writes the sheet to the path; true when there was nothing to write.
// False (reported) when the file cannot be written.
bool write();
// Forgets the kept screenshots and the path (tests).
void reset();

} // namespace host::tour
