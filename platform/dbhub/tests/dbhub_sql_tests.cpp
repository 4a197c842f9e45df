// Statements through the component: nested transactions, all-or-nothing commands, bound
// parameters, reading rows, and the failures callers rely on.
#include <cstdint>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "kernel/rtl/text.h"
#include "platform/dbhub/tests/dbhub_env.h"

namespace qwt::test {
namespace {

// Drives one connection through its commands and queries and checks what the table holds
// afterwards. Each test runs on a fixture of its own, so it starts from a new database with an
// empty T and no rows pass between tests. Writes go through a command or the exec helper, and
// results are read back through a separate query, with ids() or scalar(), rather than taken from
// the command's own answer.
class DBSql : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = openDb((dir_ / "RAZEROData.db").string(), "secret");
        ASSERT_TRUE(db_);
        // The two constraints are the tests' means of failure: a repeated ID breaks the key, and a
        // NULL name breaks NOT NULL.
        ASSERT_TRUE(exec(db_.get(), "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT NOT NULL)"));
    }
    // Gathers the ids now in T as text. A set makes the comparison independent of row order, and
    // the primary key rules out duplicates that a set would hide.
    std::set<std::string> ids() {
        std::set<std::string> out;
        ComPtr<IDBQuery> q;
        db_->NewQuery(0, q);
        EXPECT_TRUE(q->OpenSQL("SELECT ID FROM T"));
        // Opening already stands on the first row, so Eof is asked before the first read and an
        // empty table gives an empty set.
        for (; !q->Eof(); q->Next()) {
            std::string id;
            q->GetFirstText(id);
            out.insert(id);
        }
        q->Close();
        return out;
    }
    ComPtr<IDBCommand> command() {
        ComPtr<IDBCommand> cmd;
        db_->NewCommand(0, cmd);
        return cmd;
    }
    // Declared before db_ on purpose: members are destroyed in reverse order, so the fixture lets
    // go of the connection before the folder object is destroyed.
    TempFolder dir_{"dbhub-"};
    ComPtr<IDBMechanism> db_;
};

// Plays each script character by character on an emptied T and compares the surviving ids. The
// level rolled back takes with it any inner level already committed into it.
TEST_F(DBSql, TransactionsNest) {
    // B = begin, C = commit, R = rollback, a digit = insert that id.
    struct Case {
        const char* script;
        std::set<std::string> kept;
    };
    // For example, in B1B2B3CRC the first C merges 3 into the second level, R then drops 2 and 3
    // together, and the last C keeps 1.
    const Case cases[] = {
        {"B1B2RC", {"1"}},          // inner rollback keeps the outer work
        {"B1B2CR", {}},             // inner commit, outer rollback: both gone
        {"B1B2R", {}},              // outer rollback removes both (second R below)
        {"B1B2CC", {"1", "2"}},
        {"B1B2B3RCC", {"1", "2"}},  // three levels
        {"B1B2B3CRC", {"1"}},
        {"B1B2RB3CC", {"1", "3"}},  // a new inner level after an inner rollback
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(exec(db_.get(), "DELETE FROM T"));
        // Counts the levels still open. B1B2R ends with depth 1, so the loop after the script
        // rolls back once more, and the next case's DELETE starts outside any transaction.
        int depth = 0;
        for (const char* p = c.script; *p; ++p) {
            switch (*p) {
                case 'B': ASSERT_TRUE(db_->BeginTrans()) << c.script; ++depth; break;
                case 'C': ASSERT_TRUE(db_->CommitTrans()) << c.script; --depth; break;
                case 'R': ASSERT_TRUE(db_->RollbackTrans()) << c.script; --depth; break;
                // Adding *p appends the digit as a character, so '2' gives VALUES (2, 'n').
                default: ASSERT_TRUE(exec(db_.get(), std::string("INSERT INTO T VALUES (") + *p + ", 'n')"));
            }
        }
        while (depth-- > 0) ASSERT_TRUE(db_->RollbackTrans()) << c.script;
        EXPECT_EQ(ids(), c.kept) << c.script;
    }
    // Every case has closed all its levels by now, so both calls must fail, and the connection
    // must hold a reason for it.
    EXPECT_FALSE(db_->CommitTrans()) << "nothing to commit";
    EXPECT_FALSE(db_->RollbackTrans()) << "nothing to roll back";
    std::string err;
    db_->GetLastError(err);
    EXPECT_FALSE(err.empty());
}

TEST_F(DBSql, AFailingStatementLeavesTheTableAsItWas) {
    ASSERT_TRUE(exec(db_.get(), "INSERT INTO T VALUES (1, 'a')"));
    ComPtr<IDBCommand> cmd = command();
    // Several statements run all or nothing.
    cmd->AddSQL("INSERT INTO T VALUES (2, 'b');");
    cmd->AddSQL("UPDATE T SET NAME = 'changed';");
    cmd->AddSQL("INSERT INTO T VALUES (1, 'duplicate');");
    // The three added texts run as one script. Its last insert repeats ID 1, so the new row 2 and
    // the rename of row 1 must both be undone, although they succeeded on their own.
    EXPECT_FALSE(cmd->Execute());
    std::string err;
    cmd->GetLastError(err);
    EXPECT_NE(err.find("UNIQUE"), std::string::npos) << err;
    EXPECT_EQ(ids(), (std::set<std::string>{"1"}));
    EXPECT_EQ(scalar(db_.get(), "SELECT NAME FROM T"), "a");

    // Inside a transaction a failed statement undoes only itself; the transaction goes on.
    ASSERT_TRUE(db_->BeginTrans());
    EXPECT_TRUE(exec(db_.get(), "INSERT INTO T VALUES (2, 'b')"));
    EXPECT_FALSE(cmd->ExecSQL("INSERT INTO T VALUES (3, NULL)"));
    // The second insert repeats ID 4, which takes the first one back too. Row 2, written earlier
    // in the same transaction, must survive to the commit.
    EXPECT_FALSE(cmd->ExecSQL("INSERT INTO T VALUES (4, 'x'); INSERT INTO T VALUES (4, 'y')"));
    ASSERT_TRUE(db_->CommitTrans());
    EXPECT_EQ(ids(), (std::set<std::string>{"1", "2"}));

    // A script that runs counts every row it changed; the next AddSQL starts a new text.
    cmd->AddSQL("INSERT INTO T VALUES (5, 'e');");
    cmd->AddSQL("DELETE FROM T WHERE ID < 3");
    ASSERT_TRUE(cmd->Execute());
    // One row inserted plus rows 1 and 2 deleted makes three; the count covers the whole script,
    // not just its last statement.
    EXPECT_EQ(cmd->GetRowsAffected(), 3);
    // Had this been appended to the text already run, the insert of ID 5 would run again and break
    // the key.
    cmd->AddSQL("UPDATE T SET NAME = 'f'");
    ASSERT_TRUE(cmd->Execute());
    EXPECT_EQ(cmd->GetRowsAffected(), 1);
    EXPECT_EQ(ids(), (std::set<std::string>{"5"}));

    for (const char* bad : {"", "   ", "SELEKT 1", "INSERT INTO NOPE VALUES (1)"}) {
        EXPECT_FALSE(cmd->ExecSQL(bad)) << bad;
        cmd->GetLastError(err);
        EXPECT_FALSE(err.empty()) << bad;
    }
    // The reason can be read again: this is still the one left by the last statement of the list.
    cmd->GetLastError(err);
    EXPECT_NE(err.find("no such table: NOPE"), std::string::npos) << err;
}

TEST_F(DBSql, ClosingACommandForgetsWhatWasNotRunAndUndoesNothing) {
    ComPtr<IDBCommand> cmd = command();
    ASSERT_TRUE(db_->BeginTrans());
    cmd->AddSQL("INSERT INTO T VALUES (1, 'a')");
    ASSERT_TRUE(cmd->Execute());
    cmd->AddSQL("INSERT INTO T VALUES (2, 'b')");  // a new text, never run
    cmd->BindText(1, "left over");                  // a parameter never used
    // Row 1 has run but is not yet committed, while row 2 is only text. The close must neither run
    // the second nor roll back the first.
    cmd->Close(0);
    ASSERT_TRUE(db_->CommitTrans());
    EXPECT_EQ(ids(), (std::set<std::string>{"1"}));

    EXPECT_FALSE(cmd->Execute()) << "the text went with the close";
    // So did the parameter: the name would be NULL, which the table refuses.
    EXPECT_FALSE(cmd->ExecSQL("INSERT INTO T VALUES (3, ?)"));
    // The command serves again, and closing it twice does no harm.
    ASSERT_TRUE(cmd->ExecSQL("INSERT INTO T VALUES (3, 'c')"));
    cmd->Close(0);
    cmd->Close(0);
    EXPECT_EQ(ids(), (std::set<std::string>{"1", "3"}));
    // Values are bound before the text is given; the command holds them until its next run.
    cmd->BindText(1, "d");
    ASSERT_TRUE(cmd->ExecSQL("INSERT INTO T VALUES (4, ?)"));
    EXPECT_EQ(scalar(db_.get(), "SELECT NAME FROM T WHERE ID = 4"), "d");
}

TEST_F(DBSql, BoundParametersRoundTrip) {
    ASSERT_TRUE(exec(db_.get(), "CREATE TABLE P (ID INTEGER PRIMARY KEY, S TEXT, N INTEGER, F REAL, Z TEXT)"));
    const std::string tricky = "O'Brien \"q\"; DROP TABLE P; --";
    // 2^40 + 7 does not fit in 32 bits, so a value narrowed anywhere on the way would come back
    // different.
    const std::int64_t big = (std::int64_t{1} << 40) + 7;
    ComPtr<IDBCommand> cmd = command();
    cmd->BindText(1, tricky);
    cmd->BindInt64(2, big);
    cmd->BindFloat(3, 1234.5);
    cmd->BindNull(4);
    ASSERT_TRUE(cmd->ExecSQL("INSERT INTO P (S, N, F, Z) VALUES (?, ?, ?, ?)"));
    EXPECT_EQ(cmd->GetRowsAffected(), 1);
    EXPECT_EQ(db_->GetLastInsertRowId(), 1);
    cmd->BindText(1, "张三丰");
    cmd->BindInt64(2, -big);
    // An empty text must stay distinct from NULL, which is why the second case below expects zNull
    // to be false.
    cmd->BindText(4, "");
    ASSERT_TRUE(cmd->Execute());  // same statement again, F left unbound: NULL
    EXPECT_EQ(db_->GetLastInsertRowId(), 2);
    ASSERT_TRUE(cmd->Execute());  // the parameters were consumed: all NULL
    // Rows 1 and 2 both have S and N, so the single match is the row of the third run.
    EXPECT_EQ(scalar(db_.get(), "SELECT count(*) FROM P WHERE S IS NULL AND N IS NULL"), "1");

    ComPtr<IDBQuery> q;
    db_->NewQuery(0, q);
    struct Case {
        std::string s;
        std::int64_t n;
        bool floatNull;
        double f;
        bool zNull;
    };
    // Where the float is NULL the expected number is 0, since AsFloat on a NULL reads as zero.
    const Case cases[] = {{tricky, big, false, 1234.5, true}, {"张三丰", -big, true, 0, false}};
    for (const Case& c : cases) {
        q->SetSQL("SELECT s, n, f, z FROM P WHERE S = ?");
        q->BindText(1, c.s);
        ASSERT_TRUE(q->Open());
        ASSERT_FALSE(q->Eof()) << c.s;
        ComPtr<IDBRecord> rec;
        q->GetRecord(rec);
        ASSERT_EQ(rec->GetFieldCount(), 4);
        std::string name;
        // Fields count from 0, unlike parameters, which count from 1. The query writes n in lower
        // case, yet the name comes back as the table declares it.
        rec->GetFieldName(1, name);
        EXPECT_EQ(name, "N") << "the declared name of the column";
        ComPtr<IDBValue> s, n, f, z;
        ASSERT_TRUE(rec->GetValueByName("S", s));  // names compare without regard to case
        ASSERT_TRUE(rec->GetValueByName("N", n));
        ASSERT_TRUE(rec->GetValueByIndex(2, f));
        ASSERT_TRUE(rec->GetValueByName("z", z));
        std::string text;
        s->AsText(text);
        EXPECT_EQ(text, c.s);
        s->AsUTF8(text);
        EXPECT_EQ(text, c.s);
        EXPECT_EQ(n->AsInt64(), c.n);
        n->AsText(text);
        EXPECT_EQ(text, intToStr(c.n));
        EXPECT_EQ(f->IsNull(), c.floatNull);
        EXPECT_DOUBLE_EQ(f->AsFloat(), c.f);
        EXPECT_EQ(z->IsNull(), c.zNull);
        z->AsText(text);
        EXPECT_EQ(text, "");
        EXPECT_FALSE(q->Next());
        EXPECT_TRUE(q->Eof());
        // The value follows the query's current row instead of keeping a copy, so its content must
        // be read out before moving on.
        EXPECT_TRUE(s->IsNull()) << "no row is current any more";
        q->Close();
    }
    // The quote-laden text stayed a value: the table is still there with its three rows.
    EXPECT_EQ(scalar(db_.get(), "SELECT count(*) FROM P"), "3");

    // Misplaced parameters are refused, not ignored.
    cmd->BindText(5, "x");
    EXPECT_FALSE(cmd->ExecSQL("INSERT INTO P (S) VALUES (?)"));
    // Places start at 1, so 0 is as much out of range as 5 is for a statement with one place.
    cmd->BindText(0, "x");
    EXPECT_FALSE(cmd->ExecSQL("INSERT INTO P (S) VALUES (?)"));
    cmd->BindText(1, "x");
    EXPECT_FALSE(cmd->ExecSQL("INSERT INTO P (S) VALUES (?); INSERT INTO P (S) VALUES ('y')"));
    cmd->BindText(1, "x");
    // Without this the value bound above would still be pending, and a script of two statements is
    // refused when it has parameters.
    cmd->ClearParams();
    EXPECT_TRUE(cmd->ExecSQL("INSERT INTO P (S) VALUES ('y'); INSERT INTO P (S) VALUES ('z')"));
    // Three earlier rows plus 'y' and 'z' make five, so none of the refused runs stored anything.
    EXPECT_EQ(scalar(db_.get(), "SELECT count(*) FROM P"), "5");
}

TEST_F(DBSql, QueriesWalkRowsAndReportFailures) {
    ComPtr<IDBCommand> cmd = command();
    for (int i = 1; i <= 5; ++i) {
        cmd->BindInt64(1, i);
        cmd->BindText(2, "名" + intToStr(i));
        ASSERT_TRUE(cmd->ExecSQL("INSERT INTO T VALUES (?, ?)"));
    }
    ComPtr<IDBQuery> q;
    db_->NewQuery(0, q);
    EXPECT_TRUE(q->Eof()) << "nothing open yet";
    ASSERT_TRUE(q->OpenSQL("SELECT ID, NAME FROM T ORDER BY ID"));
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    ComPtr<IDBValue> name;
    // Taken once, before the loop, and read on every row; id below is fetched anew each time, and
    // both ways must agree.
    ASSERT_TRUE(rec->GetValueByName("name", name));
    int rows = 0;
    std::string text;
    while (!q->Eof()) {
        q->BeginRead();
        ++rows;
        // A value read again on the next row gives that row's content.
        name->AsText(text);
        EXPECT_EQ(text, "名" + intToStr(rows));
        ComPtr<IDBValue> id;
        ASSERT_TRUE(rec->GetValueByIndex(0, id));
        EXPECT_EQ(id->AsInteger(), rows);
        q->EndRead();
        q->Next();
    }
    EXPECT_EQ(rows, 5);
    ComPtr<IDBValue> none;
    EXPECT_FALSE(rec->GetValueByName("ABSENT", none));
    EXPECT_FALSE(none);
    // The result has columns 0 and 1, so 2 is the first index past the end.
    EXPECT_FALSE(rec->GetValueByIndex(2, none));

    // A value taken in one run reads nothing once the query runs again.
    ASSERT_TRUE(q->OpenSQL("SELECT NAME FROM T WHERE ID = 3"));
    // The new result has a NAME column of its own, so the NULL shows that a value belongs to its
    // run and not to the column's name.
    EXPECT_TRUE(name->IsNull());
    q->GetFirstText(text);
    EXPECT_EQ(text, "名3");

    // Two runs of one text at once (a loop inside a loop) each keep their own rows.
    ComPtr<IDBQuery> inner;
    db_->NewQuery(0, inner);
    ASSERT_TRUE(q->OpenSQL("SELECT ID FROM T ORDER BY ID"));
    ASSERT_TRUE(inner->OpenSQL("SELECT ID FROM T ORDER BY ID"));
    inner->Next();
    inner->Next();
    // Two steps took inner to the third row; the outer query must still stand on the first.
    q->GetFirstText(text);
    EXPECT_EQ(text, "1");
    inner->GetFirstText(text);
    EXPECT_EQ(text, "3");

    ASSERT_TRUE(q->OpenSQL("SELECT ID FROM T WHERE ID > 99"));
    EXPECT_TRUE(q->Eof());
    // The text still holds "3" from the check above, so this also shows that reading with no row
    // clears it.
    q->GetFirstText(text);
    EXPECT_EQ(text, "");

    // The middle text is two valid statements: a query takes exactly one. After a failed open the
    // query must be at its end, so a loop on Eof does not run.
    for (const char* bad : {"SELECT * FROM NOPE", "SELECT 1; SELECT 2", ""}) {
        EXPECT_FALSE(q->OpenSQL(bad)) << bad;
        EXPECT_TRUE(q->Eof());
        q->GetLastError(text);
        EXPECT_FALSE(text.empty()) << bad;
    }
    q->Close();
    q->Close();
}

TEST_F(DBSql, RowAccessReadsTypedColumnsByIndex) {
    ComPtr<IDBQuery> q;
    db_->NewQuery(0, q);
    // Fetched once, before anything is open; the same interface then follows the query through its
    // open, its steps and its close.
    const ComPtr<IDBRowAccess> row = queryAs<IDBRowAccess>(q.get());
    ASSERT_TRUE(row) << "every query of the component reads by index";
    std::string text = "stale";
    row->TextAt(0, text);
    EXPECT_EQ(text, "") << "nothing open: NULL";
    // The first number is 2^53 + 1, which a double cannot hold, so reading it through a float
    // would give ...992. The descending order puts that row first.
    ASSERT_TRUE(q->OpenSQL("SELECT 9007199254740993 AS Big, 12.345 AS Amount, '名' AS Name, NULL AS Nothing "
                           "UNION ALL SELECT 2, 0.5, 'b', 'x' ORDER BY 1 DESC"));
    EXPECT_EQ(row->ColumnIndex("amount"), 1) << "names compare without regard to case";
    EXPECT_EQ(row->ColumnIndex("ABSENT"), -1);
    EXPECT_EQ(row->Int64At(0), 9007199254740993);
    EXPECT_DOUBLE_EQ(row->FloatAt(1), 12.345);
    row->TextAt(2, text);
    EXPECT_EQ(text, "名");
    EXPECT_TRUE(row->IsNullAt(3));
    row->TextAt(3, text);
    EXPECT_EQ(text, "");
    // A column the statement does not have reads as NULL.
    for (int index : {-1, 4}) {
        // Columns run from 0 to 3, so 4 is just past the end, and -1 is what ColumnIndex gives for
        // an unknown name: such an index can be read without a check and gives NULL.
        EXPECT_TRUE(row->IsNullAt(index));
        EXPECT_EQ(row->Int64At(index), 0);
        EXPECT_EQ(row->FloatAt(index), 0.0);
        row->TextAt(index, text);
        EXPECT_EQ(text, "");
    }
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(row->Int64At(0), 2);
    EXPECT_FALSE(row->IsNullAt(3));
    row->TextAt(3, text);
    EXPECT_EQ(text, "x");
    EXPECT_FALSE(q->Next());
    EXPECT_TRUE(row->IsNullAt(0)) << "past the last row: NULL";
    EXPECT_EQ(row->Int64At(0), 0);
    q->Close();
    EXPECT_EQ(row->ColumnIndex("Big"), -1) << "closed: no columns";
}

// Every read of every column (and of two the statement lacks) of the current row.
using Reads = std::vector<std::tuple<bool, std::int64_t, double, std::string>>;
Reads readsOf(IDBRowAccess* row) {
    Reads reads;
    for (int c = -1; c <= 5; ++c) {
        std::string text = "stale";
        row->TextAt(c, text);
        reads.emplace_back(row->IsNullAt(c), row->Int64At(c), row->FloatAt(c), text);
    }
    return reads;
}

// A row read whole (IDBRowRead) gives each column exactly as the reads one by one do: every kind
// of value, texts with zero bytes, columns the statement lacks; no row current reads as NULL, and
// the reads handed out serve during the call only.
TEST_F(DBSql, WholeRowReadsAsTheReadsOneByOne) {
    ComPtr<IDBQuery> q;
    db_->NewQuery(0, q);
    const ComPtr<IDBRowAccess> each = queryAs<IDBRowAccess>(q.get());
    const ComPtr<IDBRowRead> whole = queryAs<IDBRowRead>(q.get());
    ASSERT_TRUE(each && whole) << "every query of the component reads a row whole";
    struct Context {
        Reads reads;
        int calls = 0;
        IDBRowAccess* row = nullptr;
        int amount = -2;
    };
    auto readWhole = [&] {
        Context context;
        whole->ReadRow(
            [](void* p, IDBRowAccess* row) {
                auto* c = static_cast<Context*>(p);
                ++c->calls;
                c->row = row;
                c->amount = row->ColumnIndex("amount");
                c->reads = readsOf(row);
            },
            &context);
        EXPECT_EQ(context.calls, 1);
        return context;
    };
    EXPECT_EQ(readWhole().reads, readsOf(each.get())) << "nothing open: NULL";
    ASSERT_TRUE(q->OpenSQL("SELECT 9007199254740993 AS Big, 12.345 AS Amount, '名' AS Name, NULL AS Nothing, "
                           "x'610062' AS Bytes "
                           "UNION ALL SELECT -9223372036854775808, 0.00005, '', 'x', CAST('a' || char(0) || 'b' AS TEXT) "
                           "UNION ALL SELECT 0, 123456789012.3456, 'b', 1e300, 7 ORDER BY 1 DESC"));
    int rows = 0;
    for (; !q->Eof(); q->Next(), ++rows) {
        const Context context = readWhole();
        EXPECT_EQ(context.reads, readsOf(each.get())) << "row " << rows;
        EXPECT_EQ(context.amount, 1) << "names compare without regard to case";
        std::string text = "stale";
        context.row->TextAt(2, text);
        EXPECT_EQ(text, "") << "after the call the reads give NULL";
        EXPECT_TRUE(context.row->IsNullAt(0));
        EXPECT_EQ(context.row->Int64At(0), 0);
        EXPECT_EQ(context.row->ColumnIndex("Big"), -1);
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(readWhole().reads, readsOf(each.get())) << "past the last row: NULL";
    EXPECT_TRUE(std::get<0>(readWhole().reads[1]));
    whole->ReadRow(nullptr, nullptr);  // no reader: nothing
    q->Close();
}

TEST_F(DBSql, TablesAndFieldsAreFoundWithoutRegardToCase) {
    EXPECT_TRUE(db_->TableExists("T"));
    EXPECT_TRUE(db_->TableExists("t"));
    EXPECT_FALSE(db_->TableExists("T2"));
    // The name must be matched as a plain value; pasted into a condition, its quotes would make
    // the test true for any table.
    EXPECT_FALSE(db_->TableExists("T' OR '1'='1"));
    EXPECT_TRUE(db_->FieldExists("t", "name"));
    EXPECT_TRUE(db_->FieldExists("T", "ID"));
    // The engine lets a statement select ROWID from T, but it is not a declared column and must
    // not count as a field.
    EXPECT_FALSE(db_->FieldExists("T", "ROWID"));
    EXPECT_FALSE(db_->FieldExists("NOPE", "ID"));
    EXPECT_FALSE(db_->FieldExists("T\"); DROP TABLE T; --", "ID"));
    EXPECT_TRUE(db_->TableExists("T"));
    // Doubled quotes inside a quoted name stand for one, so the table is called A"B, and that
    // plain form is what FieldExists is given.
    ASSERT_TRUE(exec(db_.get(), "CREATE TABLE \"A\"\"B\" (X)"));
    EXPECT_TRUE(db_->FieldExists("A\"B", "x"));
}

// A dictionary loads on a thread of its own through the same connection while the user
// interface writes: neither may disturb the other's statements.
TEST_F(DBSql, OneConnectionServesTwoThreads) {
    constexpr int kRows = 200;
    ASSERT_TRUE(exec(db_.get(), "PRAGMA synchronous=OFF"));  // the test needs no durability
    std::thread writer([&] {
        for (int i = 1; i <= kRows; ++i) {
            ComPtr<IDBCommand> cmd = command();
            cmd->BindInt64(1, i);
            cmd->BindText(2, "名" + intToStr(i));
            EXPECT_TRUE(cmd->ExecSQL("INSERT INTO T (ID, NAME) VALUES (?, ?)"));
        }
    });
    // Touched by the reading thread alone, so it needs no lock.
    int bad = 0;
    for (int round = 0; round < 40; ++round) {
        ComPtr<IDBQuery> q;
        db_->NewQuery(0, q);
        ASSERT_TRUE(q->OpenSQL("SELECT ID, NAME FROM T ORDER BY ID"));
        ComPtr<IDBRecord> rec;
        q->GetRecord(rec);
        for (; !q->Eof(); q->Next()) {
            ComPtr<IDBValue> id, name;
            ASSERT_TRUE(rec->GetValueByIndex(0, id));
            ASSERT_TRUE(rec->GetValueByName("NAME", name));
            std::string text;
            name->AsUTF8(text);
            // A round may find any number of rows from 0 to 200, depending on the writer, so only
            // the match between a row's ID and its name is checked.
            if (text != "名" + intToStr(id->AsInteger())) ++bad;
        }
        q->Close();
    }
    // The final count is exact only once the writer has finished all its inserts.
    writer.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(scalar(db_.get(), "SELECT count(*) FROM T"), intToStr(kRows));
}

}  // namespace
}  // namespace qwt::test
