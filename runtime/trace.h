// Trace output: one line per event, written with one write to standard
// output ("prefix: text key=value ..."), and the piecewise form that writes
// each text or number with a write of its own.
#pragma once
#include <cstddef>
#include <cstdint>

namespace trace {

class Line {
  public:
    explicit Line(const char* prefix);
    // Appends the system's own text as it stands.
    Line& put(const char* s);
    // Appends text from outside (titles, file names); control characters,
    // bidi controls and bytes that are no valid UTF-8 are escaped as \xNN
    // so that the text cannot break, forge or reorder a line.
    Line& outside(const char* s, std::size_t n);
    Line& outside(const char* s);
    Line& num(std::int64_t v);
    Line& unum(std::uint64_t v);
    Line& hex(std::uint64_t v);
    // " key=value"
    Line& kv(const char* key, std::int64_t v);
    Line& kv_text(const char* key, const char* outside_text);
    // Writes the line and a newline with one write.
    void emit();
    // The same on standard error: a line for the user, written whether
    // tracing is on or not.
    void emit_error();
    const char* data() const { return buf_; }
    std::size_t size() const { return n_; }

  private:
    void raw(const char* s, std::size_t n);
    static constexpr std::size_t CAP = 1024;
    char buf_[CAP];
    std::size_t n_ = 0;
};

// Piecewise output, one write per piece.
void put_text(const char* s);
void put_num(std::int64_t v);
// Outside text in one write, escaped as Line::outside does (a long text is
// cut at the line's room).
void put_outside(const char* s, std::size_t n);
void put_unum(std::uint64_t v);

// Decimal digits of v into out (at least 21 bytes); returns the length.
std::size_t format_int(std::int64_t v, char* out);
std::size_t format_uint(std::uint64_t v, char* out);

} // namespace trace
