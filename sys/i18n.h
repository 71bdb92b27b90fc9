// The message catalogue: translation keys to user-visible texts, in the
// user's language. The English catalogue fixes the set of keys; another
// language's catalogue only replaces their values.
#pragma once
#include <cstddef>
#include <cstdint>

namespace i18n {

inline constexpr std::size_t MAX_ENTRIES = 1024, KEY_BYTES = 48, VALUE_BYTES = 192, FILE_BYTES = 65536;
inline constexpr std::size_t LANG_BYTES = 8;
inline constexpr std::size_t NONE = MAX_ENTRIES;

// Loads English and then the user's language; the number of keys, 0 when
// no English catalogue could be read.
std::int64_t init();
// The value of key, or the very key pointer when the catalogue lacks it.
const char* tr(const char* key);
const char* current_lang();
// No catalogue, as a new process has it (tests).
void reset();
// 0 default, 1 the user's file, 2 the system file.
std::int64_t language_source();
// 1 when another language was loaded, else 0.
std::int64_t reload_if_changed();
// Puts a language in effect over the English values. A code is one to
// seven letters a-z; anything else is refused and changes nothing.
bool load_language(const char* code);
// Source 0, 1 or 2; the code is written to out.
std::int64_t detect_language(char out[LANG_BYTES]);

std::size_t find(const char* key, std::size_t n);
// Parses the first n bytes of the file buffer; the lines applied.
std::size_t parse(std::size_t n, bool register_keys);
void set_value(std::size_t entry, std::size_t start, std::size_t end);
// Reads a file into the file buffer; the bytes read, 0 on error.
std::size_t read_file(const char* path);
// The file buffer, for parse and set_value.
char* file_buffer();

bool catalogue_path(const char* code, char* out, std::size_t cap);
bool user_locale_path(const char* user, char* out, std::size_t cap);
const char* locale_conf_path();
bool passwd_user_name(std::int64_t uid, char* out, std::size_t cap);
bool user_lang(char out[LANG_BYTES]);
bool system_lang(char out[LANG_BYTES]);

const char* key_at(std::size_t entry);
const char* value_at(std::size_t entry);
std::size_t count();
std::uint64_t fnv1a64(const void* bytes, std::size_t n);
bool key_equal(std::size_t entry, const char* bytes, std::size_t n);

} // namespace i18n
