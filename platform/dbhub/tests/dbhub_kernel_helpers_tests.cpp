// The kernel's statement binder, transaction guard and schema helper over the real component.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/db/dbschema.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/storedvalues.h"
#include "kernel/db/transaction.h"
#include "platform/dbhub/tests/dbhub_env.h"

namespace qwt::test {
namespace {

class KernelDbHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = openDb((dir_ / "helpers.db").string(), "secret");
        ASSERT_TRUE(db_);
    }
    ComPtr<IDBCommand> command() {
        ComPtr<IDBCommand> cmd;
        db_->NewCommand(0, cmd);
        return cmd;
    }
    std::string count(const std::string& table) { return scalar(db_.get(), "SELECT COUNT(*) FROM " + table); }

    TempFolder dir_{"dbhub-"};
    ComPtr<IDBMechanism> db_;
};

TEST_F(KernelDbHelpers, BinderPutsEachValueInItsPlaceWithItsType) {
    ComPtr<IDBQuery> q;
    db_->NewQuery(0, q);
    ASSERT_TRUE(q);
    const BoundValues values = {std::int64_t{9007199254740993}, 0.125, std::string("O'Neil ?"), nullptr};
    EXPECT_EQ(BindValues(q.get(), values), 5) << "the next free index follows the values";
    std::string error;
    ASSERT_TRUE(OpenQuery(q.get(), "SELECT ?1 || '|' || typeof(?1) || '|' || ?2 || '|' || typeof(?2) || '|' || ?3 ||"
                                   " '|' || typeof(?4)",
                          values, error))
        << error;
    std::string row;
    q->GetFirstText(row);
    EXPECT_EQ(row, "9007199254740993|integer|0.125|real|O'Neil ?|null");
    q->Close();

    // A run consumes its values: a second open without any binds none.
    ASSERT_TRUE(OpenQuery(q.get(), "SELECT typeof(?)", {}, error)) << error;
    q->GetFirstText(row);
    EXPECT_EQ(row, "null");
    q->Close();
}

TEST_F(KernelDbHelpers, HelpersReportTheDatabaseReasonAndAMissingObject) {
    std::string error;
    EXPECT_FALSE(ExecCommand(nullptr, "SELECT 1", {}, error));
    EXPECT_EQ(error, "创建数据库命令接口失败");
    EXPECT_FALSE(OpenQuery(nullptr, "SELECT 1", {}, error));
    EXPECT_EQ(error, "创建数据库查询接口失败");

    auto cmd = command();
    EXPECT_FALSE(ExecCommand(cmd.get(), "INSERT INTO ABSENT VALUES (?)", {std::int64_t{1}}, error));
    EXPECT_NE(error.find("ABSENT"), std::string::npos) << error;
    ASSERT_TRUE(ExecCommand(cmd.get(), "CREATE TABLE T (ID INTEGER PRIMARY KEY)", {}, error)) << error;
    EXPECT_TRUE(error.empty()) << "a success clears the last reason";
}

TEST_F(KernelDbHelpers, PreparedCommandRunsItsTextAgainWithTypedBinds) {
    auto cmd = command();
    std::string error;
    ASSERT_TRUE(ExecCommand(cmd.get(), "CREATE TABLE P (ID INTEGER PRIMARY KEY, NAME TEXT, AMOUNT REAL, NOTE)", {},
                            error))
        << error;
    auto insert = command();
    insert->AddSQL("INSERT INTO P (ID, NAME, AMOUNT, NOTE) VALUES (?, ?, ?, ?)");
    auto row = [&](std::int64_t id, const std::string& name) {
        return ExecPreparedWith(insert.get(), [&](IDBParams* target) {
            ParamBinder(target).integer(id).text(name).real(id * 0.5).null();
        }, error);
    };
    ASSERT_TRUE(row(1, "甲")) << error;
    ASSERT_TRUE(row(2, "O'Neil ?")) << error;
    // A refused row reports the engine's reason; the command serves the next row all the same.
    EXPECT_FALSE(row(2, "again"));
    EXPECT_NE(error.find("UNIQUE"), std::string::npos) << error;
    ASSERT_TRUE(row(3, "丙")) << error;
    EXPECT_EQ(scalar(db_.get(), "SELECT group_concat(ID || ':' || NAME || ':' || AMOUNT || ':' || typeof(NOTE), ',') "
                                "FROM (SELECT * FROM P ORDER BY ID)"),
              "1:甲:0.5:null,2:O'Neil ?:1.0:null,3:丙:1.5:null");
    EXPECT_FALSE(ExecPreparedWith(nullptr, [](IDBParams*) {}, error));
    EXPECT_EQ(error, "创建数据库命令接口失败");
}

// A row given whole (the component's row run) lands as the same row bound value by value: texts by
// their bytes (zero bytes kept), the empty text a text and not NULL.
TEST_F(KernelDbHelpers, RowsRunWholeStoreWhatValueByValueBindingStores) {
    std::string error;
    ASSERT_TRUE(ExecCommand(command().get(), "CREATE TABLE R (WAY TEXT, K INTEGER, V)", {}, error)) << error;
    const std::string zeros("a\0b\0", 4);
    const std::vector<BoundValue> cases = {std::string(),          nullptr, zeros, std::string("O'Neil ?"),
                                           std::int64_t{-(1LL << 62)}, 0.1,     std::string("甲")};
    auto whole = command();
    CommandRows rows(whole.get());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const BoundValues values = {std::string("row"), std::int64_t(k), cases[k]};
        ASSERT_TRUE(rows.run("INSERT INTO R VALUES (?, ?, ?)", values, error)) << error;
        BoundValues each = values;
        each[0] = std::string("each");
        ASSERT_TRUE(ExecCommandWith(command().get(), "INSERT INTO R VALUES (?, ?, ?)",
                                    [&](IDBParams* target) { BindValues(target, each); }, error))
            << error;
    }
    const std::string stored = "SELECT group_concat(K || ':' || typeof(V) || ':' || hex(V), ',') FROM "
                               "(SELECT * FROM R WHERE WAY = '";
    // Numbers by the hex of their text.
    const std::string expected = "0:text:,1:null:,2:text:61006200,3:text:4F274E65696C203F,"
                                 "4:integer:2D34363131363836303138343237333837393034,5:real:302E31,6:text:E794B2";
    EXPECT_EQ(scalar(db_.get(), stored + "row' ORDER BY K)"), scalar(db_.get(), stored + "each' ORDER BY K)"));
    EXPECT_EQ(scalar(db_.get(), stored + "row' ORDER BY K)"), expected);
}

// A row collected whole runs on a prepared command through the row run, and value by value where
// the command offers none: both store the same row; a refused row tells the engine's reason.
TEST_F(KernelDbHelpers, PreparedRowsStoreTheSameWithOrWithoutTheRowRun) {
    std::string error;
    ASSERT_TRUE(ExecCommand(command().get(), "CREATE TABLE W (WAY TEXT, K INTEGER PRIMARY KEY, T, A, N)", {}, error))
        << error;
    auto insert = command();
    insert->AddSQL("INSERT INTO W VALUES (?, ?, ?, ?, ?)");
    const ComPtr<IDBRowRun> rowRun = queryAs<IDBRowRun>(insert.get());
    ASSERT_TRUE(rowRun);
    const std::string zeros("a\0b", 3);
    std::vector<DBRowValue> row;
    const std::string ways[] = {"whole", "each"};
    for (std::int64_t k = 0; k < 2; ++k) {
        RowValues(row).text(ways[k]).integer(k).text(zeros).real(0.5);
        row.push_back(DBRowValue{});  // NULL
        ASSERT_TRUE(ExecPreparedRow(insert.get(), k ? nullptr : rowRun.get(), row, error)) << error;
        EXPECT_FALSE(ExecPreparedRow(insert.get(), k ? nullptr : rowRun.get(), row, error));
        EXPECT_NE(error.find("UNIQUE"), std::string::npos) << error;
    }
    EXPECT_EQ(scalar(db_.get(), "SELECT group_concat(WAY || ':' || hex(T) || ':' || A || ':' || typeof(N), ',') "
                                "FROM (SELECT * FROM W ORDER BY K)"),
              "whole:610062:0.5:null,each:610062:0.5:null");
    EXPECT_FALSE(ExecPreparedRow(nullptr, nullptr, row, error));
    EXPECT_EQ(error, "创建数据库命令接口失败");
}

// One runner given statements of different texts runs each row on its own text, whatever the
// command held before; a text of several statements runs whole without values and is refused with.
TEST_F(KernelDbHelpers, CommandRowsRunEachRowOnItsOwnText) {
    std::string error;
    ASSERT_TRUE(ExecCommand(command().get(), "CREATE TABLE A (ID INTEGER PRIMARY KEY); CREATE TABLE B (ID INTEGER)",
                            {}, error))
        << error;
    auto cmd = command();
    cmd->AddSQL("INSERT INTO B VALUES (99)");  // added and never run: the runner's text replaces it
    CommandRows rows(cmd.get());
    const char* intoA = "INSERT INTO A VALUES (?)";
    const char* intoB = "INSERT INTO B VALUES (?)";
    for (const auto& [sql, id] : std::vector<std::pair<const char*, std::int64_t>>{
             {intoA, 1}, {intoA, 2}, {intoB, 3}, {intoA, 4}, {intoB, 5}, {intoB, 6}})
        ASSERT_TRUE(rows.run(sql, {id}, error)) << sql << " " << id << ": " << error;
    EXPECT_EQ(scalar(db_.get(), "SELECT group_concat(ID) FROM (SELECT ID FROM A ORDER BY ID)"), "1,2,4");
    EXPECT_EQ(scalar(db_.get(), "SELECT group_concat(ID) FROM (SELECT ID FROM B ORDER BY ID)"), "3,5,6");

    ASSERT_TRUE(rows.run("INSERT INTO B VALUES (7); INSERT INTO B VALUES (8)", {}, error)) << error;
    EXPECT_EQ(cmd->GetRowsAffected(), 2);
    EXPECT_FALSE(rows.run("INSERT INTO B VALUES (?); INSERT INTO B VALUES (10)", {std::int64_t{9}}, error));
    EXPECT_EQ(error, "带参数的SQL只能包含一条语句");
    EXPECT_EQ(count("B"), "5");
}

// A refused row reports the engine's reason and the next row of the same text runs; a row of more
// values than places is told alike whether bound whole or value by value.
TEST_F(KernelDbHelpers, CommandRowsReportAFailedRowAndRunTheNext) {
    std::string error;
    ASSERT_TRUE(ExecCommand(command().get(), "CREATE TABLE U (ID INTEGER PRIMARY KEY, NAME TEXT)", {}, error)) << error;
    auto cmd = command();
    CommandRows rows(cmd.get());
    const std::string insert = "INSERT INTO U VALUES (?, ?)";
    ASSERT_TRUE(rows.run(insert, {std::int64_t{1}, std::string("甲")}, error)) << error;
    EXPECT_FALSE(rows.run(insert, {std::int64_t{1}, std::string("again")}, error));
    EXPECT_NE(error.find("UNIQUE"), std::string::npos) << error;
    ASSERT_TRUE(rows.run(insert, {std::int64_t{2}, std::string("乙")}, error)) << error;
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(cmd->GetRowsAffected(), 1);

    const BoundValues tooMany = {std::int64_t{3}, std::string("丙"), nullptr, nullptr};
    EXPECT_FALSE(rows.run(insert, tooMany, error));
    std::string eachError;
    EXPECT_FALSE(ExecCommandWith(command().get(), insert, [&](IDBParams* target) { BindValues(target, tooMany); },
                                 eachError));
    EXPECT_EQ(error, eachError);
    EXPECT_EQ(error, "参数序号[3]超出语句的参数个数[2]");
    EXPECT_EQ(scalar(db_.get(), "SELECT group_concat(ID || NAME) FROM (SELECT * FROM U ORDER BY ID)"), "1甲,2乙");
}

// A list save's wider page cache lasts as long as the save (a nested one keeps the outer's), and
// a size set in pages on purpose is left alone.
TEST_F(KernelDbHelpers, ListSaveWidensThePageCacheForItsLifeOnly) {
    auto cacheSize = [&] { return scalar(db_.get(), "PRAGMA cache_size"); };
    const std::string wide = std::to_string(-WidePageCache::kKibibytes);
    std::string error;
    ASSERT_TRUE(ExecCommand(command().get(), "PRAGMA cache_size=-3000", {}, error)) << error;
    {
        WidePageCache outer(db_.get());
        EXPECT_EQ(cacheSize(), wide);
        {
            WidePageCache inner(db_.get());
            EXPECT_EQ(cacheSize(), wide);
        }
        EXPECT_EQ(cacheSize(), wide) << "the outer save still runs";
    }
    EXPECT_EQ(cacheSize(), "-3000");

    ASSERT_TRUE(ExecCommand(command().get(), "PRAGMA cache_size=500", {}, error)) << error;
    {
        WidePageCache pages(db_.get());
        EXPECT_EQ(cacheSize(), "500");
    }
    EXPECT_EQ(cacheSize(), "500");
    WidePageCache none(nullptr);  // no database: nothing to do
}

TEST_F(KernelDbHelpers, StoredAmountReadsTheSameByIndexAsByValue) {
    ComPtr<IDBQuery> q;
    db_->NewQuery(0, q);
    std::string error;
    // Plain amounts, NULL, a real near half a ten-thousandth (read through its text), one past the
    // fast range and one the engine writes with an exponent.
    ASSERT_TRUE(OpenQuery(q.get(), "SELECT 12.34, NULL, -0.01, 1.23455, 12345678901.5, 1e14, 'x'", {}, error)) << error;
    const ComPtr<IDBRowAccess> row = queryAs<IDBRowAccess>(q.get());
    ASSERT_TRUE(row);
    ComPtr<IDBRecord> record;
    q->GetRecord(record);
    for (int index = 0; index < 8; ++index) {
        ComPtr<IDBValue> value;
        record->GetValueByIndex(index, value);
        EXPECT_EQ(StoredAmountAt(row.get(), index).raw(), StoredAmount(value.get()).raw()) << index;
    }
    EXPECT_EQ(StoredAmountAt(row.get(), 0).raw(), 123400);
    EXPECT_EQ(StoredAmountAt(row.get(), 1).raw(), 0);
    EXPECT_EQ(StoredAmountAt(row.get(), 2).raw(), -100);
    EXPECT_EQ(StoredAmountAt(row.get(), 4).raw(), 123456789015000);
    EXPECT_EQ(StoredAmountAt(nullptr, 0).raw(), 0);
    q->Close();
}

TEST_F(KernelDbHelpers, GuardRollsBackUnlessCommittedAndNests) {
    ASSERT_TRUE(exec(db_.get(), "CREATE TABLE T (ID INTEGER PRIMARY KEY)"));
    auto cmd = command();
    std::string error;
    // A failed statement in the middle of a save: the guard leaves nothing of the save.
    auto save = [&](std::int64_t first, std::int64_t second) {
        TransactionGuard outer(db_.get());
        if (!ExecCommand(cmd.get(), "INSERT INTO T VALUES (?)", {first}, error)) return false;
        if (!ExecCommand(cmd.get(), "INSERT INTO T VALUES (?)", {second}, error)) return false;
        return outer.commit();
    };
    EXPECT_TRUE(save(1, 2));
    EXPECT_FALSE(save(3, 1)) << "the second insert breaks the key";
    EXPECT_EQ(scalar(db_.get(), "SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,2");

    // An inner guard left uncommitted takes back only its own work; an early rollback is final.
    {
        TransactionGuard outer(db_.get());
        ASSERT_TRUE(ExecCommand(cmd.get(), "INSERT INTO T VALUES (?)", {std::int64_t{5}}, error));
        {
            TransactionGuard inner(db_.get());
            ASSERT_TRUE(ExecCommand(cmd.get(), "INSERT INTO T VALUES (?)", {std::int64_t{6}}, error));
        }
        TransactionGuard dropped(db_.get());
        ASSERT_TRUE(ExecCommand(cmd.get(), "INSERT INTO T VALUES (?)", {std::int64_t{7}}, error));
        dropped.rollback();
        EXPECT_FALSE(dropped.commit()) << "nothing is left to commit after a rollback";
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(scalar(db_.get(), "SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM T ORDER BY ID)"), "1,2,5");
}

TEST_F(KernelDbHelpers, SchemaUpgradeRunsOnceFromTheRecordedVersion) {
    std::vector<int> runs;  // the `from` of every upgrade that ran
    SchemaPlan plan;
    plan.component = "sample";
    plan.version = 1;
    plan.companyTables = {"SAMPLE_ROWS"};
    plan.upgrade = [&](SchemaWriter& writer, int from) {
        runs.push_back(from);
        writer.exec("CREATE TABLE IF NOT EXISTS SAMPLE_ROWS (KJYWRID INTEGER, A TEXT)");
        writer.addColumn("SAMPLE_ROWS", "B", "INTEGER DEFAULT 0");
    };
    EXPECT_EQ(RecordedSchemaVersion(db_.get(), "sample"), 0);
    EXPECT_TRUE(EnsureComponentSchema(db_.get(), plan));
    EXPECT_FALSE(EnsureComponentSchema(db_.get(), plan)) << "nothing is due the second time";
    EXPECT_EQ(runs, std::vector<int>{0});
    EXPECT_EQ(RecordedSchemaVersion(db_.get(), "sample"), 1);
    EXPECT_TRUE(db_->FieldExists("SAMPLE_ROWS", "B"));

    // A later build upgrades from the version it finds, and the column it adds again is skipped.
    plan.version = 2;
    EXPECT_TRUE(EnsureComponentSchema(db_.get(), plan));
    EXPECT_EQ(runs, (std::vector<int>{0, 1}));
    EXPECT_EQ(RecordedSchemaVersion(db_.get(), "sample"), 2);

    // An older build leaves a later database alone.
    plan.version = 1;
    EXPECT_FALSE(EnsureComponentSchema(db_.get(), plan));
    EXPECT_EQ(RecordedSchemaVersion(db_.get(), "sample"), 2);
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(KernelDbHelpers, FailedSchemaUpgradeLeavesNothingAndIsTriedAgain) {
    SchemaPlan plan;
    plan.component = "broken";
    plan.version = 1;
    plan.failure = "建表失败：";
    plan.companyTables = {"FIRST"};
    bool fail = true;
    plan.upgrade = [&](SchemaWriter& writer, int) {
        writer.exec("CREATE TABLE FIRST (KJYWRID INTEGER)");
        if (fail) writer.exec("CREATE TABLE FIRST (KJYWRID INTEGER)");  // exists already: refused
    };
    try {
        EnsureComponentSchema(db_.get(), plan);
        ADD_FAILURE() << "the upgrade should have failed";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("建表失败：", 0), 0u) << what;
        EXPECT_NE(what.find("FIRST"), std::string::npos) << what;
    }
    EXPECT_FALSE(db_->TableExists("FIRST"));
    EXPECT_EQ(RecordedSchemaVersion(db_.get(), "broken"), 0);
    EXPECT_TRUE(CompanyTables(db_.get()).empty());

    fail = false;
    EXPECT_TRUE(EnsureComponentSchema(db_.get(), plan));
    EXPECT_TRUE(db_->TableExists("FIRST"));
    EXPECT_EQ(CompanyTables(db_.get()), std::vector<std::string>{"FIRST"});
}

TEST_F(KernelDbHelpers, CompanyTablesFollowEachOwnersList) {
    auto plan = [](const char* component, std::vector<std::string> tables) {
        SchemaPlan s;
        s.component = component;
        s.companyTables = std::move(tables);
        return s;
    };
    ASSERT_TRUE(EnsureComponentSchema(db_.get(), plan("one", {"B_ROWS", "A_ROWS"})));
    ASSERT_TRUE(EnsureComponentSchema(db_.get(), plan("two", {"C_ROWS"})));
    EXPECT_EQ(CompanyTables(db_.get()), (std::vector<std::string>{"A_ROWS", "B_ROWS", "C_ROWS"}));

    // A database whose version was recorded before its owner listed the tables gets the list on
    // the next start, without the upgrade running again; a changed list replaces the old one.
    auto later = plan("one", {"A_ROWS", "B_ROWS", "D_ROWS"});
    bool upgraded = false;
    later.upgrade = [&](SchemaWriter&, int) { upgraded = true; };
    EXPECT_TRUE(EnsureComponentSchema(db_.get(), later));
    EXPECT_FALSE(upgraded);
    EXPECT_EQ(CompanyTables(db_.get()), (std::vector<std::string>{"A_ROWS", "B_ROWS", "C_ROWS", "D_ROWS"}));
    EXPECT_FALSE(EnsureComponentSchema(db_.get(), later));
}

}  // namespace
}  // namespace qwt::test
