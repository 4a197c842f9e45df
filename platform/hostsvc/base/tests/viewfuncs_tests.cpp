// What the views ask of the base functions: date texts, Boolean texts, grid comparisons and the
// check of a chosen output file; and the portal's answers for the views.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/base/tplatformmanager.h"
#include "support.h"

using namespace qwt;
using namespace qwt::hostsvc;
using qwt::hostsvc::test::ScratchTest;

namespace {

// Each test gets its own TBaseFuncs, rooted in that test's scratch folder by SetUp.
class ViewFuncsTest : public ScratchTest {
protected:
    ComPtr<TBaseFuncs> funcs;
    void SetUp() override {
        ScratchTest::SetUp();
        funcs = makeCom<TBaseFuncs>(dir());
    }
};

TEST_F(ViewFuncsTest, DateTextsFormatAndConvert) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* formatted;  // empty: no date
    } cases[] = {
        {"202601", "yyyy年MM月", "2026年01月"},
        {"202512", "yyyy年MM月", "2025年12月"},
        {"20240229", "yyyy-MM-dd", "2024-02-29"},
        {"2024-03-05", "yyyy年MM月dd日", "2024年03月05日"},
        {"2024-03-05 13:45:10", "yyyy-MM-dd hh:nn", "2024-03-05 13:45"},
        {"2024年3月5日", "yyyyMMdd", "20240305"},
        {"202613", "yyyy年MM月", ""},
        {"20230229", "yyyy-MM-dd", ""},
        {"", "yyyy年MM月", ""},
        {"税款所属期", "yyyy年MM月", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The preset shows that a failed conversion clears the output: for "202613", month 13, the
        // text must come back empty and not as "stale".
        std::string out = "stale";
        funcs->FormatDateText(c.text, c.pattern, out);
        EXPECT_EQ(out, c.formatted);
        // An empty expected text starts with the terminating zero, so the same table row also
        // demands 0 from DateTextToDate. "20230229" must give 0 because 2023 is no leap year,
        // while "20240229" must not.
        EXPECT_EQ(funcs->DateTextToDate(c.text) != 0, *c.formatted != 0);
    }
    // A month is the first day of that month, the same value for every call.
    EXPECT_EQ(funcs->DateTextToDate("202601"), encodeDate(2026, 1, 1).value);
    EXPECT_EQ(funcs->DateTextToDate("202601"), funcs->MonthTextToDate("202601"));

    std::string b;
    funcs->BoolToText(true, b);
    EXPECT_EQ(b, "1");
    funcs->BoolToText(false, b);
    EXPECT_EQ(b, "0");
}

TEST_F(ViewFuncsTest, GridComparisons) {
    // Selects which of the four comparisons a row goes through, as the same pair can order
    // differently: as job numbers "007" sorts before "7", though both have the value 7.
    enum Kind { Job, Rate, Text, Number };
    struct Case {
        Kind kind;
        const char* a;
        const char* b;
        // Negative when a sorts before b, 0 when they are equal, positive when a sorts after b.
        int expected;  // sign
    } cases[] = {
        {Job, "A2", "A10", -1},      {Job, "10", "9", 1},        {Job, "007", "7", -1},      {Job, "B1", "A9", 1},
        {Job, "GH001", "GH001", 0},  {Job, "", "1", -1},
        {Rate, "3%", "20%", -1},     {Rate, "0.03", "3%", 0},    {Rate, "45", "3", 1},     {Rate, "-", "3%", 1},
        {Number, "1,000.50", "999", 1}, {Number, "-2", "1", -1}, {Number, "10", "9", 1},    {Number, "abc", "0", 1},
        {Number, "", "", 0},
        {Text, "张三", "李四", 1},   {Text, "李四", "王五", -1}, {Text, "abc", "abd", -1},  {Text, "同名", "同名", 0},
    };
    // Every pair is compared in both directions, so a row covers the swapped arguments without
    // being listed twice.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        int r = 0, back = 0;
        switch (c.kind) {
            case Job: r = funcs->CompareJobNumbers(c.a, c.b); back = funcs->CompareJobNumbers(c.b, c.a); break;
            case Rate: r = funcs->CompareRates(c.a, c.b); back = funcs->CompareRates(c.b, c.a); break;
            case Text: r = funcs->CompareTexts(c.a, c.b); back = funcs->CompareTexts(c.b, c.a); break;
            case Number: r = funcs->CompareNumbers(c.a, c.b); back = funcs->CompareNumbers(c.b, c.a); break;
        }
        // Only the sign counts, not the size: a result of 7 becomes 1 - 0 = 1 and one of -3
        // becomes 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.expected);
        EXPECT_EQ((back > 0) - (back < 0), -c.expected) << "the order must be antisymmetric";
    }
}

TEST_F(ViewFuncsTest, ChosenOutputFileIsChecked) {
    // The existing file also makes "out" a real folder, which the later checks need: a new name in
    // it is accepted, the folder itself as the output file is not.
    writeFile(path("out/old.xls"), "old");
    EXPECT_TRUE(funcs->CheckOutputFile(path("out/new.xls")));
    EXPECT_TRUE(funcs->CheckOutputFile(path("out/old.xls"))) << "replacing a closed file is the caller's question";
    EXPECT_FALSE(funcs->CheckOutputFile(path("missing/new.xls")));
    EXPECT_FALSE(funcs->CheckOutputFile(""));
    EXPECT_FALSE(funcs->CheckOutputFile(path("out")));

    // Another holder of the file (an office program) refuses it: a lock on another open file.
    int fd = ::open(path("out/old.xls").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock ties the lock to this open file and not to the process, so a separate open of the same
    // path conflicts with it even inside the test. That lets one process play both programs.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(funcs->CheckOutputFile(path("out/old.xls")));
    ::close(fd);
    // Closing the only descriptor released the lock, so the same path is accepted again.
    EXPECT_TRUE(funcs->CheckOutputFile(path("out/old.xls")));
    // The checks, accepted or refused, must neither truncate nor replace the file they look at.
    EXPECT_EQ(readFile(path("out/old.xls")), "old");
}

TEST_F(ViewFuncsTest, PortalAnswersForTheViews) {
    // The settings are written in GBK, while the expected texts below are the literals of this
    // source, so OSVersion also covers the conversion on reading.
    writeFile(path("Common/Platform.ini"),
              toGbk("[Switches]\r\n22=1\r\n23=0\r\n\r\n[Statistics]\r\nRunStatFallbackFlag=1\r\n\r\n"
                    "[System]\r\nOSVersion=测试系统 1.0\r\nServicePack=SP1\r\nWindowsVersion=6.1\r\n"));
    auto pm = makeCom<TPlatformManager>(dir());
    EXPECT_TRUE(pm->QuerySwitch("22"));
    EXPECT_FALSE(pm->QuerySwitch("23"));
    // Neither an unlisted switch nor an empty name counts as switched on.
    EXPECT_FALSE(pm->QuerySwitch("99"));
    EXPECT_FALSE(pm->QuerySwitch(""));
    // The settings hold only RunStatFallbackFlag. The plain flag therefore reads as false, which
    // shows that the two are looked up separately.
    EXPECT_FALSE(pm->GetRunStatFlag());
    EXPECT_TRUE(pm->GetRunStatFallbackFlag());
    std::string os, sp, win;
    pm->GetOSVersion(os);
    pm->GetServicePack(sp);
    pm->GetWindowsVersion(win);
    EXPECT_EQ(os, "测试系统 1.0");
    EXPECT_EQ(sp, "SP1");
    EXPECT_EQ(win, "6.1");

    // Without a host to run functions the request is refused; with one it gets the values.
    std::string params = "CloseOldForm=1;";
    EXPECT_FALSE(pm->OpenFunction(0, "M9300-20-00-00-00", params));
    std::string seen;
    // The handler records exactly what it was given and may change the parameter text, which it
    // gets by reference. It also holds a reference to seen, so it must not be called once seen is
    // gone.
    pm->SetFunctionHandler([&](int kind, const std::string& code, std::string& p) {
        seen = std::to_string(kind) + "|" + code + "|" + p;
        // Decides by the code alone: "M9300-21-00-00-00" contains "21-" and is refused with a
        // reason, "M9300-20-00-00-00" does not and is accepted.
        if (code.find("21-") != std::string::npos) {
            p += "ExecuteMsg=不能打开;";
            return false;
        }
        return true;
    });
    EXPECT_TRUE(pm->OpenFunction(0, "M9300-20-00-00-00", params));
    EXPECT_EQ(seen, "0|M9300-20-00-00-00|CloseOldForm=1;");
    // A refusal's reason reaches the caller's text.
    EXPECT_FALSE(pm->OpenFunction(0, "M9300-21-00-00-00", params));
    EXPECT_EQ(params, "CloseOldForm=1;ExecuteMsg=不能打开;");
    std::string none;
    // The handler would accept this code, as it lacks "21-", so the refusal of a blank code has to
    // come from OpenFunction itself.
    EXPECT_FALSE(pm->OpenFunction(0, " ", none));
}

TEST_F(ViewFuncsTest, MachineTextsWithoutSettings) {
    writeFile(path("os-release"), "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // PRETTY_NAME wins over the NAME line before it, and its quotes are dropped.
    EXPECT_EQ(OsReleaseName(path("os-release")), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(OsReleaseName(path("none")), "");
    // No Platform.ini was written in this test's folder, so the version has to come from somewhere
    // other than the settings and must still not be empty.
    auto pm = makeCom<TPlatformManager>(dir());
    std::string win;
    pm->GetWindowsVersion(win);
    EXPECT_FALSE(win.empty());
}

}  // namespace
