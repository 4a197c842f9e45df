/*
 * Carries bound statements to the database and turns what comes back into amounts, texts and whole
 * numbers. Values travel as SqlValues through one binding routine for queries and commands alike.
 * Columns come back through valueAt or valueOf and a shared set of converters, so reading by
 * position and RowReader treat NULL and missing columns alike. CalcDB checks the schema before
 * handing out the connection, and NewCalcCommand goes through it. The remaining helpers look up
 * the agent, month and payees, build row keys and report failures.
 */
#include "wagetax/core/calc/calcsql.h"

#include <cctype>
#include <cmath>
#include <unordered_map>
#include <exception>
#include <random>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/db/storedvalues.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax {

// A leading digit is refused as well as an empty name: "KC6W" passes, "6W" and "A;B" do not. The
// casts to unsigned char matter because the ctype functions are undefined for negative values,
// which bytes above 127 can be as plain char.
bool IsPlainIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

namespace {

// The values bound as they stand: copying them into the kernel's bound values first cost over a
// hundredth of a month's run.
void bindAll(IDBParams* target, const SqlValues& values) {
    ParamBinder binder(target);
    // Position is the only link between a value and its "?", so the vector must follow the order
    // of the placeholders in the statement.
    for (const auto& v : values) {
        // Text is the fallback branch: a further alternative added to SqlValue without a branch
        // here would make std::get throw.
        if (const auto* i = std::get_if<std::int64_t>(&v))
            binder.integer(*i);
        else if (const auto* c = std::get_if<Currency>(&v))
            binder.real(StoredReal(*c));
        else
            binder.text(std::get<std::string>(v));
    }
}

ComPtr<IDBValue> valueAt(IDBRecord* record, int index) {
    ComPtr<IDBValue> value;
    if (!record || !record->GetValueByIndex(index, value)) return {};
    return value;
}

ComPtr<IDBValue> valueOf(IDBRecord* record, const std::string& column) {
    ComPtr<IDBValue> value;
    if (!record || !record->GetValueByName(column, value)) return {};
    return value;
}

Currency amountFrom(IDBValue* value) { return StoredAmount(value); }

std::string textFrom(IDBValue* value) {
    std::string text;
    if (value && !value->IsNull()) value->AsText(text);
    return text;
}

std::int64_t integerFrom(IDBValue* value) { return value && !value->IsNull() ? value->AsInt64() : 0; }

}  // namespace

bool IsContinuousLabour(const std::string& sdzm) {
    // An empty code is answered here, so it never matches, whatever the dictionary returns.
    if (sdzm.empty()) return false;
    return IsItemCode(sdzm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM, &ISDXMCodeDict::Get0489DM});
}

bool IsOneOffLabour(const std::string& sdzm) {
    if (sdzm.empty()) return false;
    return IsItemCode(sdzm, {&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM});
}

std::int32_t CurrentAgentId() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    return agent ? agent->GetKJYWRID() : 0;
}

ComPtr<INsrItems> LoadedPayees() {
    ComPtr<ITaxNsrManager> manager = TryGetTaxNsrManager();
    // Asked before Init the register would only record an error of its own.
    if (!manager || !manager->IsInitialized()) return {};
    ComPtr<INsrItems> loaded;
    manager->GetNsrItems(loaded);
    return loaded;
}

std::string MaskedPayeeId(const std::string& nsrid) {
    // Up to four characters are starred whole, since keeping the last four would show the entire
    // id, and size() - 4 would wrap around below four. An 18-character id gives 14 stars and its
    // last four characters.
    if (nsrid.size() <= 4) return std::string(nsrid.size(), '*');
    return std::string(nsrid.size() - 4, '*') + nsrid.substr(nsrid.size() - 4);
}

std::string CalcMonth() { return DeclarationMonth(); }

std::string SystemIncomeMonth() {
    std::string month;
    ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
    if (periods) periods->GetSDYF(month);
    return month;
}

double StoredReal(Currency amount) { return std::get<double>(StoredMoney(amount)); }

void BindBound(IDBParams* target, const SqlValues& values) { bindAll(target, values); }

bool OpenBound(IDBQuery* query, const std::string& sql, const SqlValues& values, std::string& error) {
    // The lambda holds the values by reference, so binding has to happen before this call returns.
    return OpenQueryWith(query, sql, [&](IDBParams* target) { bindAll(target, values); }, error);
}

bool ExecBound(IDBCommand* command, const std::string& sql, const SqlValues& values, std::string& error) {
    return ExecCommandWith(command, sql, [&](IDBParams* target) { bindAll(target, values); }, error);
}

Currency AmountAt(IDBRecord* record, int index) { return amountFrom(valueAt(record, index).get()); }
Currency AmountOf(IDBValue* value) { return amountFrom(value); }
std::string TextAt(IDBRecord* record, int index) { return textFrom(valueAt(record, index).get()); }

// With a null query the record stays empty: valid() is false and reads by name find no value.
RowReader::RowReader(IDBQuery* query) {
    if (query) query->GetRecord(record_);
}

// Finds the column among those already asked for, or looks it up and appends it. A missing column
// is kept too, as a null value, so the record is not searched for it again. The slot is an index,
// not a pointer, and so survives growth of the vector.
RowReader::Slot RowReader::slot(const std::string& column) {
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (values_[i].first == column) return Slot{i};
    values_.emplace_back(column, valueOf(record_.get(), column));
    return Slot{values_.size() - 1};
}

// The pointer is borrowed: values_ keeps the reference that owns it, so it must not outlive the
// reader.
IDBValue* RowReader::value(const std::string& column) { return values_[slot(column).at].second.get(); }

// The index is not range-checked: a slot must come from slot() of this same reader.
Currency RowReader::amount(Slot slot) { return amountFrom(values_[slot.at].second.get()); }
std::string RowReader::text(Slot slot) { return textFrom(values_[slot.at].second.get()); }
std::int64_t RowReader::integer(Slot slot) { return integerFrom(values_[slot.at].second.get()); }

Currency RowReader::amount(const std::string& column) { return amountFrom(value(column)); }
std::string RowReader::text(const std::string& column) { return textFrom(value(column)); }
std::int64_t RowReader::integer(const std::string& column) { return integerFrom(value(column)); }

std::int64_t IntegerAt(IDBRecord* record, int index) { return integerFrom(valueAt(record, index).get()); }

ComPtr<IDBMechanism> CalcDB() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    // Raising here instead of returning null lets callers such as NewCalcCommand use the result
    // directly.
    if (!db) throw ServiceError("创建数据库访问接口失败！");
    EnsureWagetaxSchema(db.get());
    return db;
}

std::string CalcTag(const std::string& operation) { return "TYKYJTaxCalcManager." + operation; }

std::int32_t ReportCaught(IErrorInfo* error, const std::string& tag, const std::string& what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    if (error) error->SetError(kCaughtException, text);
    return -1;
}

std::string MessageOf(IErrorInfo* error) {
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

// AdvanceProgress uses its view without a null check, so an optional progress pointer has to be
// replaced here before it gets there.
ComPtr<IProgressView> ViewOr(IProgressView* progress) {
    return progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
}

ListRowInsert::Statement::Statement(IDBMechanism* db, const std::string& sql) {
    if (db) db->NewCommand(0, command);
    if (!command) return;
    command->AddSQL(sql);
    // The row interface is optional: ready() looks only at the two commands, and ExecPreparedRow
    // receives a null rowRun when the engine's command does not offer it.
    rowRun = queryAs<IDBRowRun>(command.get());
}

ListRowInsert::ListRowInsert(IDBMechanism* db, const std::string& insertSql, const std::string& replaceSql)
    : insert_(db, insertSql), replace_(db, replaceSql) {}

bool ListRowInsert::run(const std::vector<DBRowValue>& row, std::string& error) {
    // Any failure of the plain insert leads to the replacing one, not only a duplicate key. For
    // 100 rows of which 3 keys are stored already, 103 statements run and replaced() answers 3; a
    // row that fails both ways is not counted.
    if (ExecPreparedRow(insert_.command.get(), insert_.rowRun.get(), row, error)) return true;
    if (!ExecPreparedRow(replace_.command.get(), replace_.rowRun.get(), row, error)) return false;
    ++replaced_;
    return true;
}

ComPtr<IDBCommand> NewCalcCommand() {
    ComPtr<IDBCommand> command;
    CalcDB()->NewCommand(0, command);
    return command;
}

int RandomBelow(int bound) {
    // Keeps the distribution's range valid: a bound of 0 would otherwise ask for 0 to -1, which is
    // undefined. A bound of 5 gives 0 to 4.
    if (bound < 2) return 0;
    static std::minstd_rand engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, bound - 1)(engine);
}

// The item must not be null: it is used unchecked, unlike the record readers above.
CalcItemKey KeyOf(IYKYJCalcItem* item) {
    CalcItemKey key;
    item->GetSDXM(key.sdxm);
    item->GetSDZM(key.sdzm);
    item->GetSDYF(key.sdyf);
    item->GetNSRID(key.nsrid);
    item->GetWYID(key.wyid);
    return key;
}

}  // namespace qwt::wagetax
