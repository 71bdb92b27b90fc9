// Pictures of the card popups for people to look at: the task view
// (build/popup-taskview.png) and the notification centre
// (build/popup-notifications.png), each empty, with one entry and full,
// in the light scheme (top row) and the dark one (bottom row), as the
// window server shows them; a few of their pixels checked.
#include <string>
#include <vector>

#include "cards_fixture.h"
#include "host/png.h"
#include "sys/theme.h"
#include "zel/app/bridge.h"

namespace {

using namespace cardtest;

constexpr int PAD = 16;
constexpr u32 BACKDROP = 0x808080;
enum Scheme : u64 { LIGHT = 0, DARK = 1 };
const char* const STATES[] = {"empty", "one", "full"};

u32 luma(u32 c) {
    return ((c >> 16 & 0xFF) * 30 + (c >> 8 & 0xFF) * 59 + (c & 0xFF) * 11) / 100;
}

class CardPicture : public Cards {
  protected:
    // The scheme the pictures switch is put back for the tests after them.
    void SetUp() override {
        Cards::SetUp();
        mode_ = theme::mode();
    }
    void TearDown() override {
        scheme(Scheme(mode_));
        Cards::TearDown();
    }
    // A sheet of 3 x 2 cells of w x h.
    void sheet(int w, int h) {
        cell_w_ = w;
        cell_h_ = h;
        sheet_w_ = 3 * (w + PAD) + PAD;
        sheet_h_ = 2 * (h + PAD) + PAD;
        px_.assign(std::size_t(sheet_w_) * std::size_t(sheet_h_), BACKDROP);
    }
    static void scheme(Scheme s) {
        theme::set_scheme(s);
        bridge::load_palette();
    }
    // Copies the card's window as shown into cell (col, row); the pixels of
    // the window for checks come back.
    std::vector<u32> take(u64 slot, int col, int row) {
        const host::wserver::Info win = window(slot);
        std::vector<u32> shown(std::size_t(win.w) * std::size_t(win.h));
        zel::select_window(slot);
        const u64 handle = zel::window_handle();
        zel::select_window(0);
        for (int y = 0; y < win.h; ++y)
            for (int x = 0; x < win.w; ++x) {
                const u32 c = host::wserver::pixel(handle, x, y) & 0xFFFFFF;
                shown[std::size_t(y * win.w + x)] = c;
                if (x < cell_w_ && y < cell_h_)
                    px_[std::size_t((PAD + row * (cell_h_ + PAD) + y) * sheet_w_ + PAD +
                                    col * (cell_w_ + PAD) + x)] = c;
            }
        w_ = win.w;
        return shown;
    }
    void write(const char* name) {
        const std::string path = std::string(TEST_BINARY_DIR) + "/" + name;
        EXPECT_TRUE(host::png::write(path.c_str(), px_.data(), sheet_w_, sheet_h_, sheet_w_));
    }
    // Pixels of a box of a taken window that differ from a colour.
    u64 ink(const std::vector<u32>& shown, int x, int y, int w, int h, u32 bg) const {
        u64 n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += shown[std::size_t(j * w_ + i)] != bg;
        return n;
    }

    // The card's background by its scheme, and its heading drawn on it.
    u32 background(const std::vector<u32>& shown, Scheme s) const {
        const u32 bg = shown[std::size_t(2 * w_ + 2)];
        if (s == LIGHT)
            EXPECT_GT(luma(bg), 180u);
        else
            EXPECT_LT(luma(bg), 80u);
        EXPECT_GT(ink(shown, 0, 0, w_, 40, bg), 40u) << "the heading";
        return bg;
    }

    int cell_w_ = 0, cell_h_ = 0, sheet_w_ = 0, sheet_h_ = 0, w_ = 0;
    std::vector<u32> px_;
    u64 mode_ = theme::MODE_LIGHT;
};

TEST_F(CardPicture, TaskView) {
    boot();
    sheet(360, 564);
    const char* titles[] = {
        "notes.txt - Editor", "Welcome page - Browser", "Documents", "Terminal", "holiday.png",
        "Calendar",           "Mail: Inbox (3)",        "Music",     "Settings", "Task manager",
        "Disk usage",         "Übersicht - Café",       "Archive"};
    for (Scheme s : {LIGHT, DARK}) {
        scheme(s);
        std::vector<u64> ids;
        for (int col = 0; col < 3; ++col) {
            SCOPED_TRACE(std::string(STATES[col]) + (s == DARK ? " dark" : " light"));
            const std::size_t want = col == 0 ? 0 : col == 1 ? 1 : 13;
            while (ids.size() < want) {
                host::wserver::Other o;
                o.app = "app";
                o.title = titles[ids.size()];
                ids.push_back(host::wserver::open_other(o));
            }
            taskview::toggle();
            ASSERT_TRUE(taskview::is_open());
            const std::vector<u32> shown = take(taskview::slot(), col, int(s));
            const u32 bg = background(shown, s);
            if (col == 2) {
                const Point last = centre(taskview::slot(), 0, 0, taskview::ROW_KEY + 11);
                EXPECT_GT(ink(shown, last.x - 160, last.y - 10, 320, 20, bg), 200u)
                    << "the last row's button";
            }
            taskview::toggle();
        }
        for (u64 id : ids)
            host::wserver::close_other(id);
    }
    write("popup-taskview.png");
}

TEST_F(CardPicture, Notifications) {
    boot();
    sheet(400, 340);
    const struct {
        std::int64_t level;
        const char* text;
    } notes[] = {
        {1, "Update installed"},      {2, "Battery low: 9% left"},   {1, "Download finished: holiday.png"},
        {1, "Meeting in 10 minutes"}, {3, "Disk almost full"},       {1, "New mail from Café Übersee"},
        {1, "Backup done"},           {2, "Remote control started"}, {1, "Screen shot saved"}};
    for (Scheme s : {LIGHT, DARK}) {
        scheme(s);
        for (int col = 0; col < 3; ++col) {
            SCOPED_TRACE(std::string(STATES[col]) + (s == DARK ? " dark" : " light"));
            const std::size_t want = col == 0 ? 0 : col == 1 ? 1 : 9;
            while (host::notify::count() < want)
                host::notify::post(notes[host::notify::count()].level, notes[host::notify::count()].text);
            notifc::toggle();
            ASSERT_TRUE(notifc::is_open());
            const std::vector<u32> shown = take(notifc::slot(), col, int(s));
            const u32 bg = background(shown, s);
            if (col > 0) {
                const Point clear = centre(notifc::slot(), 0, 0, notifc::CLEAR_KEY);
                EXPECT_GT(ink(shown, clear.x - 150, clear.y - 8, 300, 16, bg), 300u) << "the button";
            }
            notifc::toggle();
        }
        while (host::notify::count() > 0)
            host::notify::dismiss(0);
    }
    write("popup-notifications.png");
}

} // namespace
