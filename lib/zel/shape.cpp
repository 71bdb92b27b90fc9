#include "zel/shape.h"

#include "runtime/lx.h"

namespace shape {

// Until the character data is generated the table is an empty block: every
// code point reads as class 0 (left-to-right), which shapes nothing.
UnicodeTable* unicode_table_create() {
    long r = lx::mmap(nullptr, UNICODE_TABLE_BYTES, lx::prot_rw, lx::map_private_anon, -1, 0);
    if (lx::is_error(r)) return nullptr;
    return reinterpret_cast<UnicodeTable*>(r);
}

void unicode_table_free(UnicodeTable* t) {
    if (t) lx::munmap(t, UNICODE_TABLE_BYTES);
}

std::size_t arena_size() { return 279488; }

} // namespace shape
