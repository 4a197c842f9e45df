// Parameter table and block operations over a real database, and the area code.
#if defined(QWT_HAVE_HOSTSVC_BASE)
#include <vector>

#include "kernel/globalvars/tests/config_env.h"

namespace qwt::test {
namespace {

// Commands of a connection whose statements are recorded before they run.
class RecordingCommand : public ComObject<IDBCommand> {
public:
    // The log is held by reference, so the vector must outlive the command.
    RecordingCommand(ComPtr<IDBCommand> inner, std::vector<std::string>& log) : inner_(std::move(inner)), log_(log) {}
    void AddSQL(const std::string& sql) override { inner_->AddSQL(sql); }
    bool Execute() override { return inner_->Execute(); }
    // Logs the text before running it, so a statement that fails is recorded too. Statements built
    // with AddSQL and run by Execute are passed on without a record.
    bool ExecSQL(const std::string& sql) override {
        log_.push_back(sql);
        return inner_->ExecSQL(sql);
    }
    void GetLastError(std::string& out) override { inner_->GetLastError(out); }
    void BindText(int i, const std::string& v) override { inner_->BindText(i, v); }
    void BindInt64(int i, std::int64_t v) override { inner_->BindInt64(i, v); }
    void BindFloat(int i, double v) override { inner_->BindFloat(i, v); }
    void BindNull(int i) override { inner_->BindNull(i); }
    void ClearParams() override { inner_->ClearParams(); }
    int GetRowsAffected() override { return inner_->GetRowsAffected(); }
    void Close(int reserved) override { inner_->Close(reserved); }

private:
    ComPtr<IDBCommand> inner_;
    std::vector<std::string>& log_;  // owned by the test
};

// Stands in front of the real database and forwards each call unchanged, except that the commands
// it hands out are recording ones. Queries are passed through as they are and leave no trace in
// statements.
class RecordingDb : public ComObject<IDBMechanism> {
public:
    explicit RecordingDb(ComPtr<IDBMechanism> inner) : inner_(std::move(inner)) {}
    void GetDBType(std::string& out) override { inner_->GetDBType(out); }
    void GetConnectionObject(ComPtr<IDBConnection>& out) override { inner_->GetConnectionObject(out); }
    void GetConnectionString(std::string& out) override { inner_->GetConnectionString(out); }
    void SetConnectionString(const std::string& t) override { inner_->SetConnectionString(t); }
    void NewQuery(int kind, ComPtr<IDBQuery>& out) override { inner_->NewQuery(kind, out); }
    void NewCommand(int kind, ComPtr<IDBCommand>& out) override {
        ComPtr<IDBCommand> cmd;
        inner_->NewCommand(kind, cmd);
        // The new command writes into this object's statements, so it must not be used after this
        // object is gone.
        out = makeCom<RecordingCommand>(cmd, statements);
    }
    bool TableExists(const std::string& t) override { return inner_->TableExists(t); }
    bool FieldExists(const std::string& t, const std::string& f) override { return inner_->FieldExists(t, f); }
    bool BeginTrans() override { return inner_->BeginTrans(); }
    bool CommitTrans() override { return inner_->CommitTrans(); }
    bool RollbackTrans() override { return inner_->RollbackTrans(); }
    void GetLastError(std::string& out) override { inner_->GetLastError(out); }
    std::int64_t GetLastInsertRowId() override { return inner_->GetLastInsertRowId(); }

    std::vector<std::string> statements;

private:
    ComPtr<IDBMechanism> inner_;
};

class BusinFuncsTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        ASSERT_TRUE(openDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
        newSysConfig();
        openDat();
        // The wrapper takes its own reference to the real database before owner->db is replaced,
        // which keeps that database alive. The fixture also holds the typed pointer, because
        // statements cannot be reached through the interface.
        recorder = makeCom<RecordingDb>(owner->db);
        owner->db = recorder;
    }
    // Creates rows with the keys 1 to n and the names n1 to n followed by the number. Setting
    // rowid explicitly makes the key ranges of the blocks predictable.
    void fillRows(int n) {
        ASSERT_TRUE(exec("CREATE TABLE T (NAME TEXT, FLAG INTEGER)"));
        ASSERT_TRUE(exec(Format("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<%d) "
                                "INSERT INTO T(rowid, NAME, FLAG) SELECT x, 'n' || x, 0 FROM c",
                                n)));
    }
    // Picks out the statements that carry a key range, so other recorded statements do not disturb
    // the comparison.
    std::vector<std::string> blockStatements() const {
        std::vector<std::string> out;
        for (const auto& s : recorder->statements)
            if (s.find("ROWID>") != std::string::npos) out.push_back(s);
        return out;
    }
    ComPtr<RecordingDb> recorder;
};

TEST_F(BusinFuncsTest, BlockDeleteWalksKeyRangesOfTheBlockSize) {
    fillRows(6000);
    std::string err;
    ASSERT_TRUE(owner->businFuncs->BlockDeleteTable("T", err, "")) << err;
    // The lower bound is exclusive and the upper one inclusive, and each block starts where the
    // last one ended. Key 2001 therefore belongs to the first block only, and no key is skipped or
    // handled twice.
    EXPECT_EQ(blockStatements(), (std::vector<std::string>{"DELETE FROM T WHERE ROWID>0 and ROWID<=2001 ",
                                                           "DELETE FROM T WHERE ROWID>2001 and ROWID<=4001 ",
                                                           "DELETE FROM T WHERE ROWID>4001 and ROWID<=6001 "}));
    EXPECT_EQ(scalar("SELECT count(*) FROM T"), "0");
}

TEST_F(BusinFuncsTest, BlockUpdateKeepsTheConditionInEveryBlock) {
    fillRows(10);
    std::string err;
    // The condition contains an OR, which binds more weakly than the AND of a key range, so it has
    // to be kept together as one unit. Of the ten rows only n3 meets neither side, which leaves
    // nine updated.
    ASSERT_TRUE(owner->businFuncs->BlockUpdateTable("T", "FLAG = 1", err, "NAME <> 'n3' OR NAME = 'x'")) << err;
    EXPECT_EQ(scalar("SELECT count(*) FROM T WHERE FLAG = 1"), "9");
    // No matching row: one query, no statement.
    recorder->statements.clear();
    ASSERT_TRUE(owner->businFuncs->BlockDeleteTable("T", err, "NAME = 'none'"));
    EXPECT_TRUE(recorder->statements.empty());
}

TEST_F(BusinFuncsTest, ZeroBlockSizeUsesTheDefault) {
    owner->sysConfig->SetBlockSize(0);
    // The setting itself keeps the zero, so the default has to be put in where the block size is
    // used. A size of zero would never move the key range forward.
    ASSERT_EQ(owner->sysConfig->GetBlockSize(), 0);
    fillRows(4500);
    std::string err;
    ASSERT_TRUE(owner->businFuncs->BlockDeleteTable("T", err, "")) << err;
    // With blocks of 2000 keys, 4500 rows need three: up to 2001, up to 4001 and the rest.
    EXPECT_EQ(blockStatements().size(), 3u);
    EXPECT_EQ(scalar("SELECT count(*) FROM T"), "0");
}

TEST_F(BusinFuncsTest, FailingBlockLeavesTheTableWhole) {
    fillRows(6000);
    // Row 3000 lies in the second block, so the first has already run when the trigger aborts. The
    // error text names the range 2001 to 4001, and the full count of 6000 shows that all blocks
    // share one transaction.
    ASSERT_TRUE(exec("CREATE TRIGGER keep3000 BEFORE DELETE ON T WHEN old.rowid = 3000 "
                     "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    std::string err;
    EXPECT_FALSE(owner->businFuncs->BlockDeleteTable("T", err, ""));
    EXPECT_EQ(err, "分段删除[T]表ROWID为[2001-4001]间数据时出错！");
    EXPECT_EQ(scalar("SELECT count(*) FROM T"), "6000") << "the first block is rolled back too";
}

TEST_F(BusinFuncsTest, FarApartKeysDoNotMakeEmptyBlocks) {
    ASSERT_TRUE(exec("CREATE TABLE T (NAME TEXT, FLAG INTEGER)"));
    // Keys 1 and 2 share a block, while 5000 and the huge key each need their own, which makes
    // three. Stepping through the whole range 2000 keys at a time would take about 500 million
    // statements.
    ASSERT_TRUE(exec("INSERT INTO T(rowid, NAME, FLAG) VALUES (1, 'a', 0), (2, 'b', 0), (5000, 'c', 0), "
                     "(1000000000000, 'd', 0)"));
    std::string err;
    ASSERT_TRUE(owner->businFuncs->BlockUpdateTable("T", "FLAG = 1", err, "")) << err;
    EXPECT_EQ(scalar("SELECT count(*) FROM T WHERE FLAG = 1"), "4");
    EXPECT_EQ(blockStatements().size(), 3u) << "one block per block that holds keys";
    ASSERT_TRUE(owner->businFuncs->BlockDeleteTable("T", err, "NAME <> 'c'")) << err;
    EXPECT_EQ(scalar("SELECT group_concat(NAME) FROM T"), "c");
}

// Each case must be refused with its own message before the table is touched; the three rows are
// counted at the end. The last case never closes its quoted value, because the doubled quote
// inside it stands for one literal quote.
TEST_F(BusinFuncsTest, CallerTextCannotAddStatements) {
    fillRows(3);
    struct Case {
        const char* table;
        const char* set;
        const char* where;
        const char* error;
    };
    const Case cases[] = {
        {"  ", "", "", "表名不能为空！"},
        {"T", " ", "", "更新字段信息不能为空！"},
        {"T; DROP TABLE T", "", "", "表名[T; DROP TABLE T]不正确！"},
        {"T", "", "1=1; DROP TABLE T", "[T]表的更新字段或条件不正确！"},
        {"T", "NAME = 'a'", "1=1 -- x", "[T]表的更新字段或条件不正确！"},
        {"T", "NAME = 'it''s", "", "[T]表的更新字段或条件不正确！"},
    };
    for (const auto& c : cases) {
        std::string err;
        // An empty set text selects the delete. The case with a single blank still goes to the
        // update, which has to reject it as empty.
        bool ok = *c.set ? owner->businFuncs->BlockUpdateTable(c.table, c.set, err, c.where)
                         : owner->businFuncs->BlockDeleteTable(c.table, err, c.where);
        EXPECT_FALSE(ok);
        EXPECT_EQ(err, c.error) << c.table << " / " << c.set << " / " << c.where;
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM T"), "3");
    // A quote inside a quoted value is fine.
    std::string err;
    EXPECT_TRUE(owner->businFuncs->BlockUpdateTable("T", "NAME = 'it''s'", err, "NAME = 'n1'")) << err;
    EXPECT_EQ(scalar("SELECT NAME FROM T WHERE rowid = 1"), "it's");
}

TEST_F(BusinFuncsTest, ParameterRowIsTrimmedUpperCasedAndUpdatedInPlace) {
    // The type and name are stored as VERSION and NAME, so the second call meets the same row and
    // replaces 1.0 with 2.0 without adding another. The apostrophe in the remark must not break
    // the statement.
    ASSERT_TRUE(owner->businFuncs->UpdateDKDJCSB("  version ", " name ", " 1.0 ", "说明'"));
    ASSERT_TRUE(owner->businFuncs->UpdateDKDJCSB("VERSION", "NAME", "2.0", ""));
    EXPECT_EQ(scalar("SELECT count(*) FROM CSB"), "1");
    EXPECT_EQ(scalar("SELECT CSZ FROM CSB WHERE CSLX = 'VERSION' AND CSM = 'NAME'"), "2.0");
    // A type made only of blanks is empty after trimming and is refused.
    EXPECT_FALSE(owner->businFuncs->UpdateDKDJCSB(" ", "NAME", "x", ""));
}

// The first character is left out and up to four digits follow. 4403 and 3702 stay whole, but 1100
// and 3201 are cut to two digits, so dropping a final 00 alone would not give these results. Short
// input yields what is there: "144" gives "44", and an empty text stays empty.
TEST_F(ConfigTest, AreaCodeOfTheTaxAuthority) {
    struct Case {
        const char* zgswjg;
        const char* area;
    };
    const Case cases[] = {{"14403000000", "4403"}, {"11100000000", "11"}, {"13201000000", "32"},
                          {"", ""},                {"13702050000", "3702"}, {"144", "44"}};
    for (const auto& c : cases) {
        auto agent = NewKjywrInfoObject(*owner);
        agent->SetIsTemp(true);
        agent->SetZGSWJG(c.zgswjg);
        std::string area;
        owner->businFuncs->GetAreaCode(agent.get(), area);
        EXPECT_EQ(area, c.area) << c.zgswjg;
    }
}

}  // namespace
}  // namespace qwt::test
#endif
