// Qt-free parts: the ordered lists, the colour arithmetic and the named-event notifier reaching a
// second process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "kernel/win/sync.h"
#include "viewfw/controls/orderlist.h"
#include "viewfw/controls/vorncommon.h"
#include "viewfw/mutieventmgnt.h"

using namespace qwt;
using namespace qwt::viewfw;

TEST(OrderList, SortedInsertLinksFindAndRemoval) {
    kit::TOrderList list;
    std::vector<intptr_t> removed;
    list.OnRemove = [&](void* p) { removed.push_back(reinterpret_cast<intptr_t>(p)); };
    kit::TOrderListEntry* e = nullptr;
    EXPECT_FALSE(list.Find(5, e));
    EXPECT_EQ(e, nullptr);
    // Each payload is the key's low 16 bits plus one, so key 20 carries 21 and 1LL << 40 carries
    // 1; none is null. That last key also needs all 64 bits: cut to 32 it would be 0 and sort
    // before 7.
    for (std::int64_t k : std::initializer_list<std::int64_t>{50, -3, 20, 1LL << 40, 7})
        EXPECT_TRUE(list.Add(reinterpret_cast<void*>(static_cast<intptr_t>(k & 0xFFFF) + 1), k));
    EXPECT_FALSE(list.Add(reinterpret_cast<void*>(999), 20));  // existing key: nothing changes
    ASSERT_EQ(list.GetCount(), 5);
    std::vector<std::int64_t> keys;
    for (auto* p = list.GetItem(0); p; p = p->Next) keys.push_back(p->Key);
    EXPECT_EQ(keys, (std::vector<std::int64_t>{-3, 7, 20, 50, 1LL << 40}));
    EXPECT_EQ(list.GetItem(4)->Prev->Key, 50);
    // A failed Find still sets e to the entry with the greatest smaller key, or to null when the
    // key would come first.
    EXPECT_FALSE(list.Find(21, e));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Key, 20);  // the predecessor
    EXPECT_FALSE(list.Find(-10, e));
    EXPECT_EQ(e, nullptr);
    EXPECT_FALSE(list.Remove(8));
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(list.Remove(20));
    EXPECT_EQ(removed, (std::vector<intptr_t>{21}));
    EXPECT_EQ(list.GetItem(1)->Next->Key, 50);
    list.Clear();
    // The one removed by key plus the four that Clear hands to OnRemove.
    EXPECT_EQ(removed.size(), 5u);
}

TEST(OrderList, StringKeysAreCaseSensitiveBytes) {
    kit::TStrOrderList list;
    int freed = 0;
    // The list does not free its payloads itself; OnRemove does, and counts them.
    list.OnRemove = [&](void* p) { delete static_cast<int*>(p), ++freed; };
    for (const char* k : {"b", "B", "ab", "a", "abc"}) EXPECT_TRUE(list.Add(k, new int(1)));
    int* dup = new int(2);
    EXPECT_FALSE(list.Add("ab", dup));  // the caller keeps it
    delete dup;
    std::vector<std::string> keys;
    for (int i = 0; i < list.GetCount(); ++i) keys.push_back(list.GetItem(i)->Key);
    // Byte order puts "B" (0x42) before "a" (0x61), and a prefix before the longer key.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "abc", "b"}));
    kit::TStrOrderListNode* n = nullptr;
    EXPECT_TRUE(list.Find("B", n));
    EXPECT_FALSE(list.Find("aa", n));
    EXPECT_EQ(n->Key, "a");
    list.Clear();
    EXPECT_EQ(freed, 5);
}

TEST(VornColours, HslArithmetic) {
    std::uint8_t h, s, l;
    kit::RgbToHsl240(kit::RGB(128, 128, 128), h, s, l);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    // Lightness runs to 240, so 120 is half: 127.5 of 255, rounded up to 128.
    EXPECT_EQ(kit::Hsl240ToRgb(0, 0, 120), kit::RGB(128, 128, 128));
    EXPECT_EQ(kit::Hsl240ToRgb(100, 200, 0), 0);
    // A shift of 255 is more than the whole scale, so the lightness must stop at its end and not
    // wrap round.
    EXPECT_EQ(kit::LightenColorHSL(kit::RGB(10, 200, 30), 255), 0xFFFFFF);
    EXPECT_EQ(kit::DarkenColorHSL(kit::RGB(10, 20, 30), 255), 0);
    EXPECT_EQ(kit::ShiftColorHSL(kit::clBtnFace, 0), kit::clBtnFace);
    kit::RgbToHsl240(kit::RGB(255, 0, 0), h, s, l);
    EXPECT_EQ(kit::Hsl240ToRgb(h, s, l), kit::RGB(255, 0, 0));
}

TEST(NamedEventNotifier, NoticeReachesSecondProcess) {
    const qwt::test::TempFolder dir("viewfw_notice_");
    const std::string name = "SY_SHOW_BIZ_HINT_" + std::to_string(getpid());
    // Clears an event left under the same name by an earlier process with this pid, which could
    // already be set.
    win::NamedEvent::unlinkName(name);
    TMutiEventMgnt mgnt([&] { return (dir / "Common" / "Data").string() + "/"; });
    mgnt.AddEvent(R"({"hint":"old"})", name);
    mgnt.AddEvent(R"({"hint":"提示"})", name);  // replaces the file, sets the same event again
    // The name also becomes the file's name, so one that leads out of the folder is refused.
    EXPECT_THROW(mgnt.AddEvent("x", "../escape"), std::invalid_argument);
    // Both notices are given before the fork, so the child's wait relies on the event staying set
    // until it is opened by name.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other program: waits for the event, then reads the notice file.
        win::NamedEvent ev(name);
        // _exit skips destructors and exit handlers, so the child neither removes the parent's
        // folder nor runs on into the test framework. Code 2 means the wait failed, 3 the wrong
        // text.
        if (!ev.wait(30000)) _exit(2);
        std::ifstream in(dir / "Common" / "Data" / (name + ".dat"), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file holds GBK, so it is converted before the comparison with the UTF-8 literal.
        _exit(fromGbk(text) == R"({"hint":"提示"})" ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit code to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    win::NamedEvent::unlinkName(name);
}
