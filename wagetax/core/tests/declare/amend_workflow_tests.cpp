// Starting and revoking an amended return: the month's rows of every table backed up and restored
// whole (other months and agents untouched), the amended return made and dropped, a failure at
// any table taking everything back, and the automatic export of the forms when the following
// month is declared: its folder, its file name made from the agent's name, and its failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/progress.h"
#include "wagetax/core/declare/amend_schema.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax::test {

using namespace qwt::testsupport;

namespace amend_workflow_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;

constexpr std::int32_t kAgent = 31;
constexpr std::int32_t kOtherAgent = 32;
constexpr const char* kMonth = "202003";
constexpr const char* kOtherMonth = "202002";
constexpr const char* kNextMonth = "202004";
// A table late in the list, so that a failure there comes after every other table was copied.
constexpr const char* kLateLive = "QWT_YKYJ_SYYLBXMXB";
constexpr const char* kLateBackup = "QWT_YKYJ_SYYLBXMXBBG";

IDBMechanism* db() {
    static ComPtr<IDBMechanism> held = TestEnv::get().db();
    return held.get();
}

struct ColumnDef {
    std::string name, type;
    bool nullable = true;
};
std::vector<ColumnDef> columnsOf(const std::string& table) {
    std::vector<ColumnDef> out;
    for (auto& row : QueryRows(db(), "PRAGMA table_info(" + table + ")")) out.push_back({row["name"], row["type"], row["notnull"] == "0"});
    return out;
}

// Every row of an agent's month as quote() of each column in name order (type and value both
// show), sorted: a copy that changed a type, a NULL or a digit does not compare equal.
std::vector<std::string> monthRows(const std::string& table, std::int32_t agent, const std::string& month) {
    auto columns = columnsOf(table);
    std::sort(columns.begin(), columns.end(), [](auto& a, auto& b) { return a.name < b.name; });
    std::string select;
    for (const auto& c : columns) select += (select.empty() ? "" : " || '|' || ") + std::string("quote(") + c.name + ")";
    std::vector<std::string> out;
    for (auto& row : QueryRows(db(), "SELECT " + select + " AS R FROM " + table + " WHERE KJYWRID = " +
                                         std::to_string(agent) + " AND SDYF = '" + month + "'"))
        out.push_back(row["R"]);
    std::sort(out.begin(), out.end());
    return out;
}

// The rows of every live and backup table for one agent and month.
using Snapshot = std::map<std::string, std::vector<std::string>>;
Snapshot snapshot(bool live, std::int32_t agent, const std::string& month) {
    Snapshot out;
    for (const auto& pair : AmendBackupPairs()) {
        const std::string table = live ? pair.live : pair.backup;
        out[table] = monthRows(table, agent, month);
    }
    return out;
}

// A row of a table for an agent and month: every column gets a value of its type that differs
// per row (seed) and column; the first text column that may be NULL stays so, a money column has
// a fraction, a text holds Chinese and a quote.
void insertRow(const std::string& table, std::int32_t agent, const std::string& month, int seed) {
    // A backup's columns by its live table's definitions, so that its rows could be live ones.
    std::string shape = table;
    for (const auto& pair : AmendBackupPairs())
        if (table == pair.backup) shape = pair.live;
    const auto columns = columnsOf(shape);
    std::string names, marks;
    BoundValues values;
    bool nullDone = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& col = columns[c];
        names += (names.empty() ? "" : ", ") + col.name;
        marks += marks.empty() ? "?" : ", ?";
        const std::string type = upperCase(col.type);
        const long long n = seed * 100 + static_cast<long long>(c);
        if (sameText(col.name, "KJYWRID")) values.emplace_back(std::int64_t{agent});
        else if (sameText(col.name, "SDYF")) values.emplace_back(month);
        else if (type.find("INT") != std::string::npos) values.emplace_back(std::int64_t{n});
        else if (type.find("NUM") != std::string::npos) values.emplace_back(static_cast<double>(n) + 0.25);
        else if (!nullDone && col.nullable) {
            values.emplace_back(nullptr);
            nullDone = true;
        } else values.emplace_back("值'" + std::to_string(n));
    }
    exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")",
         [&](IDBCommand* cmd) { BindValues(cmd, values); });
}

void writeSetting(const char* key, const std::string& value) {
    ComPtr<IUserConfig> config = GetGlobalUserConfig();
    ASSERT_TRUE(config);
    config->WriteString("SysConfig", key, value);
}

// An export manager that writes a small file where it is told and remembers the name.
class WritingExportMgr : public ComObject<IQWT_ExportMgr> {
public:
    std::vector<std::string> files;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    std::int32_t ExportStandardExcel(const std::string& fileName, IProgressView*) override {
        files.push_back(fileName);
        return SavePrivateFile(fileName, "forms") ? 0 : -1;
    }
    std::int32_t ExportHallExcel(const std::string&, const std::string&, IProgressView*) override { return -1; }
};

class AmendTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        TestEnv::get().useAgent(kAgent, "KJ0031");
        GetGlobalKjywrInfo()->SetKJYWRMC("测试单位");
        TestEnv::get().setMonths("202004", kMonth);
        EnsureAmendBackupSchema(db());
        clearRows();
        static std::vector<ServiceUnit>* collecting = nullptr;
        collecting = &units_;
        auto collect = [](const ServiceUnit& unit) { collecting->push_back(unit); };
        AddWageUnits(collect);
        AddLabourUnits(collect);
        AddOtherItemUnits(collect);
        AddBonusManagerUnits(collect);
        AddExportUnits(collect);
        for (const auto& unit : units_) unit.init();
        manager_ = makeCom<TYKYJDeclareManager>();
        auto manager = manager_;
        SetManagerConstructor(YkyjManagerKind::Declare, [manager]() -> ComPtr<IInterface> {
            return ComPtr<IInterface>(static_cast<IYKYJDeclareManager*>(manager.get()));
        });
        ReleaseCategoryManagers();
        writeSetting("AmendBackup", "1");
        writeSetting("AmendBackupPath", folder_.string());
    }
    void TearDown() override {
        for (auto it = units_.rbegin(); it != units_.rend(); ++it) it->final();
        units_.clear();
        SetManagerConstructor(YkyjManagerKind::Declare, nullptr);
        SetManagerConstructor(YkyjManagerKind::Export, nullptr);
        ReleaseCategoryManagers();
        if (!TestEnv::get().ok()) return;
        exec("DROP TRIGGER IF EXISTS amend_refuse");
        // A backup given a column of its own is made again from its live table.
        const auto late = columnsOf(kLateBackup);
        if (std::any_of(late.begin(), late.end(), [](auto& c) { return c.name == "EXTRA"; })) {
            exec(std::string("DROP TABLE ") + kLateBackup);
            EnsureAmendBackupSchema(db());
        }
        clearRows();
        writeSetting("AmendBackup", "1");
        writeSetting("AmendBackupPath", "");
        TestEnv::get().resetDefaults();
    }

    // In one transaction each: a commit per statement would cost a sync each.
    void clearRows() {
        TransactionGuard transaction(db());
        for (const auto& pair : AmendBackupPairs())
            for (const char* table : {pair.live, pair.backup})
                exec(std::string("DELETE FROM ") + table + " WHERE KJYWRID IN (31, 32)");
        exec("DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID IN (31, 32)");
        transaction.commit();
    }

    // Two rows of the month in every live table, and rows of another month and another agent in
    // every live and backup table.
    void seed() {
        TransactionGuard transaction(db());
        int seedNo = 1;
        for (const auto& pair : AmendBackupPairs()) {
            insertRow(pair.live, kAgent, kMonth, seedNo++);
            insertRow(pair.live, kAgent, kMonth, seedNo++);
            for (const char* table : {pair.live, pair.backup}) {
                insertRow(table, kAgent, kOtherMonth, seedNo++);
                insertRow(table, kOtherAgent, kMonth, seedNo++);
            }
        }
        transaction.commit();
    }
    // A row of the month in every backup table, as an earlier amendment leaves it.
    void seedBackups(int seedNo) {
        TransactionGuard transaction(db());
        for (const auto& pair : AmendBackupPairs()) insertRow(pair.backup, kAgent, kMonth, seedNo);
        transaction.commit();
    }
    // What must never change: the other month's and the other agent's rows.
    std::vector<Snapshot> others() {
        return {snapshot(true, kAgent, kOtherMonth), snapshot(false, kAgent, kOtherMonth),
                snapshot(true, kOtherAgent, kMonth), snapshot(false, kOtherAgent, kMonth)};
    }

    // The month's accepted return, stored.
    ComPtr<TYKYJDeclareInfo> declared(const std::string& month = kMonth, std::int32_t sbcs = 1,
                                      std::int32_t sblx = 0) {
        auto r = makeCom<TYKYJDeclareInfo>();
        r->InitialiseForAmend(month, sblx, sbcs);
        r->SetSBBZ(2);
        r->SetSBFKBZ(3);
        r->SetKKFKBZ(1);
        r->SetSBRS(3);
        r->SetSBRC(4);
        r->SetSRE(money("12345.67"));
        r->SetYNSE(money("345.60"));
        r->SetYINGKJSE(money("300.01"));
        r->SetYKJSE(money("20.00"));
        r->SetYBTSE(money("280.01"));
        r->SetSYBZ(1);
        r->SetSBLSH("LSH-" + month + "-" + std::to_string(sbcs));
        r->SetSBXH("XH-1");
        EXPECT_EQ(manager_->SaveDeclareInfo(r.get()), 0) << error();
        return r;
    }

    std::string error(std::int32_t* code = nullptr) {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        if (code) *code = e->GetErrorCode();
        return text;
    }
    std::vector<TextRow> returns() {
        return QueryRows(db(), "SELECT * FROM QWT_YKYJ_SBZB WHERE KJYWRID = 31 ORDER BY SDYF, SBCS");
    }
    std::vector<std::string> folderFiles() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(folder_)) out.push_back(e.path().filename().string());
        return out;
    }
    // The live tables with the amendment's work in them: a row changed, one removed, one added.
    void changeLiveRows() {
        exec("UPDATE QWT_YKYJ_GZXJB SET SRE = SRE + 1000, BZ = '改' WHERE KJYWRID = 31 AND SDYF = '202003'");
        exec("DELETE FROM QWT_YKYJ_SBCB WHERE KJYWRID = 31 AND SDYF = '202003'");
        exec("UPDATE QWT_YKYJ_GZXJJSB SET YBTSE = 0 WHERE KJYWRID = 31 AND SDYF = '202003'");
        insertRow("QWT_YKYJ_JMMXB", kAgent, kMonth, 900);
        insertRow(kLateLive, kAgent, kMonth, 901);
        exec("DELETE FROM QWT_YKYJ_HZSJMXB WHERE KJYWRID = 31 AND SDYF = '202003' AND rowid IN "
             "(SELECT rowid FROM QWT_YKYJ_HZSJMXB WHERE KJYWRID = 31 AND SDYF = '202003' LIMIT 1)");
    }

    std::vector<ServiceUnit> units_;
    ComPtr<TYKYJDeclareManager> manager_;
    qwt::test::TempFolder tmp_{"amend_"};
    fs::path folder_ = tmp_.path();
};

// A wage manager whose backup is none of the known tables.
class StrayBackupManager : public NullItemManager<IQWT_YKYJ_TaxItemManagerGZXJ> {
public:
    void GetTableName(std::string& out) override { out = "QWT_YKYJ_GZXJB"; }
    void GetBGTableName(std::string& out) override { out = "QWT_YKYJ_GZXJB; DROP TABLE QWT_YKYJ_SBZB"; }
};

TEST_F(AmendTest, ATableNameNoneOfTheKnownOnesStopsTheBackupBeforeAnyCopy) {
    seed();
    SetManagerConstructor(YkyjManagerKind::GZXJ, []() -> ComPtr<IInterface> {
        auto stray = makeCom<StrayBackupManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_TaxItemManagerGZXJ*>(stray.get()));
    });
    ReleaseCategoryManagers();
    auto record = declared();
    const Snapshot backups = snapshot(false, kAgent, kMonth);
    EXPECT_EQ(manager_->StartAmend(record.get(), nullptr), -1);
    std::int32_t code = 0;
    const std::string text = error(&code);
    EXPECT_EQ(code, 1000001);
    EXPECT_TRUE(startsText(text, "[TYKYJAmendDeclare.InitTablelist]")) << text;
    EXPECT_EQ(snapshot(false, kAgent, kMonth), backups);
    EXPECT_EQ(returns().size(), 1u);
    EXPECT_EQ(record->GetSBCS(), 1);
}

TEST_F(AmendTest, AnAmendmentBacksTheMonthUpAndItsRevokeRestoresItWhole) {
    seed();
    auto record = declared();
    const Snapshot before = snapshot(true, kAgent, kMonth);
    const auto untouched = others();
    std::map<std::string, std::string> original;
    for (int i = 0; i < record->GetPropCount(); ++i) {
        std::string name, value;
        record->GetPropName(i, name);
        record->GetPropValue(i, value);
        original[name] = value;
    }

    auto progress = makeCom<RecordingProgressView>();
    ASSERT_EQ(manager_->StartAmend(record.get(), progress.get()), 0) << error();
    std::int32_t code = 0;
    EXPECT_EQ(error(&code), "") << "the following month is not declared: nothing exported";
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(folderFiles().empty());
    // Every pair's rows of the month copied; the live tables as they were.
    const Snapshot backedUp = snapshot(false, kAgent, kMonth);
    for (const auto& pair : AmendBackupPairs()) {
        EXPECT_EQ(backedUp.at(pair.backup), before.at(pair.live)) << pair.backup;
        EXPECT_EQ(before.at(pair.live).size(), 2u) << pair.live;
    }
    EXPECT_EQ(snapshot(true, kAgent, kMonth), before);
    EXPECT_EQ(others(), untouched);
    ASSERT_FALSE(progress->starts.empty());
    EXPECT_EQ(progress->starts[0].text, "正在启动申报更正，请稍候...");
    EXPECT_TRUE(std::find(progress->texts.begin(), progress->texts.end(), "[29/29]正在备份QWT_YKYJ_SYYLBXMXB表") !=
                progress->texts.end());

    // The caller's record is the amended return, stored as the month's next count.
    std::string text;
    EXPECT_EQ(record->GetSBLX(), 1);
    EXPECT_EQ(record->GetSBCS(), 2);
    EXPECT_EQ(record->GetSBBZ(), 0);
    EXPECT_EQ(record->GetSBFKBZ(), 0);
    EXPECT_EQ(record->GetZFBZ(), -2);
    record->GetYSBLSH(text);
    EXPECT_EQ(text, "LSH-202003-1");
    record->GetSBLSH(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(record->GetSRE(), money("12345.67"));
    EXPECT_EQ(record->GetYBTSE(), money("280.01"));
    EXPECT_EQ(record->GetSBRS(), 3);
    EXPECT_EQ(record->GetSYBZ(), 1);
    auto stored = returns();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["SBBZ"], "2");
    EXPECT_EQ(stored[1]["SBLX"], "1");
    EXPECT_EQ(stored[1]["YSBLSH"], "LSH-202003-1");
    ComPtr<IQWT_DeclareInfo> current;
    manager_->GetDeclareInfo(current);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->GetSBCS(), 2);

    changeLiveRows();
    ASSERT_NE(snapshot(true, kAgent, kMonth), before);
    ASSERT_EQ(manager_->RevokeAmend(record.get(), nullptr), 0) << error();
    EXPECT_EQ(snapshot(true, kAgent, kMonth), before);
    for (const auto& [table, rows] : snapshot(false, kAgent, kMonth)) EXPECT_TRUE(rows.empty()) << table;
    EXPECT_EQ(others(), untouched);
    // The return that was amended is current again, in the caller's record and the cache.
    for (const auto& [name, value] : original) {
        std::string now;
        record->GetPropValueByName(name, now);
        EXPECT_EQ(now, value) << name;
    }
    EXPECT_EQ(returns().size(), 1u);
    manager_->GetDeclareInfo(current);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->GetSBCS(), 1);
    EXPECT_EQ(current->GetSBBZ(), 2);
}

TEST_F(AmendTest, ASecondAmendmentReplacesTheMonthsBackup) {
    seed();
    auto record = declared();
    ASSERT_EQ(manager_->StartAmend(record.get(), nullptr), 0) << error();
    changeLiveRows();
    // The amendment is declared and accepted; the month then changes once more.
    record->SetSBBZ(2);
    record->SetSBFKBZ(3);
    ASSERT_EQ(manager_->SaveDeclareInfo(record.get()), 0);
    const Snapshot amended = snapshot(true, kAgent, kMonth);
    const auto untouched = others();
    ASSERT_EQ(manager_->StartAmend(record.get(), nullptr), 0) << error();
    EXPECT_EQ(record->GetSBCS(), 3);
    const Snapshot backedUp = snapshot(false, kAgent, kMonth);
    for (const auto& pair : AmendBackupPairs()) EXPECT_EQ(backedUp.at(pair.backup), amended.at(pair.live)) << pair.backup;
    EXPECT_EQ(others(), untouched);
}

TEST_F(AmendTest, ARevokeWithoutAnEarlierReturnFailsAndTakesEverythingBack) {
    seed();
    seedBackups(700);
    auto only = declared(kMonth, 2, 1);
    only->SetSBBZ(0);
    only->SetSBFKBZ(0);
    ASSERT_EQ(manager_->SaveDeclareInfo(only.get()), 0);
    const Snapshot live = snapshot(true, kAgent, kMonth);
    const Snapshot backups = snapshot(false, kAgent, kMonth);

    EXPECT_EQ(manager_->RevokeAmend(only.get(), nullptr), -1);
    EXPECT_EQ(error(), "加载当前所得月份申报记录异常，请联系主管税务机关。");
    EXPECT_EQ(snapshot(true, kAgent, kMonth), live);
    EXPECT_EQ(snapshot(false, kAgent, kMonth), backups);
    ASSERT_EQ(returns().size(), 1u);
    EXPECT_EQ(only->GetSBCS(), 2);
    EXPECT_EQ(only->GetSBLX(), 1);
}

TEST_F(AmendTest, AFailureAtAnyTableLeavesTheLiveAndBackupTablesAsTheyWere) {
    struct Case {
        const char* name;
        bool revoke;
    };
    for (const Case& c : {Case{"start", false}, Case{"revoke", true}}) {
        SCOPED_TRACE(c.name);
        clearRows();
        seed();
        // Backup rows of the month from an earlier amendment, which a failed start must keep.
        seedBackups(800);
        auto record = declared();
        if (c.revoke) {
            ASSERT_EQ(manager_->StartAmend(record.get(), nullptr), 0) << error();
            changeLiveRows();
            // A backup with a column its live table lacks cannot be restored.
            exec(std::string("ALTER TABLE ") + kLateBackup + " ADD COLUMN EXTRA TEXT");
        } else {
            exec(std::string("CREATE TRIGGER amend_refuse BEFORE INSERT ON ") + kLateBackup +
                 " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        }
        const Snapshot live = snapshot(true, kAgent, kMonth);
        const Snapshot backups = snapshot(false, kAgent, kMonth);
        const auto stored = returns();
        const std::int32_t sbcs = record->GetSBCS();

        EXPECT_EQ(c.revoke ? manager_->RevokeAmend(record.get(), nullptr) : manager_->StartAmend(record.get(), nullptr),
                  -1);
        std::int32_t code = 0;
        EXPECT_THAT(error(&code), ::testing::StartsWith("执行数据库操作失败，请联系主管税务机关。原因："));
        EXPECT_EQ(code, 1);
        EXPECT_EQ(snapshot(true, kAgent, kMonth), live);
        EXPECT_EQ(snapshot(false, kAgent, kMonth), backups);
        EXPECT_EQ(returns(), stored);
        EXPECT_EQ(record->GetSBCS(), sbcs);

        exec("DROP TRIGGER IF EXISTS amend_refuse");
        if (c.revoke) {
            exec(std::string("DROP TABLE ") + kLateBackup);
            EnsureAmendBackupSchema(db());
        }
    }
}

TEST_F(AmendTest, TheFormsAreExportedOnlyWhenTheFollowingMonthIsDeclaredAndTheUserAsks) {
    auto writer = makeCom<WritingExportMgr>();
    SetManagerConstructor(YkyjManagerKind::Export,
                          [writer]() -> ComPtr<IInterface> { return ComPtr<IInterface>(static_cast<IQWT_ExportMgr*>(writer.get())); });
    ReleaseCategoryManagers();
    GetGlobalKjywrInfo()->SetKJYWRMC("../甲/乙\\丙\x01公司");

    // Not asked: nothing exported although the following month is declared.
    declared(kNextMonth);
    auto record = declared();
    writeSetting("AmendBackup", "0");
    ASSERT_EQ(manager_->StartAmend(record.get(), nullptr), 0) << error();
    EXPECT_TRUE(writer->files.empty());
    EXPECT_EQ(error(), "");

    // Asked: the workbook lands in the folder under a name that stays one file of it.
    exec("DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID = 31 AND SDYF = '202003'");
    record = declared();
    writeSetting("AmendBackup", "1");
    ASSERT_EQ(manager_->StartAmend(record.get(), nullptr), 0) << error();
    ASSERT_EQ(writer->files.size(), 1u);
    const fs::path written = writer->files[0];
    EXPECT_EQ(written.parent_path(), folder_);
    const std::string name = written.filename().string();
    EXPECT_TRUE(startsText(name, "【.._甲_乙_丙_公司】_综合所得申报_【2020年03月】_【")) << name;
    EXPECT_TRUE(endsText(name, "】.xlsx")) << name;
    EXPECT_EQ(folderFiles(), std::vector<std::string>{name});
    std::int32_t code = 0;
    const std::string messageFile = error(&code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(fromGbk(LoadFileToString(messageFile)),
              "启动更正申报成功，系统已自动将当前的报表数据导出到以下目录，如有需要请自行获取。\r\n" + written.string());
    EXPECT_EQ(record->GetSBLX(), 1);

    // A folder that is not there is handed on as it is; the export's failure stops the start.
    exec("DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID = 31 AND SDYF = '202003'");
    record = declared();
    writeSetting("AmendBackupPath", (folder_ / "missing").string());
    EXPECT_EQ(manager_->StartAmend(record.get(), nullptr), -1);
    ASSERT_EQ(writer->files.size(), 2u);
    EXPECT_EQ(fs::path(writer->files[1]).parent_path(), folder_ / "missing");
    EXPECT_EQ(record->GetSBCS(), 1);
    EXPECT_EQ(returns().size(), 2u);

}

TEST_F(AmendTest, TheFormExporterWritesTheWorkbookAndItsFailureLeavesTheDatabaseUntouched) {
    // The form exporter of the export manager the category manager hands out; it reads the
    // payees from the loaded staff register.
    ComPtr<ITaxNsrManager> payees = TestEnv::get().payees();
    ASSERT_TRUE(payees);
    payees->ReSet();
    ASSERT_EQ(payees->Init("", 0), 0);
    seed();
    declared(kNextMonth);
    auto record = declared();
    seedBackups(600);
    const Snapshot live = snapshot(true, kAgent, kMonth);
    const Snapshot backups = snapshot(false, kAgent, kMonth);
    const auto stored = returns();

    // A folder that cannot be written: the export fails and nothing of the start is kept.
    writeSetting("AmendBackupPath", (folder_ / "missing").string());
    EXPECT_EQ(manager_->StartAmend(record.get(), nullptr), -1);
    EXPECT_FALSE(error().empty());
    EXPECT_EQ(snapshot(true, kAgent, kMonth), live);
    EXPECT_EQ(snapshot(false, kAgent, kMonth), backups);
    EXPECT_EQ(returns(), stored);
    EXPECT_EQ(record->GetSBCS(), 1);
    EXPECT_EQ(record->GetSBLX(), 0);

    // A month without rows (the rows above have no payees in the register) is written.
    clearRows();
    declared(kNextMonth);
    record = declared();
    writeSetting("AmendBackupPath", folder_.string());
    ASSERT_EQ(manager_->StartAmend(record.get(), nullptr), 0) << error();
    const auto files = folderFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(startsText(files[0], "【测试单位】_综合所得申报_【2020年03月】_【")) << files[0];
    EXPECT_EQ(fs::status(folder_ / files[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(record->GetSBCS(), 2);
    payees->ReSet();
    // The workbook's content is the form exporter's own, read back by its tests; here it is one.
    EXPECT_EQ(LoadFileToString((folder_ / files[0]).string()).substr(0, 2), "PK");
}

TEST(AmendPathTest, NamesFromDataStayOneComponentOfAPath) {
    struct Case {
        const char* in;
        std::size_t cap;
        const char* out;
    } cases[] = {
        {"测试单位", 0, "测试单位"},
        {"a/b\\c", 0, "a_b_c"},
        {"..", 0, "_"},
        {".", 0, "_"},
        {"", 0, "_"},
        {"../..", 0, ".._.."},
        {"x\ny\tz\x7f", 0, "x_y_z_"},
        {"甲乙丙", 7, "甲乙"},  // cut at a whole character
        {"abc", 2, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafePathComponent(c.in, c.cap), c.out) << c.in;
}

TEST(AmendPathTest, TheDesktopFolderIsTheUsersXdgDesktop) {
    const qwt::test::TempFolder tmp("amend_xdg_");
    const auto& config = tmp.path();
    struct Case {
        const char* file;  // nullptr: no file
        const char* folder;
    } cases[] = {
        {nullptr, "/home/someone/Desktop"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n", "/home/someone/桌面"},
        {"# comment\nXDG_DESKTOP_DIR=\"/data/desk/\"\n", "/data/desk"},
        {"XDG_DESKTOP_DIR=\"relative\"\n", "/home/someone/Desktop"},
    };
    for (const auto& c : cases) {
        fs::remove(config / "user-dirs.dirs");
        if (c.file) ASSERT_TRUE(SavePrivateFile((config / "user-dirs.dirs").string(), c.file));
        EXPECT_EQ(DesktopFolderOf("/home/someone", config.string()), c.folder) << (c.file ? c.file : "(none)");
    }
    // Without a configuration folder of its own the user's is under the home folder.
    EXPECT_EQ(DesktopFolderOf(config.string(), ""), config.string() + "/Desktop");
}

}  // namespace amend_workflow_cases
}  // namespace qwt::wagetax::test
