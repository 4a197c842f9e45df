// The two ways a command is given its values: a whole row in one call (IDBRowRun, texts bound
// without a copy) and one value at a time (IDBParams). Every kind of value, texts with zero bytes
// and large ones, parameters left over from an earlier run, failures and the next row after one,
// and two threads on one connection.
#include <atomic>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel/rtl/text.h"
#include "platform/dbhub/tests/dbhub_env.h"

namespace qwt::test {
namespace {

DBRowValue textValue(const std::string& s) { return {DBRowValue::Text, 0, 0, s.data(), s.size()}; }
DBRowValue intValue(std::int64_t v) { return {DBRowValue::Int, v, 0, nullptr, 0}; }
DBRowValue floatValue(double v) { return {DBRowValue::Float, 0, v, nullptr, 0}; }
DBRowValue nullValue() { return {}; }

class DBBind : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = openDb((dir_ / "RAZEROData.db").string(), "secret");
        ASSERT_TRUE(db_);
        ASSERT_TRUE(exec(db_.get(), "PRAGMA synchronous=OFF"));  // the tests need no durability
        ASSERT_TRUE(exec(db_.get(), "CREATE TABLE P (ID INTEGER PRIMARY KEY, A, B, C, D TEXT NOT NULL DEFAULT 'd')"));
    }
    ComPtr<IDBCommand> command(const std::string& sql) {
        ComPtr<IDBCommand> cmd;
        db_->NewCommand(0, cmd);
        cmd->AddSQL(sql);
        return cmd;
    }
    static ComPtr<IDBRowRun> rowRun(IDBCommand* cmd) {
        ComPtr<IDBRowRun> run = queryAs<IDBRowRun>(cmd);
        EXPECT_TRUE(run) << "every command of the component takes a whole row";
        return run;
    }
    static std::string lastError(IDBCommand* cmd) {
        std::string err;
        cmd->GetLastError(err);
        return err;
    }
    // Column `column` of row `id`: its storage class, and its bytes as text.
    std::pair<std::string, std::string> cell(std::int64_t id, const char* column) {
        ComPtr<IDBQuery> q;
        db_->NewQuery(0, q);
        q->SetSQL(std::string("SELECT typeof(") + column + "), " + column + " FROM P WHERE ID = ?");
        q->BindInt64(1, id);
        if (!q->Open() || q->Eof()) return {"<no row>", ""};
        const ComPtr<IDBRowAccess> row = queryAs<IDBRowAccess>(q.get());
        std::pair<std::string, std::string> out;
        row->TextAt(0, out.first);
        row->TextAt(1, out.second);
        return out;
    }
    TempFolder dir_{"dbhub-"};
    ComPtr<IDBMechanism> db_;
};

// Each value through both ways reads back with its storage class and every byte.
TEST_F(DBBind, EveryKindOfValueRoundTripsBothWays) {
    std::string large(1 << 20, 'x');
    for (std::size_t i = 0; i < large.size(); i += 4099) large[i] = '\0';
    struct Case {
        const char* what;
        DBRowValue value;
        const char* type;
        std::string text;
    };
    const std::string withZero("a\0b", 3), chinese = "张三丰", empty;
    const Case cases[] = {
        {"integer", intValue(std::numeric_limits<std::int64_t>::min()), "integer", "-9223372036854775808"},
        {"largest integer", intValue(std::numeric_limits<std::int64_t>::max()), "integer", "9223372036854775807"},
        {"real", floatValue(-1234.5), "real", "-1234.5"},
        {"NULL", nullValue(), "null", ""},
        {"empty text", textValue(empty), "text", ""},
        {"text with a zero byte", textValue(withZero), "text", withZero},
        {"wide text", textValue(chinese), "text", chinese},
        {"1 MB text with zero bytes", textValue(large), "text", large},
    };
    ComPtr<IDBCommand> whole = command("INSERT INTO P (ID, A) VALUES (?, ?)");
    ComPtr<IDBCommand> each = command("INSERT INTO P (ID, A) VALUES (?, ?)");
    const ComPtr<IDBRowRun> run = rowRun(whole.get());
    ASSERT_TRUE(run);
    std::int64_t id = 0;
    for (const Case& c : cases) {
        const DBRowValue row[] = {intValue(++id), c.value};
        ASSERT_TRUE(run->ExecuteRow(row, 2)) << c.what << ": " << lastError(whole.get());
        EXPECT_EQ(whole->GetRowsAffected(), 1) << c.what;
        EXPECT_EQ(cell(id, "A"), std::make_pair(std::string(c.type), c.text)) << c.what << ", whole row";

        each->BindInt64(1, ++id);
        switch (c.value.kind) {
            case DBRowValue::Int: each->BindInt64(2, c.value.i); break;
            case DBRowValue::Float: each->BindFloat(2, c.value.f); break;
            case DBRowValue::Text: each->BindText(2, std::string(c.value.text, c.value.size)); break;
            case DBRowValue::Null: each->BindNull(2); break;
        }
        ASSERT_TRUE(each->Execute()) << c.what << ": " << lastError(each.get());
        EXPECT_EQ(cell(id, "A"), std::make_pair(std::string(c.type), c.text)) << c.what << ", value by value";
    }
}

// A run binds every parameter of the statement: what an earlier run bound, whose texts are gone
// by now, never reaches a later step. Under the sanitizers a stale text read is a use after free.
TEST_F(DBBind, ParametersOfAnEarlierRunNeverReachTheNext) {
    ComPtr<IDBCommand> cmd = command("INSERT INTO P (ID, A, B, C) VALUES (?, ?, ?, ?)");
    const ComPtr<IDBRowRun> run = rowRun(cmd.get());
    ASSERT_TRUE(run);
    auto wholeRow = [&](std::int64_t id) {
        auto a = std::make_unique<std::string>(40, 'a'), b = std::make_unique<std::string>(40, 'b');
        const DBRowValue row[] = {intValue(id), textValue(*a), textValue(*b), textValue(*a)};
        EXPECT_TRUE(run->ExecuteRow(row, 4)) << lastError(cmd.get());
    };
    const std::pair<std::string, std::string> null{"null", ""};
    wholeRow(1);
    // Fewer values: the rest are NULL.
    const DBRowValue shortRow[] = {intValue(2)};
    ASSERT_TRUE(run->ExecuteRow(shortRow, 1)) << lastError(cmd.get());
    EXPECT_EQ(cell(2, "A"), null);
    EXPECT_EQ(cell(2, "C"), null);
    // Value by value after a whole row: the slots not set are NULL, not the row's texts.
    wholeRow(3);
    cmd->BindInt64(1, 4);
    cmd->BindText(2, "only A");
    ASSERT_TRUE(cmd->Execute()) << lastError(cmd.get());
    EXPECT_EQ(cell(4, "A"), std::make_pair(std::string("text"), std::string("only A")));
    EXPECT_EQ(cell(4, "B"), null);
    EXPECT_EQ(cell(4, "C"), null);
    // A whole row drops what was bound value by value before it.
    cmd->BindText(3, "left over");
    const DBRowValue idOnly[] = {intValue(5)};
    ASSERT_TRUE(run->ExecuteRow(idOnly, 1)) << lastError(cmd.get());
    EXPECT_EQ(cell(5, "B"), null);
    EXPECT_EQ(cell(1, "C"), std::make_pair(std::string("text"), std::string(40, 'a')));
}

TEST_F(DBBind, FailuresAreToldAndTheNextRowRuns) {
    ComPtr<IDBCommand> cmd = command("INSERT INTO P (ID, D) VALUES (?, ?)");
    const ComPtr<IDBRowRun> run = rowRun(cmd.get());
    ASSERT_TRUE(run);
    const std::string d = "d";
    const DBRowValue first[] = {intValue(1), textValue(d)};
    ASSERT_TRUE(run->ExecuteRow(first, 2));
    struct Case {
        const char* what;
        std::vector<DBRowValue> row;
        const char* message;  // a part of the error told
    };
    DBRowValue badKind = intValue(9);
    badKind.kind = static_cast<DBRowValue::Kind>(7);
    const DBRowValue noText = {DBRowValue::Text, 0, 0, nullptr, 3};
    const Case cases[] = {
        {"a key taken", {intValue(1), textValue(d)}, "UNIQUE"},
        {"NULL where the table refuses it", {intValue(2), nullValue()}, "NOT NULL"},
        {"more values than parameters", {intValue(3), textValue(d), textValue(d)}, "超出语句的参数个数[2]"},
        {"a kind of value that does not exist", {badKind, textValue(d)}, "参数[1]的类型无效"},
        {"a text without bytes", {intValue(4), noText}, "参数[2]的文本无效"},
    };
    std::int64_t next = 10;
    for (const Case& c : cases) {
        EXPECT_FALSE(run->ExecuteRow(c.row.data(), static_cast<int>(c.row.size()))) << c.what;
        EXPECT_NE(lastError(cmd.get()).find(c.message), std::string::npos) << c.what << ": " << lastError(cmd.get());
        std::string err;
        db_->GetLastError(err);
        EXPECT_EQ(err, lastError(cmd.get())) << "the connection tells it too: " << c.what;
        // The same statement takes the next row.
        const DBRowValue good[] = {intValue(next++), textValue(d)};
        EXPECT_TRUE(run->ExecuteRow(good, 2)) << "after " << c.what << ": " << lastError(cmd.get());
        EXPECT_EQ(lastError(cmd.get()), "");
    }
    EXPECT_EQ(scalar(db_.get(), "SELECT count(*) FROM P"), intToStr(1 + static_cast<int>(std::size(cases))));
    EXPECT_FALSE(run->ExecuteRow(nullptr, 2)) << "values missing";

    // A text of several statements takes no values; without them it runs whole.
    ComPtr<IDBCommand> script = command("INSERT INTO P (ID) VALUES (100); INSERT INTO P (ID) VALUES (101)");
    const ComPtr<IDBRowRun> scriptRun = rowRun(script.get());
    const DBRowValue one[] = {intValue(1)};
    EXPECT_FALSE(scriptRun->ExecuteRow(one, 1));
    EXPECT_EQ(lastError(script.get()), "带参数的SQL只能包含一条语句");
    EXPECT_TRUE(scriptRun->ExecuteRow(nullptr, 0)) << lastError(script.get());
    EXPECT_EQ(script->GetRowsAffected(), 2);
    ComPtr<IDBCommand> none;
    db_->NewCommand(0, none);
    EXPECT_FALSE(rowRun(none.get())->ExecuteRow(one, 1));
    EXPECT_EQ(lastError(none.get()), "SQL语句为空");
}

// Statements of one connection are used from two threads (a dictionary loads on its own thread):
// whole rows on one command from both and on a new command for each row (its statement taken
// from the connection's cache and given back), and value by value on commands of their own, with
// texts that are gone right after each call. Every row keeps its own values.
TEST_F(DBBind, TwoThreadsOnOneConnection) {
    constexpr int kRows = 100;
    const std::string sql = "INSERT INTO P (ID, A, B) VALUES (?, ?, ?)";
    ComPtr<IDBCommand> shared = command(sql);
    const ComPtr<IDBRowRun> sharedRun = rowRun(shared.get());
    ASSERT_TRUE(sharedRun);
    // Row `id`: A is its mark and padding that varies, B three times the id.
    auto mark = [](std::int64_t id) { return "甲" + intToStr(id) + std::string(static_cast<std::size_t>(id % 40), 'x'); };
    auto writer = [&](std::int64_t base) {
        ComPtr<IDBCommand> own = command(sql);
        for (std::int64_t id = base; id < base + 3 * kRows; id += 3) {
            {
                const std::string a = mark(id);
                const DBRowValue row[] = {intValue(id), textValue(a), intValue(id * 3)};
                EXPECT_TRUE(sharedRun->ExecuteRow(row, 3)) << lastError(shared.get());
            }
            {
                ComPtr<IDBCommand> fresh = command(sql);
                const std::string a = mark(id + 1);
                const DBRowValue row[] = {intValue(id + 1), textValue(a), intValue((id + 1) * 3)};
                EXPECT_TRUE(rowRun(fresh.get())->ExecuteRow(row, 3)) << lastError(fresh.get());
            }
            own->BindInt64(1, id + 2);
            own->BindText(2, mark(id + 2));
            own->BindInt64(3, (id + 2) * 3);
            EXPECT_TRUE(own->Execute()) << lastError(own.get());
        }
    };
    std::thread other(writer, 100000);
    writer(200000);
    other.join();
    EXPECT_EQ(scalar(db_.get(), "SELECT count(*) FROM P"), intToStr(6 * kRows));
    EXPECT_EQ(scalar(db_.get(), "SELECT count(*) FROM P WHERE B = ID * 3 AND A LIKE '甲' || ID || '%' AND "
                                "length(A) = 1 + length(ID) + ID % 40"),
              intToStr(6 * kRows));
}

// The connection closed on another thread (a log-out, a change of password) while a loop runs
// whole rows: the close waits for the row in hand, and the next row opens the connection again.
TEST_F(DBBind, AConnectionClosedOnAnotherThreadWaitsForTheRowInHand) {
    constexpr int kRows = 40, kCloses = 4;
    ComPtr<IDBCommand> cmd = command("INSERT INTO P (ID, A) VALUES (?, ?)");
    const ComPtr<IDBRowRun> run = rowRun(cmd.get());
    ASSERT_TRUE(run);
    ComPtr<IDBConnection> connection;
    db_->GetConnectionObject(connection);
    std::atomic<int> done{0};
    std::thread closer([&] {
        // Each close once the loop has moved on since the last.
        for (int k = 1; k <= kCloses; ++k) {
            while (done.load() < k * kRows / (kCloses + 1)) std::this_thread::yield();
            connection->SetConnected(false);
        }
    });
    for (int i = 1; i <= kRows; ++i) {
        const std::string a = "行" + intToStr(i);
        const DBRowValue row[] = {intValue(i), textValue(a)};
        EXPECT_TRUE(run->ExecuteRow(row, 2)) << i << ": " << lastError(cmd.get());
        done.store(i);
    }
    closer.join();
    EXPECT_EQ(scalar(db_.get(), "SELECT count(*) FROM P WHERE A = '行' || ID"), intToStr(kRows));
}

}  // namespace
}  // namespace qwt::test
