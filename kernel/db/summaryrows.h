#pragma once
// A table of per-item summary rows (one per agent, income month and income item) whose columns
// are the published properties of its row record: the statements that read and write a row, every
// value bound, amounts with two decimals as the totals are shown.
#include <cstdint>
#include <exception>
#include <string>

#include "kernel/com/com.h"
#include "kernel/bo/businessobject.h"
#include "kernel/db/declarestore.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"

namespace qwt {

class SummaryRowTable {
public:
    explicit SummaryRowTable(std::string table) : table_(std::move(table)) {}
    const std::string& name() const { return table_; }
    // "SELECT * FROM <table> WHERE KJYWRID = ? AND SDYF = ? AND SDXM = ?", bound with Key.
    std::string SelectRowSql() const;
    // The row's key values (agent, month, item) in that order.
    BoundValues Key(IBusinessObject* row) const;
    // The statement of the save type ("INSERT", "UPDATE", "DELETE") with its values; false for
    // any other type. Raises std::invalid_argument for an amount whose text does not parse.
    bool Statement(IBusinessObject* row, const std::string& saveType, std::string& sql, BoundValues& values) const;

    // Writes the row by the SAVETYPE of params (an INSERT of a key that has its row becomes the
    // row's update) on command, or on a new command of db when none is given. 0, or -1 with code 1
    // and "数据查询出错。", "数据保存出错。" or the refused save type in error, the statement and the
    // database's reason logged after "<tag>.SaveObject报错：".
    std::int32_t Save(IDBMechanism* db, IBusinessObject* row, const std::string& params, IDBCommand* command,
                      IErrorInfo* error, const std::string& tag) const;

private:
    std::string table_;
};

// The index of the row of a summary list whose key (agent, month, item) is wanted's; -1 for none.
// rowAt(i) gives the list's i-th row as Row (none for another kind of record).
template <class Row, class RowAt>
int SummaryRowIndex(Row* wanted, int count, RowAt&& rowAt) {
    if (!wanted) return -1;
    auto text = [](Row* row, void (Row::*getter)(std::string&)) {
        std::string out;
        (row->*getter)(out);
        return out;
    };
    const std::string sdyf = text(wanted, &Row::GetSDYF);
    const std::string sdxm = text(wanted, &Row::GetSDXM);
    for (int i = 0; i < count; ++i) {
        auto row = rowAt(i);
        if (row && row->GetKJYWRID() == wanted->GetKJYWRID() && text(row.get(), &Row::GetSDYF) == sdyf &&
            text(row.get(), &Row::GetSDXM) == sdxm)
            return i;
    }
    return -1;
}

// What a summary-row manager does with an exception it caught: "[<tag>.<operation>]<what>"
// logged and set (when there is an error record) with code 1000001; -1.
std::int32_t SummaryRowsCaught(IErrorInfo* error, const std::string& tag, const char* operation, const char* what);

// The frame of a summary-row manager's operation: traced as "<tag>.<operation>", an exception body
// raises reported by SummaryRowsCaught.
template <class Body>
std::int32_t RunSummaryOperation(IErrorInfo* error, const std::string& tag, const char* operation, Body&& body) {
    TraceScope trace(tag + "." + operation);
    try {
        return body();
    } catch (const std::exception& e) {
        return SummaryRowsCaught(error, tag, operation, e.what());
    }
}

// sql, bound with values, opened on a new query of db; none when it cannot be, with
// "<logPrefix><sql>，原因：<reason>" logged and code 1 "数据查询出错。" set.
ComPtr<IDBQuery> OpenSummaryRows(IDBMechanism* db, const std::string& sql, const BoundValues& values,
                                 const std::string& logPrefix, IErrorInfo* error);

// The rows of an opened query, each made by readRow(query), in a new List (its interface IList)
// made at the first row; none when there are none. The query is closed after the last.
template <class List, class IList, class ReadRow>
ComPtr<IList> ReadSummaryList(IDBQuery* query, ReadRow&& readRow) {
    ComPtr<IList> list;
    for (; !query->Eof(); query->Next()) {
        if (!list) list = makeCom<List>();
        list->Add(readRow(query).get());
    }
    query->Close();
    return list;
}

// Writes count rows, saveRow(index, command) each on a new command of db, in one transaction
// (joining the caller's): it stops at the first row not written and commits only when the last
// row written gave 0, so an empty list gives -1 and writes nothing.
template <class SaveRow>
std::int32_t SaveSummaryRows(IDBMechanism* db, int count, SaveRow&& saveRow) {
    TransactionGuard transaction(db);
    std::int32_t result = -1;
    for (int i = 0; i < count; ++i) {
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        result = saveRow(i, command.get());
        if (result != 0) break;
    }
    if (result == 0) transaction.commit();
    return result;
}

// The operations every family's summary-row manager shares over its table: the row of a key, the
// rows of a month and the saves, each run as RunSummaryOperation under the manager's tag. The
// family gives its row class (RowImpl, published as IRow), its list (ListImpl as IList), its
// database and its current agent.
template <class IRow, class RowImpl, class IList, class ListImpl>
class SummaryRowManagerOps {
public:
    using Database = ComPtr<IDBMechanism> (*)();
    using Agent = std::int64_t (*)();
    SummaryRowManagerOps(std::string table, std::string tag, Database database, Agent agent)
        : table_(std::move(table)), tag_(std::move(tag)), database_(database), agent_(agent) {}

    // The stored row of (the current agent, sdyf, sdxm); without one a new row of the key that
    // fresh(row, agent) fills, nothing written.
    template <class Fresh>
    std::int32_t Row(IErrorInfo* error, const std::string& sdyf, const std::string& sdxm, ComPtr<IRow>& out,
                     Fresh&& fresh) const {
        out = nullptr;
        return RunSummaryOperation(error, tag_, "GetSBCBItem", [&]() -> std::int32_t {
            const std::int64_t agent = agent_();
            ComPtr<IDBMechanism> db = database_();
            ComPtr<IDBQuery> query =
                OpenSummaryRows(db.get(), table_.SelectRowSql(), {agent, sdyf, sdxm}, tag_ + ".GetSBCBItems报错：", error);
            if (!query) return -1;
            auto row = makeCom<RowImpl>();
            if (!query->Eof())
                FillDeclareRecord(query.get(), row.get());
            else
                fresh(row.get(), agent);
            query->Close();
            out = ComPtr<IRow>(static_cast<IRow*>(row.get()));
            return 0;
        });
    }
    // The current agent's rows of sdyf; none when there are none.
    std::int32_t Rows(IErrorInfo* error, const std::string& sdyf, ComPtr<IList>& out) const {
        out = nullptr;
        return RunSummaryOperation(error, tag_, "GetSBCBItems", [&]() -> std::int32_t {
            ComPtr<IDBMechanism> db = database_();
            ComPtr<IDBQuery> query = OpenSummaryRows(db.get(), "SELECT * FROM " + table_.name() + " WHERE KJYWRID = ? AND SDYF = ?",
                                                     {agent_(), sdyf}, tag_ + ".GetSBCBItems报错：", error);
            if (!query) return -1;
            out = ReadSummaryList<ListImpl, IList>(query.get(), [](IDBQuery* q) {
                auto row = makeCom<RowImpl>();
                FillDeclareRecord(q, row.get());
                return ComPtr<IRow>(static_cast<IRow*>(row.get()));
            });
            return 0;
        });
    }
    // Writes one row by the SAVETYPE of params (see SummaryRowTable::Save).
    std::int32_t Save(IErrorInfo* error, IRow* row, const std::string& params, IDBCommand* command) const {
        return RunSummaryOperation(error, tag_, "SaveObject", [&]() -> std::int32_t { return save(error, row, params, command); });
    }
    // Writes count rows, rowAt(i) each, in one transaction (inside a caller's, a savepoint: a
    // failure takes back only these rows); an empty list writes nothing and says so.
    template <class RowAt>
    std::int32_t SaveAll(IErrorInfo* error, int count, const std::string& params, RowAt&& rowAt) const {
        return RunSummaryOperation(error, tag_, "SaveObjects", [&]() -> std::int32_t {
            ComPtr<IDBMechanism> db = database_();
            if (count == 0) error->SetError(1, "没有需要保存的申报从表记录。");
            return SaveSummaryRows(db.get(), count, [&](int i, IDBCommand* command) {
                ComPtr<IRow> row = rowAt(i);
                return save(error, row.get(), params, command);
            });
        });
    }

private:
    std::int32_t save(IErrorInfo* error, IRow* row, const std::string& params, IDBCommand* command) const {
        if (!row) {
            error->SetError(1, "申报从表记录为空，无法保存。");
            return -1;
        }
        return table_.Save(database_().get(), row, params, command, error, tag_);
    }

    SummaryRowTable table_;
    std::string tag_;
    Database database_;
    Agent agent_;
};

// A family's summary-row manager: its interface IManager over SummaryRowManagerOps. The family
// names its table, log tag, database and current agent, and how a row of a key without a stored
// row starts (freshRow) and how its list gives a row (listRow).
template <class IManager, class IRow, class RowImpl, class IList, class ListImpl>
class SummaryRowManager : public BusinessObject<IManager> {
public:
    using Ops = SummaryRowManagerOps<IRow, RowImpl, IList, ListImpl>;
    SummaryRowManager(std::string table, std::string tag, typename Ops::Database database, typename Ops::Agent agent)
        : error_(CreateErrorInfo()), ops_(std::move(table), std::move(tag), database, agent) {
        if (!error_) throw ServiceError("创建错误信息对象失败！");
    }

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void NewSBCBItem(ComPtr<IRow>& out) override { out = makeCom<RowImpl>(); }
    void NewSBCBItems(ComPtr<IList>& out) override { out = makeCom<ListImpl>(); }
    std::int32_t GetSBCBItem(ComPtr<IRow>& out, const std::string& sdyf, const std::string& sdxm) override {
        // No row yet: a zero record of the key, nothing written.
        return ops_.Row(error_.get(), sdyf, sdxm, out,
                        [&](RowImpl* row, std::int64_t agent) { freshRow(row, agent, sdyf, sdxm); });
    }
    std::int32_t GetSBCBItems(ComPtr<IList>& out, const std::string& sdyf) override {
        return ops_.Rows(error_.get(), sdyf, out);
    }
    std::int32_t SaveObject(IRow* row, const std::string& params, IDBCommand* command) override {
        return ops_.Save(error_.get(), row, params, command);
    }
    std::int32_t SaveObjects(IList* rows, const std::string& params) override {
        return ops_.SaveAll(error_.get(), rows ? rows->GetCount() : 0, params,
                            [&](int i) { return listRow(rows, i); });
    }

protected:
    // The key of a row not stored yet; the family adds its own defaults.
    virtual void freshRow(RowImpl* row, std::int64_t agent, const std::string& sdyf, const std::string& sdxm) {
        row->SetKJYWRID(static_cast<std::int32_t>(agent));
        row->SetSDYF(sdyf);
        row->SetKJYF(sdyf);
        row->SetSDXM(sdxm);
    }
    virtual ComPtr<IRow> listRow(IList* rows, int index) = 0;

private:
    ComPtr<IErrorInfo> error_;  // owned, for the manager's life
    Ops ops_;
};

}  // namespace qwt
