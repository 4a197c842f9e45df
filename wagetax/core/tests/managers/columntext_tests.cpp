// The item managers' column information (the item's enciphered column file, its summary
// columns, the pension and frozen-deduction rules) and the texts of their cells both ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/columns.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/tests/support/files.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/taxitem_lwbc.h"
#include "wagetax/core/records/taxitem_njlq.h"
#include "wagetax/core/tests/managers/column_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

using qwt::testsupport::removeRule;
using qwt::testsupport::TestEnv;
using qwt::testsupport::writeRule;

namespace column_texts {

namespace fs = std::filesystem;
using K = YkyjManagerKind;

// Name without folder or extension, as the manager takes it; the tests that open a column file
// themselves append ".dat" to columnFolder(). The counts of 37 below belong to this file.
constexpr const char* kWageFile = "QWT_YKYJ_GZXJMXB";
// Shows up in brackets in the messages of a failed Init, so the expected texts below change with
// it.
constexpr const char* kWageName = "正常工资薪金所得";

// The declaration manager as the column rules ask it: the current month's record and whether
// the following month is declared.
class MonthDeclareManager : public FakeDeclareManager {
public:
    // Public so that amendedMonth can set SBLX on the same record that GetDeclareInfo hands out.
    ComPtr<TQWT_DeclareInfo> info = makeCom<TQWT_DeclareInfo>();
    // Given back whatever record is asked about; 0 stands for not declared.
    std::int32_t nextDeclared = 0;
    void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = info; }
    std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo*) override { return nextDeclared; }
};

// Ends in a slash, so callers append the file name directly.
std::string columnFolder() { return TestEnv::get().programFolder() + "AppModules/RAZERO/Configs/ColumnInfos/"; }

// Works on process-wide state (the manager constructor, the cached category managers, the summary
// rule and the current agent) besides its own manager. What a test sets there has to be in place
// before Init, which works the column rules into the list.
class ColumnInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        // Left without Init, because each test first chooses the column file, the agent, the
        // declared month or the summary rule.
        manager_ = makeCom<ColumnTestManager>(kWageFile, "0101", kWageName);
    }
    void TearDown() override {
        // The constructor goes first and the managers after it, so that no later test is handed
        // this test's declaration manager.
        SetManagerConstructor(K::Declare, nullptr);
        ReleaseCategoryManagers();
        if (summaryEnabled_) {
            // The dictionary is refreshed after the rule is gone; the other way round it would go
            // on listing the item as declared in summary.
            removeRule("hzsbktxx");
            refreshSummaryDict();
        }
    }

    std::pair<std::int32_t, std::string> error() { return manager_->lastError(); }
    // Looks the column up in the list as it stands now, so the result follows the last Init and a
    // replaced manager_. A name outside the list leaves the pointer null, which is why callers
    // assert it before reading attributes.
    ComPtr<IColumnInfo> column(const std::string& propName) {
        ComPtr<IColumnInfos> columns;
        manager_->GetColumnInfos(columns);
        ComPtr<IColumnInfo> c;
        columns->GetColumn(columns->IndexOfPropName(propName), c);
        return c;
    }
    int columnCount() {
        ComPtr<IColumnInfos> columns;
        manager_->GetColumnInfos(columns);
        return columns->GetCount();
    }
    // The declaration manager of an amended month whose next month is (or is not) declared.
    void amendedMonth(std::int32_t sblx, std::int32_t nextDeclared) {
        // The lambda captures the pointer by value, so the object outlives this function and is
        // the one handed out however often the constructor runs.
        auto declare = makeCom<MonthDeclareManager>();
        declare->info->SetSBLX(sblx);
        declare->nextDeclared = nextDeclared;
        SetManagerConstructor(K::Declare, [declare]() -> ComPtr<IInterface> {
            return ComPtr<IInterface>(static_cast<IYKYJDeclareManager*>(declare.get()));
        });
        // Has to follow the new constructor: a declaration manager built for an earlier case would
        // otherwise go on answering with that case's month.
        ReleaseCategoryManagers();
    }
    // The agent's tax authority decides whether the tax-deferred pension schedule is in use.
    void pensionScheduleInUse(bool inUse) {
        // The agent keeps the test environment's id and code and differs in the authority alone.
        // The closing assertion checks the premise itself, so a changed rule about authorities
        // fails here and not as a puzzling column attribute. Being fatal, it leaves only this
        // function; callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ComPtr<IKjywrInfo> agent;
        TestEnv::get().globalVars()->NewKjywrInfo(agent);
        agent->SetKJYWRID(TestEnv::AgentId);
        agent->SetKJYWRBM(TestEnv::AgentCode);
        agent->SetZGSWJG(inUse ? "13200000000" : "11100000000");
        TestEnv::get().globalVars()->SetKjywrInfo(agent.get());
        ASSERT_EQ(GetGlobalSysConfig()->GetCanSyylbxUse(), inUse);
    }
    // The codes are the inside of a JSON array, quotes included: "0101" in quotes becomes
    // {"hzsbktxxLb":["0101"]}, and several codes would need commas between them.
    void enableSummary(const std::string& codes) {
        // Set before the rule is written, so that TearDown cleans up even when the write fails and
        // the function returns early.
        summaryEnabled_ = true;
        ASSERT_NO_FATAL_FAILURE(writeRule("hzsbktxx", R"({"hzsbktxxLb":[)" + codes + "]}"));
        refreshSummaryDict();
    }
    // Needed after each change of the rule file, when writing it and when removing it. A null
    // dictionary is passed over, which lets TearDown call this without checks.
    static void refreshSummaryDict() {
        ComPtr<IHZSBKTXXCodeDict> dict;
        GetCodeDictService()->GetHZSBKTXXCodeDict(dict);
        if (dict) dict->UpdateDict(1);
    }

    // Tests may put another manager here; column, columnCount and error then speak of the new one.
    ComPtr<ColumnTestManager> manager_;
    bool summaryEnabled_ = false;
};

TEST_F(ColumnInfoTest, InitReadsTheItemsEncipheredColumnFile) {
    ASSERT_EQ(manager_->Init(), 0) << error().second;
    EXPECT_EQ(columnCount(), 37);
    auto sre = column("SRE");
    ASSERT_TRUE(sre);
    std::string caption;
    sre->GetCaption(caption);
    EXPECT_EQ(caption, "本期收入");
    EXPECT_EQ(sre->GetColumnType(), 2);

    // A second Init starts from an empty list: nothing is read twice.
    ASSERT_EQ(manager_->Init(), 0);
    // A list that was merely appended to would hold 74 columns here.
    EXPECT_EQ(columnCount(), 37);
}

// Both failures carry code 1000003 and differ only in the text, so the comparison takes code and
// message together.
TEST_F(ColumnInfoTest, AMissingOrUnreadableColumnFileFailsInitWithTheItemName) {
    manager_->setColumnFile("QWT_YKYJ_NOSUCHMXB");
    EXPECT_EQ(manager_->Init(), -1);
    EXPECT_FALSE(manager_->IsInitialized());
    EXPECT_EQ(error(), std::make_pair(1000003, std::string("[正常工资薪金所得]的列信息配置不存在，请检查系统环境是否完整。")));

    // This file exists but is plain XML, not enciphered. Init therefore gets past the check for a
    // missing file and fails in reading it, which gives the second message.
    const std::string plain = columnFolder() + "QWT_YKYJ_PLAINMXB.dat";
    qwt::test::writeFile(plain, "<ColumnInfos><Column Caption=\"收入\" PropName=\"SRE\"/></ColumnInfos>");
    manager_->setColumnFile("QWT_YKYJ_PLAINMXB");
    EXPECT_EQ(manager_->Init(), -1);
    EXPECT_EQ(error(), std::make_pair(1000003, std::string("[正常工资薪金所得]的列信息配置初始化出错。")));
    // The file lies in the program's own column folder. The checks above are EXPECT and not
    // ASSERT, so a failed one still reaches this removal.
    fs::remove(plain);
}

// Which columns may be typed in and imported, by the pension schedule and by the freeze of the
// cumulative deductions of an amended wage month whose next month is declared.
TEST_F(ColumnInfoTest, PensionAndFrozenDeductionColumnsAreReadOnly) {
    struct Case {
        const char* name;
        bool pensionInUse;
        std::int32_t sblx;
        std::int32_t nextDeclared;
        const char* sdxm;
        bool syylbxEditable;
        bool cumulativeOpen;  // LJZXFJKC.* editable and importable
    };
    // The freeze takes three things at once: SBLX 1, the next month declared and item 0101. The
    // third row has all of them and closes the cumulative columns; the fourth, fifth and sixth
    // each drop one and stay open. The last row has both rules in force together, so each must act
    // without undoing the other.
    const std::vector<Case> cases = {
        {"ordinary month", true, 0, 0, "0101", true, true},
        {"no pension schedule", false, 0, 0, "0101", false, true},
        {"amended, next declared", true, 1, 1, "0101", true, false},
        {"amended, next not declared", true, 1, 0, "0101", true, true},
        {"normal declaration, next declared", true, 0, 1, "0101", true, true},
        {"amended but not the wage item", true, 1, 1, "0103", true, true},
        {"frozen without pension schedule", false, 1, 1, "0101", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The agent and the declared month are both set before Init, because the read-only marks
        // are worked out there and not when a column is asked for.
        ASSERT_NO_FATAL_FAILURE(pensionScheduleInUse(c.pensionInUse));
        amendedMonth(c.sblx, c.nextDeclared);
        // The item code is fixed in the constructor, so each case needs its own manager; it also
        // starts without the marks of the case before.
        manager_ = makeCom<ColumnTestManager>(kWageFile, c.sdxm, kWageName);
        ASSERT_EQ(manager_->Init(), 0) << error().second;

        auto syylbx = column("BQQTKC.SYYLBX");
        ASSERT_TRUE(syylbx);
        EXPECT_EQ(syylbx->GetEditable(), c.syylbxEditable);
        EXPECT_TRUE(syylbx->GetIsImport()) << "the pension rule leaves the import alone";
        for (const char* prop : {"LJZXFJKC.ZNJYZC", "LJZXFJKC.ZFZJZC", "LJZXFJKC.SYLRZC"}) {
            auto cumulative = column(prop);
            ASSERT_TRUE(cumulative) << prop;
            EXPECT_EQ(cumulative->GetEditable(), c.cumulativeOpen) << prop;
            EXPECT_EQ(cumulative->GetIsImport(), c.cumulativeOpen) << prop;
        }
        // The month's own deductions never freeze.
        auto sre = column("BQZXKC.JBYLAOBXF");
        // Checked in each case, including the two frozen ones, so a freeze that reached beyond
        // LJZXFJKC would show here.
        EXPECT_TRUE(sre->GetEditable() && sre->GetIsImport());
    }
}

TEST_F(ColumnInfoTest, AnItemDeclaredInSummaryGainsTheSummaryColumnsItLacks) {
    ASSERT_NO_FATAL_FAILURE(enableSummary(R"("0101")"));
    ASSERT_EQ(manager_->Init(), 0) << error().second;
    // The summary file is read a second time on its own, as the yardstick for the merged list.
    // This Init takes the full path with its extension and answers true on success, unlike the
    // manager's, which gives 0.
    auto summary = makeCom<TColumnInfos>();
    ASSERT_TRUE(summary->Init(columnFolder() + "QWT_YKYJ_HZSBMXB.dat"));

    ComPtr<IColumnInfos> columns;
    manager_->GetColumnInfos(columns);
    // Only growth is asked for, not a number, since the summary file and the item's own file share
    // some columns.
    EXPECT_GT(columns->GetCount(), 37);
    // The item's own columns come first and keep their own attributes.
    std::string caption;
    column("SRE")->GetCaption(caption);
    EXPECT_EQ(caption, "本期收入");
    // The item's own 37 columns hold the indexes 0 to 36; an index of 37 or more would mean SRE
    // had been moved behind the added ones.
    EXPECT_LT(columns->IndexOfPropName("SRE"), 37);
    // Every summary column is there once; the added ones are copies of the summary file's.
    for (int i = 0; i < summary->GetCount(); ++i) {
        ComPtr<IColumnInfo> c;
        summary->GetColumn(i, c);
        std::string prop;
        c->GetPropName(prop);
        const int at = columns->IndexOfPropName(prop);
        // Fatal, because a missing column makes the count below pointless.
        ASSERT_GE(at, 0) << prop;
        // IndexOfPropName gives one position and cannot reveal a duplicate, so the whole list is
        // counted by name.
        int seen = 0;
        for (int j = 0; j < columns->GetCount(); ++j) {
            ComPtr<IColumnInfo> other;
            columns->GetColumn(j, other);
            std::string otherProp;
            other->GetPropName(otherProp);
            seen += otherProp == prop;
        }
        EXPECT_EQ(seen, 1) << prop;
    }
    auto rate = column("SL");
    ASSERT_TRUE(rate);
    rate->GetCaption(caption);
    // Caption and type are compared as well as the name, so a column added with its name alone
    // would fail.
    EXPECT_EQ(caption, "税率/预扣率");
    EXPECT_EQ(rate->GetColumnType(), 10);

    // Another item of the same list is not declared in summary: its list stays its own.
    manager_ = makeCom<ColumnTestManager>(kWageFile, "0103", kWageName);
    ASSERT_EQ(manager_->Init(), 0);
    // The rule naming "0101" is still in force here; 0103 is not in it, and the count stays at 37
    // and does not grow.
    EXPECT_EQ(columnCount(), 37);
}

// ---- cell texts ----------------------------------------------------------------------------------

class CellTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        manager_ = makeCom<ColumnTestManager>(kWageFile, "0101", kWageName);
        ASSERT_EQ(manager_->Init(), 0);
        record_ = makeCom<TQWT_YKYJ_TaxItemGZXJ>();
        record_->SetKJYWRID(TestEnv::AgentId);
        record_->SetSDYF("201905");
        // The tests rely on these months: 201905 is the SDYF shown as 2019年05月 and the value that
        // must survive refused texts.
        record_->SetKJYF("201906");
    }
    // A column of its own at the end of the manager's list; its index.
    int addColumn(const std::string& prop, std::int32_t type) {
        // The column is appended even when the list already has one for the same property. Tests
        // therefore go by the returned index: a lookup by name could find the file's own column,
        // with another type. After the 37 columns of the file, the first call returns 37 and the
        // next 38.
        auto c = makeCom<TColumnInfo>();
        c->SetCaption("测试" + prop + std::to_string(type));
        c->SetPropName(prop);
        c->SetColumnType(type);
        manager_->AddColumnInfo(c.get());
        ComPtr<IColumnInfos> columns;
        manager_->GetColumnInfos(columns);
        return columns->GetCount() - 1;
    }
    ComPtr<IColumnInfo> columnAt(int index) {
        ComPtr<IColumnInfos> columns;
        manager_->GetColumnInfos(columns);
        ComPtr<IColumnInfo> c;
        columns->GetColumn(index, c);
        return c;
    }
    // The text starts as "untouched", so an empty result proves that the manager cleared it and
    // did not merely return early.
    std::string shown(IQWT_YKYJ_TaxItem* record, int index) {
        std::string out = "untouched";
        manager_->GetTextByColumn(record, index, out);
        return out;
    }
    std::string prop(const std::string& name) {
        std::string out;
        record_->GetPropValueByName(name, out);
        return out;
    }

    ComPtr<ColumnTestManager> manager_;
    ComPtr<TQWT_YKYJ_TaxItemGZXJ> record_;
};

// First the conversion alone, from a stored text and a column without any record; then the full
// way, where the manager fetches the stored text from the record by property name.
TEST_F(CellTextTest, StoredValuesAreShownByTheirColumn) {
    struct Case {
        const char* prop;
        std::int32_t type;
        const char* stored;
        const char* expected;
    };
    // With type 0 the property name picks the conversion (ZZLX, SDYF, SDXM); with type 11 the type
    // does. The last row shows the difference: "true" in BZ stays as it is under type 0 and
    // becomes 是 under type 11.
    const std::vector<Case> cases = {
        {"ZZHM", 0, "HZSB0000000000", ""},  // the summary pseudo-payee's placeholder number
        {"ZZHM", 0, "110101199003070011", "110101199003070011"},
        {"ZZLX", 0, "201", "居民身份证"},
        {"SDYF", 0, "201905", "2019年05月"},
        {"KJYF", 0, "2019055", "2019055"},  // not six characters: as stored
        {"SDXM", 0, "0101", "正常工资薪金"},
        {"BZ", 11, "true", "是"},  // the display ignores letter case
        {"BZ", 11, "Y", "是"},
        {"BZ", 11, "正确", "是"},
        {"BZ", 11, "0", "否"},
        {"BZ", 11, "", "否"},
        {"BZ", 0, "true", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " " + c.stored);
        const int index = addColumn(c.prop, c.type);
        std::string out;
        // The temporary pointer from columnAt lives until the end of this statement, so the raw
        // pointer stays valid through the call.
        manager_->DoGetTextByColumn(c.stored, columnAt(index).get(), out);
        EXPECT_EQ(out, c.expected);
    }
    // Through the record: the stored text of the column's property, dotted paths included.
    record_->SetSRE(Currency::fromInt(5000));
    record_->SetPropValueByName("BQZXKC.JBYLAOBXF", "400.5");
    std::string out;
    manager_->GetTextByPropName(record_.get(), "SDYF", out);
    EXPECT_EQ(out, "2019年05月");
    manager_->GetTextByPropName(record_.get(), "BQZXKC.JBYLAOBXF", out);
    // The amount comes back with two decimals although it was set as "400.5".
    EXPECT_EQ(out, "400.50");
    manager_->GetTextByPropName(record_.get(), "SRE", out);
    EXPECT_EQ(out, "5000.00");
}

TEST_F(CellTextTest, ColumnsTheRecordLacksShowStandInsAndBadIndexesShowNothing) {
    struct Case {
        const char* prop;
        std::int32_t type;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"NOSUCH", 0, ""},
        {"NOSUCH", 1, "0"},
        {"NOSUCH", 2, "0.00"},
        {"NOSUCH", 3, "0.00"},
        {"NOSUCH", 6, ""},
        {"NOSUCH", 9, ""},
        {"NOSUCH", 10, "%"},
        {"NOSUCH", 11, "否"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " " + std::to_string(c.type));
        EXPECT_EQ(shown(record_.get(), addColumn(c.prop, c.type)), c.expected);
    }
    ComPtr<IColumnInfos> columns;
    manager_->GetColumnInfos(columns);
    // Read after the loop, because each case has lengthened the list. Indexes start at 0, so count
    // is the first one past the end.
    const int count = columns->GetCount();
    EXPECT_EQ(shown(nullptr, 0), "");
    EXPECT_EQ(shown(record_.get(), -1), "");
    EXPECT_EQ(shown(record_.get(), count), "");
    // Reset before each call, since the text left by the previous one is already empty and would
    // hide a call that writes nothing.
    std::string out = "untouched";
    manager_->GetTextByPropName(record_.get(), "", out);
    EXPECT_EQ(out, "");
    out = "untouched";
    manager_->GetTextByPropName(nullptr, "SRE", out);
    EXPECT_EQ(out, "");
    out = "untouched";
    manager_->GetTextByPropName(record_.get(), "NOSUCH_PROP", out);
    EXPECT_EQ(out, "");
}

TEST_F(CellTextTest, EnteredTextsAreStoredByTheirColumn) {
    struct Case {
        const char* prop;
        std::int32_t type;
        const char* entered;
        bool takenOver;    // DoSetTextByColumn set the value itself
        const char* stored;  // the property afterwards (when taken over)
    };
    // Type 11 refuses nothing in these rows: a text that is not one of the affirmative ones is
    // stored as "0", which is why "yes" gives "0" while "y" gives "1". For type 6 the eight digits
    // 20190501 are rewritten with dashes, whereas the form with slashes is handed back.
    const std::vector<Case> cases = {
        {"SDYF", 0, "2019年07月", true, "201907"},
        {"SDYF", 0, "201908", true, "201908"},
        {"ZZLX", 0, "居民身份证", true, "201"},
        {"SDXM", 0, "正常工资薪金", true, "0101"},
        {"GXBZ", 11, "True", true, "1"},
        {"GXBZ", 11, "true", true, "1"},  // letter case does not count, as in the display
        {"GXBZ", 11, "y", true, "1"},
        {"GXBZ", 11, "yes", true, "0"},
        {"GXBZ", 11, "是", true, "1"},
        {"GXBZ", 11, "否", true, "0"},
        {"SRE", 10, "12.5%", true, "12.50"},
        {"QSRQ", 6, "20190501", true, "2019-05-01"},
        {"ZZRQ", 6, "2019/05/31", false, nullptr},  // left to the plain property setter
        {"SRE", 2, "100", false, nullptr},
        {"BZ", 0, "备注", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " " + c.entered);
        const int index = addColumn(c.prop, c.type);
        // False means that the caller still has to set the text; it is not a refusal, which is
        // thrown as an exception.
        const bool taken = manager_->DoSetTextByColumn(record_.get(), columnAt(index).get(), c.entered);
        EXPECT_EQ(taken, c.takenOver);
        // The guard is needed: the rows not taken over have a null expected text, which must not
        // be compared with a string.
        if (c.takenOver) {
            std::string value = prop(c.prop);
            // Cuts the value to the ten characters of the date, as in 2019-05-01, so a time behind
            // it does not matter.
            if (c.type == 6) value = value.substr(0, 10);
            EXPECT_EQ(value, c.stored);
        }
    }
}

TEST_F(CellTextTest, RefusedTextsRaiseTheUsersMessage) {
    struct Case {
        const char* prop;
        const char* entered;
        const char* message;
    };
    // The month needs two digits: 2019年5月 is refused, while 2019年07月 is accepted in the test
    // above. The message repeats the text as entered.
    const std::vector<Case> cases = {
        {"SDYF", "2019-05", "[2019-05]不是正确的月份数据格式。"},
        {"SDYF", "2019年5月", "[2019年5月]不是正确的月份数据格式。"},
        {"ZZLX", "驾驶证", "[驾驶证]为不支持的证件类型。"},
        {"SDXM", "彩票中奖", "[彩票中奖]为不支持的所得项目。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        const int index = addColumn(c.prop, 0);
        try {
            manager_->DoSetTextByColumn(record_.get(), columnAt(index).get(), c.entered);
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // Only runtime_error is caught, so an exception outside that class fails the test
            // instead of passing as a refusal.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Two of the cases tried to change SDYF; neither may leave a half-converted month behind.
    EXPECT_EQ(prop("SDYF"), "201905");
}

// An import sets a column's cells through one route per column: each record, whatever its class
// and in any order, takes what the same text set by name gives it, and a refused text says the
// same.
TEST_F(CellTextTest, AColumnsRouteSetsEveryRecordAsByName) {
    struct Column {
        const char* prop;
        std::int32_t type;
        const char* text;
        bool amount;
    };
    // The position in this list also picks the route, and the refusal check below names GXBZ by
    // its index 4; a row put in before it shifts that.
    const std::vector<Column> columns = {
        {"BQZXKC.JBYLAOBXF", 2, "400.5", true},  // through a sub-object
        {"SRE", 2, "5000.25", true},
        {"BZ", 0, "补发", false},
        {"SDYF", 0, "2019年07月", false},  // the manager takes it over
        {"GXBZ", 0, "1", false},           // an integer from its text
        {"NOSUCH.PROP", 2, "1", true},     // no such property: nothing set
    };
    auto wage = [] { return makeCom<TQWT_YKYJ_TaxItemGZXJ>(); };
    auto labour = [] { return makeCom<TQWT_YKYJ_TaxItemLWBC>(); };
    // Routed records alternate classes; each is set beside one of its class set by name.
    const std::vector<std::pair<ComPtr<IQWT_YKYJ_TaxItem>, ComPtr<IQWT_YKYJ_TaxItem>>> records = {
        {wage(), wage()}, {labour(), labour()}, {wage(), wage()}};
    // One route for each column, kept over all the records. A route used on a wage record is next
    // given a labour record and then a wage record again, so whatever it remembers of one class
    // must not be applied to the other.
    std::vector<PropRoute> routes(columns.size());
    // A null route is the way by name, against which the routed result is measured.
    auto set = [&](IQWT_YKYJ_TaxItem* record, std::size_t i, const char* text, PropRoute* route) {
        const Column& c = columns[i];
        // A new column object is added on each call, so between two records only the route carries
        // over. Amount texts have to be parseable, as the parsed value is used without a check.
        const auto column = columnAt(addColumn(c.prop, c.type));
        if (c.amount)
            manager_->SetAmountOfColumn(record, column.get(), c.prop, text, *Currency::parse(text), route);
        else
            manager_->SetTextOfColumn(record, column.get(), c.prop, text, route);
    };
    auto valueOf = [](IQWT_YKYJ_TaxItem* record, const char* name) {
        std::string out;
        record->GetPropValueByName(name, out);
        return out;
    };
    // Records form the outer loop, so each column's route meets the classes in turn.
    for (const auto& [routed, byName] : records)
        for (std::size_t i = 0; i < columns.size(); ++i) {
            SCOPED_TRACE(columns[i].prop);
            set(routed.get(), i, columns[i].text, &routes[i]);
            set(byName.get(), i, columns[i].text, nullptr);
            // For NOSUCH.PROP this compares what two untouched records answer.
            EXPECT_EQ(valueOf(routed.get(), columns[i].prop), valueOf(byName.get(), columns[i].prop));
        }
    // Fixed values beside the comparison: two records that both failed to take the text would also
    // be equal.
    EXPECT_EQ(valueOf(records[0].first.get(), "BQZXKC.JBYLAOBXF"), "400.50");
    EXPECT_EQ(valueOf(records[1].first.get(), "SDYF"), "201907");
    // Gives the message of the exception, or an empty text when the value was accepted; an empty
    // one then fails the search for GXBZ.
    auto refusal = [&](IQWT_YKYJ_TaxItem* record, std::size_t i, const char* text, PropRoute* route) {
        try {
            set(record, i, text, route);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // By now the routes have been through all the records, so the refusal is tried on routes
    // already in use.
    for (const auto& [routed, byName] : records) {
        const std::string message = refusal(routed.get(), 4, "x", &routes[4]);
        EXPECT_NE(message.find("GXBZ"), std::string::npos) << message;
        // The user must read the same message whichever way the cell was set.
        EXPECT_EQ(message, refusal(byName.get(), 4, "x", nullptr));
        // The "1" comes from the loop above.
        EXPECT_EQ(valueOf(routed.get(), "GXBZ"), "1") << "a refused text keeps the value";
    }
}

}  // namespace column_texts
}  // namespace qwt::wagetax::test
