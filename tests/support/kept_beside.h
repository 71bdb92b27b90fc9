// What a person keeps beside a settings file, which no save may touch, and
// one file a writer that is gone left there, which the next save removes.
// A writer's temporary is ".<file>.saving-<pid>-<mark>", the mark 32
// letters from 'a' to 'p'. The table holds names a person types that look
// like one (the writers' former "<file>.new-<pid>-<serial>" among them),
// and files at a temporary's very name that no writer of this user left:
// another user's, one with a second name elsewhere, a link, a pipe, a
// folder. The oracle is the folders' listing and bytes, before and after.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Every name under the folder: a file's bytes, a link's "-> target", a
// folder's "<folder>", a pipe's "<pipe>".
inline std::map<std::string, std::string> listing(const std::string& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string p = e.path().string();
        if (e.is_symlink())
            out[p] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            out[p] = "<folder>";
        else if (e.is_fifo())
            out[p] = "<pipe>";
        else {
            std::ifstream f(p, std::ios::binary);
            out[p] = std::string(std::istreambuf_iterator<char>(f), {});
        }
    }
    return out;
}

// A mark of the temporaries' form: 32 letters from 'a' to 'p'.
inline const std::string WELL_FORMED_MARK = "kpajgmbdcoelnfhikpajgmbdcoelnfhi";
// Another user of the machine, who owns a file beside the settings file.
inline constexpr unsigned ANOTHER_USER = 4321;
// One digit more than a pid of the temporaries' form has.
inline constexpr std::size_t PID_TOO_LONG = 21;

// The files put beside a settings file.
struct Beside {
    std::string left;                 // a leftover of a writer gone, which the save removes
    std::vector<std::string> skipped; // cases that need the administrator (another user's file)
};

// Puts the table's files beside the file named `file` in the real folder
// `dir`; second names and links' targets go in `elsewhere`.
inline Beside put_beside(const std::string& dir, const std::string& file, const std::string& elsewhere) {
    namespace fs = std::filesystem;
    fs::create_directories(elsewhere);
    const std::string& mark = WELL_FORMED_MARK;
    const std::string hidden = "." + file + ".saving-";
    // What a file at the name is: the user's own regular file of one name
    // (mine), or one no writer of the user leaves.
    enum Kind { MINE, OTHERS, TWO_NAMES, LINK, PIPE, FOLDER };
    const struct {
        std::string name;
        Kind kind;
    } rows[] = {
        // Names a person types.
        {file + ".new-2024-12", MINE},
        {file + ".new-1-2", MINE},
        {file + ".new-412-0", MINE},
        {hidden + "1-2", MINE},
        {hidden + "412-" + std::string(mark.size(), '7'), MINE}, // typed numbers as long as a mark
        {hidden + "412-" + mark.substr(1), MINE},                // a letter short
        {hidden + "412-" + mark + "a", MINE},                    // a letter long
        {hidden + "412-" + mark.substr(1) + "q", MINE},          // a letter past 'p'
        {hidden + "412-ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP", MINE},
        {file + ".saving-412-" + mark, MINE},       // not hidden
        {"_" + file + ".saving-412-" + mark, MINE}, // another first letter in the dot's place
        {hidden + "-" + mark, MINE},                // no pid
        {hidden + "4x2-" + mark, MINE},
        {hidden + std::string(PID_TOO_LONG, '9') + "-" + mark, MINE},
        {hidden + "412-" + mark + ".bak", MINE},
        {hidden + "412-" + mark + "~", MINE},
        {".other.conf.saving-412-" + mark, MINE}, // another file's temporary
        // At a temporary's name, in the former form and the new one, but
        // no writer of the user leaves it.
        {file + ".new-5-5", OTHERS},
        {hidden + "5-" + mark, OTHERS},
        {file + ".new-6-6", TWO_NAMES},
        {hidden + "6-" + mark, TWO_NAMES},
        {file + ".new-7-7", LINK},
        {hidden + "7-" + mark, LINK},
        {file + ".new-8-8", PIPE},
        {hidden + "8-" + mark, PIPE},
        {file + ".new-9-9", FOLDER},
        {hidden + "9-" + mark, FOLDER},
    };
    Beside b;
    int n = 0;
    for (const auto& row : rows) {
        const std::string path = dir + "/" + row.name, other = elsewhere + "/" + std::to_string(++n);
        const std::string text = "# the user's " + row.name + "\n";
        switch (row.kind) {
        case MINE:
            std::ofstream(path, std::ios::binary) << text;
            break;
        case OTHERS: // the administrator alone can give a file away
            std::ofstream(path, std::ios::binary) << "# another user's\n";
            if (::geteuid() != 0 || ::chown(path.c_str(), ANOTHER_USER, ANOTHER_USER) != 0) {
                fs::remove(path);
                b.skipped.push_back(row.name + ", another user's");
            }
            break;
        case TWO_NAMES: // its other name is elsewhere
            std::ofstream(other, std::ios::binary) << text;
            fs::create_hard_link(other, path);
            break;
        case LINK:
            std::ofstream(other, std::ios::binary) << text;
            fs::create_symlink(other, path);
            break;
        case PIPE:
            ::mkfifo(path.c_str(), 0644);
            break;
        case FOLDER:
            fs::create_directory(path);
            break;
        }
    }
    // What a writer of this user that is gone left: its temporary.
    b.left = dir + "/" + hidden + "412-" + mark;
    std::ofstream(b.left, std::ios::binary) << "edge=left\n";
    return b;
}

// Every name listed before a save is there after it, with what it held,
// but the settings file's (written: it holds the new text) and the
// leftover (gone); nothing new is beside them. Each difference is a
// failure of its own, named.
inline void expect_kept(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after, const std::string& written,
                        const std::string& left, const std::string& what) {
    for (const auto& [path, was] : before) {
        if (path == written) continue;
        const auto now = after.find(path);
        if (path == left) {
            EXPECT_TRUE(now == after.end()) << what << ": a writer's leftover stays: " << path;
            continue;
        }
        EXPECT_EQ(was, now == after.end() ? "<gone>" : now->second) << what << ": " << path;
    }
    for (const auto& [path, is] : after)
        if (path != written && !before.count(path)) ADD_FAILURE() << what << ": new beside it: " << path;
}

} // namespace testsupport
