// Whole-file helpers over the Linux facade.
#pragma once
#include <cstddef>
#include <cstdint>

namespace files {

// Opens a regular file for reading; anything else (a folder, a pipe, a
// device) answers E_NOENT, as if missing, and opening never waits (a pipe
// without a writer would block the reader for good).
long open_regular(const char* path);
// Reads at most cap bytes of the file; the byte count or a negative error.
long read_all(const char* path, void* buf, std::size_t cap);
// Reads from an open file until cap bytes or its end; the byte count or a
// negative error. For callers that tell a failed open from a failed read.
long read_fd(int fd, void* buf, std::size_t cap);
// Writes all n bytes to fd, retrying short writes; 0 or a negative error.
long write_all(int fd, const void* data, std::size_t n);
// What a replace found in the file's place as it wrote: the text its write
// replaced (its first cap bytes), so that a writer tells another writer's
// save, made between its own read and its write, from the text it read.
struct Replaced {
    char* text; // cap bytes
    std::size_t cap;
    long n;    // the bytes found; E_NOENT: no file was there; another error: not known
    bool more; // text lay past cap
    // The writer's last look: the text its new one was made from (expect_n
    // bytes), or expect_none where it found no file; neither (the default):
    // not looked for. The replace looks at the file once its new text is
    // ready, just before the rename (or before a write in place's first
    // write): where the file is anything else (another text, a file gone,
    // one that appeared) it writes nothing, removes what it made, and
    // answers E_CHANGED with what it found in text, n and more. A file that
    // cannot be read there is not judged changed.
    const char* expect = nullptr;
    std::size_t expect_n = 0;
    bool expect_none = false;
};
// Refusals of a replace that the kernel answers with a number saying less
// (E_PERM, E_ACCES): the file or its folder is protected from changes
// (immutable or append-only, for the administrator too), or the file is
// another user's that the user may not write.
inline constexpr long E_PROTECTED = -4001, E_OTHERS = -4002;
// The file was not what the writer expected at its last look (Replaced).
inline constexpr long E_CHANGED = -4003;
// Replaces the file whole: writes a new file of its own beside it, its
// temporary (".<name>.saving-<pid>-<mark>", <name> the file's name and
// <mark> 32 letters from 'a' to 'p' drawn from the kernel's random source;
// created exclusively, and locked for as long as it is the writer's), and
// renames it over the old one, so that an interrupted write, or another
// writer at the same time, leaves the old file or a new one, each whole.
// Every replace first removes what writers that are gone left beside the
// file: a name of exactly that form (a pid of 1 to 20 digits, a mark of
// exactly 32 such letters) whose file is a regular file, not a link (never
// followed), of the user's own (its owner as the kernel tells it), with no
// other name, and whose lock no one holds. Every other file beside it
// stays byte for byte, whatever it looks like: the user's files of any
// other name, another user's, a hard link's name. A writer stopped between
// any two of its steps leaves at most its temporary, or the old file that
// an exchange put at the temporary's name, which the next replace removes
// (but where the administrator replaces another user's file, what is left
// is that user's, and stays). A name taken does not fail a replace: a
// leftover at it is swept and the name made again, another (a live
// writer's, a link) is passed over for a new mark; a random source that
// fails does, with its error. The temporary is never a link followed
// elsewhere; the new file carries what the old one has: its permission
// bits, owner, group and access ACL. Where it cannot (a group the user is
// not in, another owner's file the user may write, a file with other
// names, which a new file would leave with the old text, or the user's own
// file in a folder that takes no new name), the file is written in place
// instead, its owner, group, ACL and names untouched: at every moment it
// holds the old text or the new one, either followed by blank lines (which
// the readers of the settings files skip) until it is cut to the new
// length. A longer text makes its room past the old end with blank lines
// first (no room, or a size limit, refuses it with the old text as it
// was), then is written over the start in one write; a shorter one is
// written padded to the old length in one write, then the file is cut and
// synced. A step that fails after the overwrite began puts the old text
// back; a put-back that fails answers its own error (the file then holds
// the new text and blank lines, or the start of a text whose write failed
// part way over the rest). The kernel judges every step as the system's
// user's, and is asked first whether the user may write the existing file
// (E_OTHERS for another user's, E_ACCES for the user's own: as a write in
// place would be, although the folder would let a rename through). A file
// or folder protected from changes is left alone (E_PROTECTED), before
// anything is made beside it: no temporary is left where it could not be
// removed. The file is synced before the rename; once the rename is done
// the write is done (the folder's sync after it is tried, and a folder that
// will not open for it changes nothing). With was, the rename trades the
// new file for the old one (or makes a new name only where none is) and
// was gets the text it replaced (E_INVAL where the file system, or the
// kernel, trades no names: the rename then replaces the old file unseen,
// and only the last look, when asked, tells another's save before it).
// A path that is a link is replaced at the file the link leads to (the
// file a reader of the path opens; lx.h); one that leads out of the
// root is left alone (E_XDEV), and so is a loop (E_LOOP). 0 or a negative
// error.
long replace(const char* path, const void* data, std::size_t n, Replaced* was = nullptr);
// The saves of the file under way now, in this process or another: for
// each temporary beside it (the form replace makes) whose writer still
// holds it, each(text, n, ctx) with its first cap bytes read into buf (a
// text being written may be cut short). A save under way then carries a
// change made before now, which a writer tells from a later one.
void saves_under_way(const char* path, char* buf, std::size_t cap,
                     void (*each)(const char* text, long n, void* ctx), void* ctx);
// Reads the first cap bytes of a regular file, as read_all, and tells in
// *more whether anything lies past them but the file's final line end: a
// rewrite from what was read would lose it (a final LF past them loses
// nothing: every line in them was read whole, and a rewrite ends its last
// line). The byte count or a negative error.
long read_head(const char* path, void* buf, std::size_t cap, bool* more);
// Why a replace (or a read before it) failed, in the user's words
// ("access denied").
const char* reason(long err);
// One line on standard error when a change the user made cannot be saved:
// "<who><path>: the change could not be saved, <why>". The change holds in
// memory, and the user learns why the file did not take it; said once per
// reason (*told, the writer's own note, null after a write that
// succeeded) rather than at every try.
void tell_unsaved(const char** told, const char* who, const char* path, const char* why);
// The longest system path a file is written at.
inline constexpr std::size_t PATH_BYTES = 4096;
// The folder of a system path of pn bytes into dir (PATH_BYTES): "/a" has
// the folder "/".
void folder_of(const char* path, std::size_t pn, char* dir);
// Marker files: opened read-only and closed at once; only a regular file
// counts (a pipe, a device or a folder in its place is no marker).
bool exists(const char* path);

} // namespace files
