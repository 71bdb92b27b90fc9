// The writer of the system's settings files (taskbar.conf, theme.conf,
// netview.conf), one for all: it reads what the file holds before writing
// and refuses what a rewrite would lose, changes only the lines of the
// writer's own keys in a file that exists (a missing one is written whole),
// replaces the file through a new file renamed over it, says once why a change could not be saved, and
// remembers the text it last read or wrote. Writers of one file, in this
// process or another, take turns: each makes its new text from the file as
// it is at its turn, so a change another writer saved a moment before is
// kept (merge joins a writer's changed keys to the file's other lines).
//
//     static const setfile::File CONF{"/etc/app.conf", "app: ", "the app", 1023};
//     const int h = setfile::open(CONF);
//     long n = setfile::read(h, buf, &more);              // the reader's read
//     setfile::save(h, make_text, &settings);             // the writer's save
#pragma once
#include <cstddef>
#include <cstdint>

namespace setfile {

// The longest text a file's reader takes, with room for a NUL.
inline constexpr std::size_t TEXT_CAP = 4096;
// Settings files the system writes.
inline constexpr int FILES = 4;
// How long a writer waits for another writer's turn to end: less than a
// frame. A writer of the bar saves on the bar's own loop, and whatever
// another program does with the folder (another user's program that locks
// it, a second bar stopped inside its save) must not hold that loop still:
// a writer that cannot have its turn keeps its change, and the save is
// pending (BUSY), tried again at the writer's later turns.
inline constexpr long TURN_WAIT_MS = 10;
// How long a save goes on writing over other writers' saves that keep
// coming between its read and its write: the time of a few rounds on an
// ordinary disk (a round syncs the new file and its folder, some
// milliseconds each). Its first round always goes; past this its change is
// pending (PENDING), tried again later, so that a slow disk and another
// program rewriting the file cost the loop one round at a turn (a write
// and its syncs), not several.
inline constexpr long ROUNDS_MS = 100;
// How often a writer tries a pending save again: soon enough that it is in
// the file well within a second after the other program lets go, seldom
// enough that a turn held for long costs the loop little.
inline constexpr long RETRY_MS = 250;

struct File {
    const char* path;   // its system path
    const char* who;    // how its lines on standard error begin ("taskbar: ")
    const char* reader; // who reads it: "it is longer than <reader> reads"
    std::size_t limit;  // the bytes the reader takes (below TEXT_CAP)
};

// What the file holds at a writer's turn.
struct Now {
    const char* text; // null-terminated; empty for a file not there yet
    std::size_t n;
    bool as_seen; // the text this process last read or wrote
    bool missing; // there is no file: the text is written whole
    int file;     // the file's handle, for chosen_later
};
// Makes the new text from the file's text now into out: its length, or
// more than cap when it does not fit.
using Make = std::size_t (*)(const Now& now, char* out, std::size_t cap, void* ctx);

// Where a line of a settings text ends, as the bar's reader and the merge
// split them: at LF, or, once past the line's first "=", at a CR too (a
// value ends there; the CR of a CR LF belongs to the line end). A CR
// before the "=" is part of the key, which no setting has. A line
// starting at pos has its text up to end, and the next one starts at next.
struct LineEnd {
    std::size_t end;
    std::size_t next;
};
LineEnd line_end(const char* t, std::size_t n, std::size_t pos);

// The handle of a file (one per path; the File must outlive it), or -1
// when the table is full.
int open(const File& f);
// Reads the first limit bytes as the file's reader does (files::read_head)
// into buf (limit + 1 bytes, NUL-terminated): the byte count or a negative
// error; *more tells that settings lie past them. The text read is the one
// this process has now seen; *same (when given) tells whether it was so
// before: the read found the text (or the failure) last read, or the text
// last written.
long read(int h, char* buf, bool* more, bool* same = nullptr);
// The file's text as this process last read or wrote it (n bytes): the
// one record of what was seen, which a writer's merge takes for its base.
const char* seen(int h, std::size_t* n);
// For a reader that reads the file its own way (the theme's style file):
// the n bytes it read become the text seen. True when they are the text
// last read: a text this process wrote since is new to the reader, which
// has not loaded it yet.
bool note_read(int h, const char* text, std::size_t n);
// Whether this process wrote the file since it last read it.
bool written_since_read(int h);
// Saves the text make gives, at the writer's turn: refused with one line
// on standard error (once per reason, until a save succeeds) when the file
// cannot be read whole (its limit bytes and a final LF past them), the
// text does not fit (the same) or the replace fails. The reason, or null
// when written: the file holds the change after the write (make, asked
// with the file's text then, leaves it as it is); *kept (when given) gets
// a short word for a refusal the read found ("no-file", "unreadable",
// "too-long"). The turn is held through the write and its syncs, and
// waited for TURN_WAIT_MS at most; a folder that cannot be opened for it
// leaves the writer to go alone. Where the file is not the text make was
// asked with when the write goes in (another writer's save came between),
// or the text a write replaced is not it, or the file read after the
// write does not hold the change, make is asked again with that text and
// the new text written, so that a save told written stays. PENDING when
// other writers kept changing the file past a few rounds, or for longer
// than ROUNDS_MS: the writer keeps the change and saves it again at its
// later turns, until the file holds it or a refusal ends it. BUSY when
// another program held the writers' turn past TURN_WAIT_MS: nothing was
// read or written, and the change is pending the same way.
extern const char* const PENDING;
extern const char* const BUSY;
// Whether a save's answer leaves its change pending (PENDING or BUSY).
bool pending(const char* why);
// Whether a pending save of the file is due to be tried again: its last
// try ended pending RETRY_MS ago or more.
bool retry_due(int h);
const char* save(int h, Make make, void* ctx, const char** kept = nullptr);

// Of two choices of one key, the later wins, judged by what the file held
// at the moment of the user's choice, not by times (a file system may keep
// whole seconds, a backup put back keeps its old time) nor by how long a
// save waited for its turn:
//
//     setfile::choose(h, "pins");                   // as the user drops
//     ... setfile::save(h, make, &ctx) ...           // now or at a later turn
//     if (setfile::chosen_later(now, "pins")) ...   // in make: keep the file's
//
// choose reads the file then (no turn is waited for) and notes the key's
// line, and the lines that saves under way then carry (another writer's
// temporary, its lock held: a slow disk's syncs), chosen before; at the
// save, a file whose line of the key is none of those was given it later
// by someone else, whose choice stays, and the writer follows the file. A
// choice ends with the save that takes it in or is refused. A writer
// that holds the turn at the choice with no temporary made yet (stopped
// right after taking it) is looked for while it keeps the save from the
// turn: its save seen under way then was chosen before. Limits: a program
// that sets the key back to the very line it had at the choice counts as
// no choice; of two processes whose choices of one key both wait, the one
// that saves last finds the other's in the file and keeps it; so does a
// save whose turn another writer held at the choice where that writer's
// save began and ended between two tries of this one, never seen.
void choose(int h, const char* key);
bool chosen_later(const Now& now, const char* key);

// How long the last try of a pending save goes on as its program ends: a
// few seconds, no click being left to answer.
inline constexpr long LAST_TRY_MS = 2000;
// The last try of a pending save as the program ends: saved again, the
// turn waited for until LAST_TRY_MS is over, and again while other
// writers keep it out. A change that still is not in the file is named in
// one line on standard error, with the file and its keys ("pins", "mode").
// The save's answer.
const char* last_try(int h, Make make, void* ctx, const char* keys);
// Forgets every file's seen text and told reason, as a fresh process has
// none (tests).
void forget();
// A three-way merge of key=value lines, split as line_end does: the file's text now with every
// key whose line mine changed from base (added, altered or dropped) as
// mine has it; the other lines as now has them, their line ends too (a
// last line without one gets a LF). The length, or more than
// cap when it does not fit.
std::size_t merge(const char* base, std::size_t bn, const char* mine, std::size_t mn, const char* now,
                  std::size_t nn, char* out, std::size_t cap);
// A save's own keys (count of them) into the file's text now: the lines of
// each key as mine has them (mine's last line of it in the place of the
// file's first, the file's other lines of it gone, added at the end where
// the file has none, dropped where mine has none); every other line as now
// has it, its line end too. The length, or more than cap when it does not
// fit.
std::size_t set_keys(const char* const* keys, std::size_t count, const char* mine, std::size_t mn,
                     const char* now, std::size_t nn, char* out, std::size_t cap);

} // namespace setfile
