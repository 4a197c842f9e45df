// The write statements of the thirteen income types against the real tables: every stored column
// goes in and comes back, an UPDATE and a DELETE find exactly the record's row, and a record whose
// key moved in memory finds none.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/db/dbschema.h"
#include "kernel/db/sqlbind.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/db/storedvalues.h"
#include "kernel/rtl/datetime.h"
#include "kernel/tests/support/query_lines.h"
#include "nonres/core/managers/layouts.h"
#include "nonres/core/schema.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {
namespace {

constexpr const char* kPayee = "P-STMT";

// One stored row: column -> text; a NULL column is absent.
using StoredRow = std::map<std::string, std::string>;

struct StatementCase {
    ManagerKind kind;
    const char* sdxm;
};

// Every type once; labour remuneration with a commission (rows by period) and with general labour
// (rows by WYID).
const StatementCase kStatementCases[] = {
    {ManagerKind::WJRZCGZXJ, "0102"}, {ManagerKind::WJRYSYJJ, "0104"}, {ManagerKind::JCLDHTYCXBC, "0108"},
    {ManagerKind::GPQQXQSR, "0109"},  {ManagerKind::LWBC, "0402"},     {ManagerKind::LWBC, "0401"},
    {ManagerKind::GCSD, "0500"},      {ManagerKind::TXQSYFSD, "0600"}, {ManagerKind::LGH, "0799"},
    {ManagerKind::QTCCZL, "0801"},    {ManagerKind::CCZRSD, "0905"},   {ManagerKind::ORSD, "1002"},
    {ManagerKind::QNJ, "0103"},       {ManagerKind::SSDYXSYYLJ, "0114"},
};

class ItemStatementsTest : public ::testing::TestWithParam<StatementCase> {
protected:
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        db_ = TestEnv::get().db();
        ASSERT_TRUE(db_);
        EnsureNonresSchema(db_.get());
        db_->NewCommand(0, command_);
        ASSERT_TRUE(command_);
        clear();
    }
    void TearDown() override {
        if (command_) clear();
    }

    void clear() {
        std::string error;
        for (const char* table : {kLabourTable, kNonLabourTable})
            ASSERT_TRUE(ExecCommand(command_.get(), std::string("DELETE FROM ") + table + " WHERE NSRID=?",
                                    {std::string(kPayee)}, error))
                << error;
    }

    // Runs the statement; the rows it touched, -1 when it failed.
    int run(const SaveStatement& s) {
        std::string error;
        if (!ExecCommand(command_.get(), s.sql, s.values, error)) {
            ADD_FAILURE() << s.sql << ": " << error;
            return -1;
        }
        return command_->GetRowsAffected();
    }

    // The rows of the test's payee in the order they were written, each column as its text
    // (none for NULL); `each` also sees every column's value while the row is current.
    std::vector<StoredRow> rows(const NonresItemLayout& layout,
                                const std::function<void(const std::string&, IDBValue*)>& each = {}) {
        std::vector<StoredRow> out;
        ComPtr<IDBQuery> query;
        db_->NewQuery(0, query);
        std::string error;
        EXPECT_TRUE(OpenQuery(query.get(), std::string("SELECT * FROM ") + layout.table + " WHERE NSRID=? ORDER BY rowid",
                              {std::string(kPayee)}, error))
            << error;
        for (; !query->Eof(); query->Next()) {
            ComPtr<IDBRecord> record;
            query->GetRecord(record);
            StoredRow row;
            for (int i = 0; i < record->GetFieldCount(); ++i) {
                std::string name;
                record->GetFieldName(i, name);
                ComPtr<IDBValue> value;
                record->GetValueByIndex(i, value);
                if (value && !value->IsNull()) value->AsText(row[name]);
                if (each) each(name, value.get());
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    ComPtr<IDBMechanism> db_;
    ComPtr<IDBCommand> command_;
};

void setProp(IQWT_FJM_TaxItem* item, const char* prop, const PropValue& value) {
    auto& object = *item->GetObject();
    const PropInfo* info = object.props().find(prop);
    ASSERT_TRUE(info && info->writable()) << prop;
    info->set(object, value);
}

// Gives every stored column of the record a value of its own; amounts step by 1.01 so that a
// column written into another's place shows.
void fill(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item, const char* sdxm, INsrItem* payee) {
    int step = 0;
    for (const auto& c : layout.columns) {
        ++step;
        const std::string column = c.column;
        if (column == "KJYWRID")
            setProp(item, c.prop, std::int64_t{TestEnv::AgentId});
        else if (column == "NSRID")
            setProp(item, c.prop, std::string(kPayee));
        else if (column == "SDXM")
            setProp(item, c.prop, std::string(sdxm));
        else if (column == "SDYF" || column == "KJYF")
            setProp(item, c.prop, std::string("201903"));
        else if (column == "WYID")
            setProp(item, c.prop, std::string("W-ONE"));
        else if (column == "QSRQ")
            setProp(item, c.prop, encodeDate(2019, 3, 1));
        else if (column == "ZZRQ")
            setProp(item, c.prop, encodeDate(2019, 3, 31));
        else if (c.kind == StoredKind::Text)
            setProp(item, c.prop, std::string("文本") + column);
        else if (c.kind == StoredKind::Integer)
            setProp(item, c.prop, std::int64_t{step});
        else if (c.kind == StoredKind::Amount)
            setProp(item, c.prop, Currency::fromRaw(10100 * step));
    }
    item->SetNsr(payee);
}

// What the row must hold for each column, read from the record as it stands.
void expectRowHolds(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item, const StoredRow& row) {
    auto& object = *item->GetObject();
    for (const auto& c : layout.columns) {
        const auto found = row.find(c.column);
        const std::string text = found == row.end() ? "" : found->second;
        switch (c.kind) {
            case StoredKind::Integer:
                EXPECT_EQ(text, std::to_string(std::get<std::int64_t>(object.getValue(c.prop)))) << c.column;
                break;
            case StoredKind::Text:
                EXPECT_EQ(text, std::get<std::string>(object.getValue(c.prop))) << c.column;
                break;
            case StoredKind::Date:
                EXPECT_EQ(text, dateToStr(std::get<TDateTime>(object.getValue(c.prop)))) << c.column;
                break;
            case StoredKind::Amount:
                EXPECT_EQ(Currency::parse(text), std::get<Currency>(object.getValue(c.prop))) << c.column << " " << text;
                break;
            case StoredKind::ZeroAmount:
                EXPECT_EQ(Currency::parse(text), Currency()) << c.column << " " << text;
                break;
        }
    }
}

TEST_P(ItemStatementsTest, EveryStoredColumnGoesInAndComesBack) {
    const auto& c = GetParam();
    const auto& layout = LayoutOf(c.kind);
    ASSERT_EQ(layout.kind, c.kind);
    auto payee = NewPayee(kPayee, "语句甲");
    auto item = layout.newRecord();
    ASSERT_TRUE(layout.isOwnRecord(item.get()));
    fill(layout, item.get(), c.sdxm, payee.get());

    ASSERT_EQ(run(InsertStatement(layout, item.get())), 1);
    // Read back as the loader does: the common columns by the base, the type's own ones here.
    auto back = layout.newRecord();
    auto stored = rows(layout, [&](const std::string& name, IDBValue* value) {
        if (!IsCommonStoredColumn(name)) return ReadOwnColumn(layout, name, value, back.get());
        std::string text;
        if (value && !value->IsNull() && back->HasProperty(name)) {
            value->AsText(text);
            back->SetPropValueByName(name, text);
        }
    });
    ASSERT_EQ(stored.size(), 1u);
    expectRowHolds(layout, item.get(), stored[0]);
    for (const auto& col : layout.columns) {
        if (col.kind == StoredKind::ZeroAmount) continue;
        std::string want, got;
        item->GetPropValueByName(col.prop, want);
        back->GetPropValueByName(col.prop, got);
        EXPECT_EQ(got, want) << col.column;
    }
}

TEST_P(ItemStatementsTest, UpdateAndDeleteFindOnlyTheRecordsRow) {
    const auto& c = GetParam();
    const auto& layout = LayoutOf(c.kind);
    auto payee = NewPayee(kPayee, "语句甲");
    auto item = layout.newRecord();
    fill(layout, item.get(), c.sdxm, payee.get());
    ASSERT_EQ(run(InsertStatement(layout, item.get())), 1);

    // A second row of the payee that the record's key tells apart: another WYID where rows are
    // kept by it, else another period of the month.
    auto sibling = layout.newRecord();
    fill(layout, sibling.get(), c.sdxm, payee.get());
    const bool byWyid = layout.identity == RowIdentity::Wyid || layout.identity == RowIdentity::NonLabour ||
                        (layout.identity == RowIdentity::LabourMix && std::string(c.sdxm) == "0401");
    if (byWyid)
        sibling->SetPropValueByName("WYID", "W-TWO");
    else
        setProp(sibling.get(), "QSRQ", encodeDate(2019, 3, 2));
    ASSERT_EQ(run(InsertStatement(layout, sibling.get())), 1);

    // Every amount changes; the update writes them all to the record's row only.
    for (const auto& col : layout.columns)
        if (col.kind == StoredKind::Amount) setProp(item.get(), col.prop, Currency::fromRaw(30000));
    item->SetPropValueByName("BZ", "改过");
    ASSERT_EQ(run(UpdateStatement(layout, item.get())), 1);
    auto stored = rows(layout);
    ASSERT_EQ(stored.size(), 2u);
    expectRowHolds(layout, item.get(), stored[0]);
    expectRowHolds(layout, sibling.get(), stored[1]);

    // A key moved in memory finds no row: the update never rewrites the key.
    auto moved = layout.newRecord();
    moved->CopyFrom(item.get());
    moved->SetNsr(payee.get());
    if (byWyid)
        moved->SetPropValueByName("WYID", "W-NONE");
    else
        setProp(moved.get(), "QSRQ", encodeDate(2019, 3, 5));
    EXPECT_EQ(run(UpdateStatement(layout, moved.get())), 0);
    EXPECT_EQ(run(DeleteStatement(layout, moved.get())), 0);

    ASSERT_EQ(run(DeleteStatement(layout, item.get())), 1);
    stored = rows(layout);
    ASSERT_EQ(stored.size(), 1u);
    expectRowHolds(layout, sibling.get(), stored[0]);
}

std::string caseName(const ::testing::TestParamInfo<StatementCase>& info) {
    return LayoutOf(info.param.kind).className + std::string("_") + info.param.sdxm;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ItemStatementsTest, ::testing::ValuesIn(kStatementCases), caseName);

TEST(ItemStatements, NonLabourUpdateNeedsThePayeeRecord) {
    QWT_REQUIRE_NRENV();
    const auto& layout = LayoutOf(ManagerKind::ORSD);
    auto item = layout.newRecord();
    fill(layout, item.get(), "1002", nullptr);
    EXPECT_THROW(UpdateStatement(layout, item.get()), std::runtime_error);
}

TEST(ItemStatements, ARecordOfAnotherTypeHasNoStatement) {
    QWT_REQUIRE_NRENV();
    // The compensation record has no SYGS: the wage statements cannot be built from it.
    auto other = LayoutOf(ManagerKind::JCLDHTYCXBC).newRecord();
    EXPECT_FALSE(LayoutOf(ManagerKind::WJRZCGZXJ).isOwnRecord(other.get()));
    EXPECT_THROW(InsertStatement(LayoutOf(ManagerKind::WJRZCGZXJ), other.get()), std::runtime_error);
}

// A database of the version before the index by payee gains it, and one payee's labour rows over a
// year are then found through it rather than through the month index.
TEST(NonresSchema, AnEarlierDatabaseGainsTheIndexByPayee) {
    QWT_REQUIRE_NRENV();
    auto db = TestEnv::get().db();
    ASSERT_TRUE(db);
    EnsureNonresSchema(db.get());
    auto exec = [&](const std::string& sql) {
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        std::string error;
        ASSERT_TRUE(ExecCommand(command.get(), sql, {}, error)) << sql << ": " << error;
    };
    const std::string year = std::string("SELECT * FROM ") + kLabourTable +
                             " WHERE KJYWRID = 12 AND NSRID = 'P1' AND SDYF >= '201901' AND SDYF <= '201912'";
    exec(std::string("DROP INDEX IX_") + kLabourTable + "_PAYEE");
    RecordSchemaVersion(db.get(), kNonresSchemaName, 2);
    EXPECT_EQ(qwt::test::QueryPlan(db.get(), year).find("_PAYEE"), std::string::npos);
    // The owner meets the connection as new when one of its tables has gone: set it aside, then back.
    exec(std::string("ALTER TABLE ") + kNonLabourTable + " RENAME TO NONRES_SETASIDE");
    EnsureNonresSchema(db.get());
    exec(std::string("DROP TABLE ") + kNonLabourTable);
    exec(std::string("ALTER TABLE NONRES_SETASIDE RENAME TO ") + kNonLabourTable);

    EXPECT_EQ(RecordedSchemaVersion(db.get(), kNonresSchemaName), kNonresSchemaVersion);
    const auto plan = qwt::test::QueryPlan(db.get(), year);
    EXPECT_NE(plan.find(std::string("USING INDEX IX_") + kLabourTable + "_PAYEE (KJYWRID=? AND NSRID=?"),
              std::string::npos)
        << plan;
}

}  // namespace
}  // namespace qwt::nonres::test
