// The tray item model: ids and order keys, moves within and between areas,
// menus, owner names cut to their room, and a full table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "taskbar/popups/traymodel.h"

namespace {

using traymodel::u64;
using namespace traymodel;

// The ids of an area in order.
std::vector<u64> ids_of(const TrayModel* m, u64 area) {
    std::vector<u64> out;
    // An id of 0 ends the walk: area_nth gives 0 past the last item, and ids count from 1, so no
    // item can be mistaken for the end.
    for (u64 n = 0; u64 id = area_nth(m, area, n); ++n)
        out.push_back(id);
    return out;
}

// For ids the model holds only: slot_of answers NO_SLOT for others, and the index is used here
// unchecked.
u64 key_of(const TrayModel* m, u64 id) {
    return m->items[slot_of(m, id)].order;
}

// The three system items, then listed items named a, b, c ... (ids 4 up).
TrayModel* model_with(u64 listed) {
    TrayModel* m = reset();
    // Added before the listed items so that they take ids 1 to 3; the tests below name listed
    // items by fixed ids from 4 up and depend on this order.
    for (const char* k : {"net", "sound", "mic"})
        add_item(m, "system", 1, k, true);
    for (u64 i = 0; i < listed; ++i)
        add_item(m, std::string(1, char('a' + i)).c_str(), 7, "tip", false);
    return m;
}

TEST(TrayModel, SystemItemsTakeTheFirstIdsAndTheListedAreaStartsAtKeyTwo) {
    TrayModel* m = model_with(2);
    EXPECT_EQ((std::vector<u64>{1, 2, 3}), ids_of(m, AREA_SYSTEM));
    // Keys are even, 2n + 2 for the item at place n: 2, 4, 6.
    EXPECT_EQ(2u, key_of(m, 1));
    EXPECT_EQ(4u, key_of(m, 2));
    EXPECT_EQ(6u, key_of(m, 3));
    EXPECT_EQ(1u, m->items[slot_of(m, 3)].system);
    EXPECT_EQ((std::vector<u64>{4, 5}), ids_of(m, AREA_LISTED));
    EXPECT_EQ(2u, key_of(m, 4)) << "whatever area 1 holds";
    EXPECT_EQ(0u, m->items[slot_of(m, 4)].system);
    EXPECT_EQ(0u, area_nth(m, AREA_LISTED, 2)) << "past the end";
    EXPECT_TRUE(present(m));
    EXPECT_FALSE(present(nullptr));
}

TEST(TrayModel, MovesPlaceTheItemAndRenumber) {
    struct Case {
        u64 from, to;
        std::vector<u64> order; // of the listed area afterwards (ids 4..8 are a..e)
    } cases[] = {
        {3, 2, {4, 5, 7, 6, 8}}, // the fourth item becomes the third
        {3, 0, {7, 4, 5, 6, 8}},
        {1, 99, {4, 6, 7, 8, 5}}, // beyond the end: last
        {0, 0, {4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        // A new model for each case, since a move would otherwise change the starting order of the
        // next one.
        TrayModel* m = model_with(5);
        const u64 id = ids_of(m, AREA_LISTED)[c.from];
        // The target is the place in the finished order. In the first case id 7 leaves 4, 5, 6, 8
        // and goes in at place 2, which gives 4, 5, 7, 6, 8.
        ASSERT_TRUE(move_item(m, id, AREA_LISTED, c.to));
        EXPECT_EQ(c.order, ids_of(m, AREA_LISTED)) << c.from << " to " << c.to;
        for (u64 i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(2 * i + 2, key_of(m, c.order[i]));
    }
}

TEST(TrayModel, HidingMakesTheFirstHiddenItemAndRenumbersBothAreas) {
    TrayModel* m = model_with(3);
    // The hidden area is empty, so place 5 is cut back to the end, here place 0.
    ASSERT_TRUE(move_item(m, 4, AREA_HIDDEN, 5)); // "a", hidden alone
    ASSERT_TRUE(move_item(m, 5, AREA_HIDDEN, 0)); // "b" before it
    EXPECT_EQ((std::vector<u64>{5, 4}), ids_of(m, AREA_HIDDEN));
    EXPECT_EQ(2u, key_of(m, 5));
    EXPECT_EQ(4u, key_of(m, 4));
    EXPECT_EQ((std::vector<u64>{6}), ids_of(m, AREA_LISTED));
    // Id 6 was third in the listed area with key 6; with 4 and 5 gone it is first and gets key 2.
    EXPECT_EQ(2u, key_of(m, 6)) << "the area left behind is renumbered";
    // find_owner answers with the area that holds the item, not with its id or slot.
    EXPECT_EQ(AREA_HIDDEN, find_owner(m, "b"));
}

TEST(TrayModel, BadIdsAndAreasChangeNothing) {
    TrayModel* m = model_with(2);
    // A copy of the whole struct, so the comparison below also catches a refused call that changed
    // some field before it gave up.
    const TrayModel before = *m;
    // Id 4 exists, so these two calls fail for the area alone; the two after them have a good area
    // and a bad id.
    EXPECT_FALSE(move_item(m, 4, 0, 0));
    EXPECT_FALSE(move_item(m, 4, 4, 0));
    EXPECT_FALSE(move_item(m, 0, AREA_LISTED, 0));
    EXPECT_FALSE(move_item(m, 99, AREA_LISTED, 0));
    EXPECT_FALSE(menu_add(m, 99, "x", 1, 0));
    menu_clear(m, 99);
    EXPECT_EQ(0, std::memcmp(&before, m, sizeof before));
    EXPECT_EQ(0u, item_kind(m, 99));
    EXPECT_STREQ("", item_tip(m, 0));
    EXPECT_STREQ("", item_owner(m, 99));
    EXPECT_EQ(NO_SLOT, slot_of(m, 0));
    EXPECT_EQ(0u, add_item(nullptr, "x", 1, "t", false));
    EXPECT_EQ(0u, area_count(nullptr, AREA_LISTED));
}

TEST(TrayModel, MenusHoldSixEntries) {
    TrayModel* m = model_with(1);
    menu_default(m, 4);
    ASSERT_EQ(3u, menu_count(m, 4));
    EXPECT_STREQ("Öffnen", menu_label(m, 4, 0));
    EXPECT_STREQ("Einstellungen", menu_label(m, 4, 1));
    EXPECT_STREQ("Beenden", menu_label(m, 4, 2));
    // The action is a value of its own, not the row: the second row carries 3 and the third 2.
    EXPECT_EQ((std::vector<u64>{1, 3, 2}),
              (std::vector<u64>{menu_action(m, 4, 0), menu_action(m, 4, 1), menu_action(m, 4, 2)}));
    EXPECT_TRUE(menu_add(m, 4, "A label of more than twenty-three bytes", 9, MENU_DISABLED));
    // 23 bytes of the label are kept.
    EXPECT_STREQ("A label of more than tw", menu_label(m, 4, 3));
    EXPECT_EQ(MENU_DISABLED, menu_flags(m, 4, 3));
    EXPECT_TRUE(menu_add(m, 4, "e", 5, 0));
    EXPECT_TRUE(menu_add(m, 4, "f", 6, 0));
    // Three default entries and the three added above make six, so rows 0 to 5 are taken and row 6
    // is past the end.
    EXPECT_FALSE(menu_add(m, 4, "g", 7, 0)) << "a seventh entry";
    EXPECT_STREQ("", menu_label(m, 4, 6));
    EXPECT_EQ(0u, menu_action(m, 4, 6));
    menu_clear(m, 4);
    EXPECT_EQ(0u, menu_count(m, 4));
    EXPECT_STREQ("", menu_label(m, 4, 0));
    // Read from the array itself, because menu_label gives an empty text for a row past the count
    // whether or not the bytes were cleared.
    EXPECT_EQ(0, m->items[slot_of(m, 4)].menu[3].label[0]) << "cleared entries are zeroed";
    EXPECT_EQ(0u, m->items[slot_of(m, 4)].menu[3].action);
}

TEST(TrayModel, LongTextsAreCutAndLongOwnersStillFound) {
    TrayModel* m = reset();
    const std::string owner30 = "abcdefghijklmnopqrstuvwxyz0123";
    const std::string tip70(70, 't');
    const u64 id = add_item(m, owner30.c_str(), 9, tip70.c_str(), false);
    EXPECT_EQ(owner30.substr(0, 23), item_owner(m, id));
    EXPECT_EQ(tip70.substr(0, 63), item_tip(m, id));
    // The item keeps just 23 of the 30 bytes, yet the full name must still find it; comparing the
    // whole name with the kept text would miss.
    EXPECT_EQ(AREA_LISTED, find_owner(m, owner30.c_str()));
    EXPECT_EQ(0u, find_owner(m, owner30.substr(0, 22).c_str())) << "a shorter name is another owner";
    EXPECT_EQ(0u, find_owner(m, "abcdeXghijklmnopqrstuvwxyz0123")) << "differs inside the kept bytes";
}

TEST(TrayModel, AFullTableRefusesAndIdsAreNeverReused) {
    TrayModel* m = reset();
    for (u64 i = 0; i < SLOTS; ++i)
        ASSERT_EQ(i + 1, add_item(m, ("o" + std::to_string(i)).c_str(), 5, "", false));
    EXPECT_EQ(0u, add_item(m, "late", 5, "", false));
    EXPECT_EQ(0u, find_owner(m, "late"));
    EXPECT_EQ(SLOTS, area_count(m, AREA_LISTED));
    // The refused add used up no id: the next one is still one above the last given.
    EXPECT_EQ(SLOTS + 1, m->next_id);
    m = reset();
    EXPECT_EQ(1u, add_item(m, "again", 5, "", false)) << "a cleared model counts from 1";
}

} // namespace
