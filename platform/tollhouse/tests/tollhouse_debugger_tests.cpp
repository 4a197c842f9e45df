// The logger: dated files, the enabled switch, and secrets kept out of the files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "kernel/rtl/datetime.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/tollhouse/debugger.h"
#include "platform/tollhouse/tests/support.h"

using namespace qwt;
using namespace tollhouse_test;
namespace fs = std::filesystem;

namespace {

std::string today() { return formatDateTime("yyyy-mm-dd", now()); }

// A line without its time stamp and process id: "[LEVEL] message | data".
std::string levelAndText(const std::string& line) {
    // The time stamp takes 23 characters: 10 for the date, a space, and 12 for the time with
    // milliseconds. With process id 42, the text " 42 " must follow at position 23, and what comes
    // after it is returned. A line of another shape comes back whole, so that a failed comparison
    // shows it.
    const std::string pid = " " + std::to_string(::getpid()) + " ";
    return line.size() > 23 && line.compare(23, pid.size(), pid) == 0 ? line.substr(23 + pid.size()) : line;
}

// Other test processes write to the same daily file, so every entry carries its own marker.
std::string marker(const char* what) {
    // The process id separates test programs running at once, and the test's name separates the
    // tests within one program.
    return std::string("mk-") + what + "-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Adds the factory's debugger and the date at the start to the started factory, so that a test can
// read back what it logged.
class DebuggerTest : public FactoryTest {
protected:
    void SetUp() override {
        FactoryTest::SetUp();
        factory->GetDebugger(debugger);
        ASSERT_TRUE(debugger);
        // Taken before the test writes anything, so that linesWith still looks in the earlier file
        // if midnight passes during the test.
        dayBefore = today();
    }
    void TearDown() override {
        // The debugger belongs to the factory's library, so this reference is dropped before the
        // base class finishes the factory.
        debugger = nullptr;
        FactoryTest::TearDown();
    }
    // The lines of the day's file (or the two days', across midnight) that hold text.
    std::vector<std::string> linesWith(const std::string& text) {
        // The earlier day's file is read first, which keeps the lines in the order they were
        // written. The match is by substring, so a marker also finds the entries whose message
        // merely begins with it.
        std::string folder;
        debugger->GetLogFolder(folder);
        std::string content = readFile(fs::path(folder) / tollhouse::logFileName(dayBefore));
        if (today() != dayBefore) content += readFile(fs::path(folder) / tollhouse::logFileName(today()));
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < content.size()) {
            std::size_t end = content.find('\n', start);
            // A last line without a line end still counts.
            if (end == std::string::npos) end = content.size();
            std::string line = content.substr(start, end - start);
            if (line.find(text) != std::string::npos) out.push_back(line);
            start = end + 1;
        }
        return out;
    }
    ComPtr<IDebugger> debugger;
    std::string dayBefore;
};

}  // namespace

TEST_F(DebuggerTest, WritesDatedLinesUnderTheProgramLogFolder) {
    std::string folder;
    debugger->GetLogFolder(folder);
    // The expected path is made canonical, since the logger reports the resolved folder.
    EXPECT_EQ(fs::path(folder), fs::canonical(QWT_APP_DIR) / "Logs");
    EXPECT_TRUE(fs::is_directory(folder));

    debugger->SetEnabled(true);
    EXPECT_TRUE(debugger->IsEnabled());
    const std::string m = marker("info");
    // Empty data must leave out the " | " separator as well, as the first and second expected
    // lines show.
    debugger->WriteInfo(m, "", 0);
    debugger->WriteInfo(m + "-data", "payload", 0);
    debugger->EnterTrace(m + "-trace", "");
    debugger->LeaveTrace(m + "-trace", "");
    debugger->WriteErrorW("[TClass.Method]" + m + "-err", "", 0);

    debugger->WriteWarning(m + "-warn", "", 0);

    // Checks the parts that levelAndText cuts away: the date, the time with three decimals, the
    // process id and the opening bracket of the level.
    const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \d+ \[)");
    const auto lines = linesWith(m);
    // Must be an assertion that stops the test, because the checks below index into the lines.
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& line : lines) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    EXPECT_EQ(levelAndText(lines[0]), "[INFO] " + m);
    EXPECT_EQ(levelAndText(lines[1]), "[INFO] " + m + "-data | payload");
    EXPECT_EQ(levelAndText(lines[2]), "[TRACE] Enter " + m + "-trace");
    EXPECT_EQ(levelAndText(lines[3]), "[TRACE] Leave " + m + "-trace");
    EXPECT_EQ(levelAndText(lines[4]), "[ERROR] [TClass.Method]" + m + "-err");
    EXPECT_EQ(levelAndText(lines[5]), "[WARN] " + m + "-warn");
}

// Warnings pass the switch as well as errors: of the five entries written here, the information
// and the two traces are dropped, and two lines remain.
TEST_F(DebuggerTest, WhenDisabledOnlyErrorsAreWritten) {
    debugger->SetEnabled(false);
    EXPECT_FALSE(debugger->IsEnabled());
    const std::string m = marker("off");
    debugger->WriteInfo(m + "-info", "", 0);
    debugger->EnterTrace(m + "-trace", "");
    debugger->LeaveTrace(m + "-trace", "");
    debugger->WriteError(m + "-error", "", 0);
    debugger->WriteWarning(m + "-refused", "", 0);
    const auto lines = linesWith(m);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(levelAndText(lines[0]), "[ERROR] " + m + "-error");
    EXPECT_EQ(levelAndText(lines[1]), "[WARN] " + m + "-refused");
}

TEST_F(DebuggerTest, SecretsNeverReachTheFile) {
    const std::string m = marker("secret");
    // Covers both shapes in one entry: key=value pairs in the message and JSON fields in the data.
    // The harmless name field must survive, so masking goes by key and does not blank the whole
    // text.
    debugger->WriteError(m + " token=abc123&pwd=hunter2", "{\"sbmm\":\"123456\",\"name\":\"x\"}", 0);
    // The 18-character number keeps its first six and last four characters, and the eight between
    // them become asterisks: 110101, eight asterisks, 1234.
    debugger->WriteError(m + " 证件号码110101199003071234", "", 0);
    // The kernel's one list: the stand-in masks by the same.
    debugger->WriteError(m + " {\"token\":{\"value\":\"tk-inner\"}}", "Authorization: Bearer ab.cd", 0);
    const auto lines = linesWith(m);
    // Three entries share the marker, and their order in the file is the order of the calls above.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(m + " token=***&pwd=*** | {\"sbmm\":\"***\",\"name\":\"x\"}"), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("hunter2"), std::string::npos);
    EXPECT_NE(lines[1].find("证件号码110101********1234"), std::string::npos) << lines[1];
    // A secret key whose value is an object is masked as a whole, so the inner value does not
    // show. After Authorization the scheme word goes too, not only the token.
    EXPECT_NE(lines[2].find(m + " {\"token\":***} | Authorization: ***"), std::string::npos) << lines[2];
}

// What a supporter reads of a failed statement: the operation and the database's reason, in the
// shapes the libraries write them; never the statement, its values or an identity number in it.
TEST_F(DebuggerTest, FailedStatementsAreLoggedWithoutTheirSql) {
    const std::string m = marker("sql");
    // The message and data go to WriteError; expected is the resulting line without its time stamp
    // and process id.
    struct Case {
        std::string msg, data, expected;
    };
    // The statement stands in a different place each time: between brackets with the reason after
    // it, at the end of a message, in the data, and after a colon. The text around it must
    // survive. The last case guards against masking too much, since it has the words select and
    // update but no statement.
    const Case cases[] = {
        {m + " TYKYJTaxCalcManager.SaveCalcTax 执行SQL【DELETE FROM QWT_YKYJ_JSB WHERE KJYWRID=3 AND "
             "ZZHM='110101199003071234'】异常，原因：database is locked。",
         "", "[ERROR] " + m + " TYKYJTaxCalcManager.SaveCalcTax 执行SQL【<SQL>】异常，原因：database is locked。"},
        {m + " [TBZxfjkcPoXX] 同步专项附加扣除配偶信息  SELECT KJYWRID, NSRID FROM (SELECT * FROM A UNION "
             "SELECT * FROM B WHERE XM = '张三') GROUP BY KJYWRID",
         "", "[ERROR] " + m + " [TBZxfjkcPoXX] 同步专项附加扣除配偶信息  <SQL>"},
        {m + " [DeleteMonthInBlocks]no such table: QWT_YKYJ_GZXJB",
         "delete from QWT_YKYJ_GZXJB where SDYF = '202401' and rowid in (select rowid from QWT_YKYJ_GZXJB limit 500)",
         "[ERROR] " + m + " [DeleteMonthInBlocks]no such table: QWT_YKYJ_GZXJB | <SQL>"},
        {m + " TUserDBConfig.SetConfigParam SQL EXECUTE ERROR: INSERT OR REPLACE INTO XTCS(CSMC, CSZ) VALUES "
             "('a', 'b（全角）')",
         "", "[ERROR] " + m + " TUserDBConfig.SetConfigParam SQL EXECUTE ERROR: <SQL>"},
        // Words of a message are no statement.
        {m + " [TSDXMCodeDict.DoUpdateDict] select the item; update later", "",
         "[ERROR] " + m + " [TSDXMCodeDict.DoUpdateDict] select the item; update later"},
    };
    for (const Case& c : cases) debugger->WriteError(c.msg, c.data, 0);
    const auto lines = linesWith(m);
    // One line per case is needed before the two can be paired by position below.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(levelAndText(lines[i]), cases[i].expected);
        // A second check that does not depend on the exact expected text: fragments of the
        // statements, a name and part of the identity number must be nowhere in the line.
        for (const char* word : {"KJYWRID=", "FROM Q", "1990", "张三", "VALUES"})
            EXPECT_EQ(lines[i].find(word), std::string::npos) << lines[i];
    }
}

TEST(TollhouseLogSwitch, EnvironmentThenSettingsFile) {
    const qwt::test::TempFolder tmp("tollhouse_ini_");
    const auto& dir = tmp.path();
    struct Case {
        const char* content;
        bool enabled;
    };
    // Only the value 1 switches logging on, so "true" counts as off. Spaces, a carriage return,
    // the case of the key and a section heading make no difference, and a line starting with a
    // semicolon is ignored.
    const Case cases[] = {
        {"Enabled=1\n", true},
        {"[Debugger]\r\n  enabled = 1 \r\n", true},
        {"Enabled=0\n", false},
        {"Enabled=true\n", false},
        {"; Enabled=1\n", false},
        {"Other=1\n", false},
    };
    for (const Case& c : cases) {
        writeFile(dir / "Debugger.ini", c.content);
        EXPECT_EQ(tollhouse::readEnabledFromIni((dir / "Debugger.ini").string()), c.enabled) << c.content;
    }
    // A missing settings file means off, not an error.
    EXPECT_FALSE(tollhouse::readEnabledFromIni((dir / "absent.ini").string()));

    const char* saved = std::getenv("QWT_LOG_ENABLED");
    // Copied into a string at once, because the pointer from getenv may not survive the setenv
    // calls below.
    const std::string savedValue = saved ? saved : "";
    writeFile(dir / "Debugger.ini", "Enabled=1\n");
    const std::string ini = (dir / "Debugger.ini").string();
    ::setenv("QWT_LOG_ENABLED", "0", 1);
    // The file says 1 and the environment 0, so the two disagree and the result shows which one
    // decides. The next check does the same with the environment on and no file.
    EXPECT_FALSE(tollhouse::initialLogEnabled(ini)) << "the environment wins";
    ::setenv("QWT_LOG_ENABLED", "1", 1);
    EXPECT_TRUE(tollhouse::initialLogEnabled((dir / "absent.ini").string()));
    ::unsetenv("QWT_LOG_ENABLED");
    EXPECT_TRUE(tollhouse::initialLogEnabled(ini));
    EXPECT_FALSE(tollhouse::initialLogEnabled((dir / "absent.ini").string()));
    // The variable was removed above, so a setting that was absent at the start stays absent.
    if (saved) ::setenv("QWT_LOG_ENABLED", savedValue.c_str(), 1);
}

TEST(TollhouseLogFiles, FolderAndFilesAreTheUsersAlone) {
    const qwt::test::TempFolder tmp("qwt_logmode_");
    const auto& dir = tmp.path();
    {
        auto debugger = makeCom<tollhouse::TDebugger>((dir / "Logs").string(), true);
        // The folder has its mode before anything has been logged: full access for the owner and
        // none for others.
        EXPECT_EQ(qwt::test::fileMode(dir / "Logs"), 0700);
        debugger->WriteError("first", "", 0);
    }
    const fs::path file = dir / "Logs" / tollhouse::logFileName(formatDateTime("yyyy-mm-dd", now()));
    EXPECT_EQ(qwt::test::fileMode(file), 0600);
    // A day's file an earlier version left with another mode is 0600 once written to.
    fs::permissions(file, fs::perms(0200), fs::perm_options::replace);
    // A new logger does the second write, so the mode is put right on a file that existed before
    // this logger did.
    makeCom<tollhouse::TDebugger>((dir / "Logs").string(), true)->WriteError("second", "", 0);
    EXPECT_EQ(qwt::test::fileMode(file), 0600);
}
