// The bar's windows as the window server saw them, replayed from a run's
// request log (host/wserver_log.cpp): each window's title, rectangle and
// whether it is shown, after every millisecond of the run in which one of
// them changed. A test holds these against each other and against the
// trace without asking the code that placed them.
//
//   for (const e2e::Moment& m : e2e::moments(run.outputs.at("requests.log")))
//       for (const auto& [id, w] : m.windows) if (w.shown && w.title == "toast") ...
#pragma once
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "scenario_runner.h"

namespace e2e {

struct Window {
    std::string title;
    i64 x = 0, y = 0, w = 0, h = 0;
    bool shown = true; // until a set-attr hides it
};

// The windows as they stood once the requests of one millisecond were made.
struct Moment {
    i64 ms = 0;
    std::map<u64, Window> windows; // by the server's id
};

namespace detail {

// The text between `key="` and the next quote.
inline std::string quoted(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + "=\"");
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() + 3;
    return line.substr(from, line.find('"', from) - from);
}

// The window of a "win=0x..." word.
inline u64 win_of(const std::string& line) {
    const std::size_t at = line.find(" win=0x");
    return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + 7, nullptr, 16);
}

} // namespace detail

inline std::vector<Moment> moments(const std::string& log) {
    std::vector<Moment> out;
    Moment now;
    bool any = false;
    for (const std::string& line : split_lines(log)) {
        const i64 ms = std::strtoll(line.c_str(), nullptr, 10);
        if (any && ms != now.ms) out.push_back(now);
        now.ms = ms;
        any = true;
        const std::size_t result = line.rfind(" = ");
        if (result == std::string::npos) continue;
        const std::string answer = line.substr(result + 3);
        const std::string verb =
            line.substr(line.find(' ') + 1, line.find(' ', line.find(' ') + 1) - line.find(' ') - 1);
        if (verb == "create") {
            const i64 id = std::strtoll(answer.c_str(), nullptr, 10);
            if (id <= 0) continue;
            Window& w = now.windows[u64(id)];
            w = Window{};
            w.title = detail::quoted(line, "title");
            w.x = field(line, "x");
            w.y = field(line, "y");
            w.w = field(line, "w");
            w.h = field(line, "h");
            continue;
        }
        if (answer != "0") continue; // refused: nothing changed
        auto it = now.windows.find(detail::win_of(line));
        if (it == now.windows.end()) continue;
        Window& w = it->second;
        if (verb == "move") {
            w.x = field(line, "x");
            w.y = field(line, "y");
        } else if (verb == "resize") {
            w.w = field(line, "w");
            w.h = field(line, "h");
        } else if (verb == "set-attr" && field(line, "attr") == 1) {
            w.shown = field(line, "value") == 0;
        } else if (verb == "destroy") {
            now.windows.erase(it);
        }
    }
    if (any) out.push_back(now);
    return out;
}

} // namespace e2e
