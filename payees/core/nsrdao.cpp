/*
 * Creates the two payee tables, turns a query condition into a WHERE clause with bound values, and
 * counts, loads, saves and deletes payees. The field table behind NsrFields drives the columns
 * throughout, so SQL text and values stay in step only while both walk it in the same order.
 * Filters name the main table by the alias z, which count and load supply. Rows belong to one
 * agent (KJYWRID) and are identified within it by NSRID. Writes run in one transaction per call,
 * and database failures surface as exceptions.
 */
#include "payees/core/nsrdao.h"

#include <stdexcept>

#include "kernel/bo/querycondition.h"
#include "kernel/db/dbschema.h"
#include "kernel/db/sqlbind.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "payees/core/nsritem.h"

namespace qwt::payees {

namespace {

// Dates and money fall under TEXT too, which is why the filters below compare dates as strings and
// cast amounts before comparing them.
const char* sqlType(FieldKind k) {
    switch (k) {
        case FieldKind::Int: return "INTEGER";
        default: return "TEXT";
    }
}

// The pointers lead into the table NsrFields returns, so it must outlive them. Table order is
// kept, and save relies on that to match columns with values.
std::vector<const NsrField*> fieldsOf(FieldTable t) {
    std::vector<const NsrField*> out;
    for (const NsrField& f : NsrFields())
        if (f.table == t) out.push_back(&f);
    return out;
}


// load reads the values by position, so this order and the skipping of None fields must match the
// column list built there.
std::string selectList() {
    std::string cols;
    for (const NsrField& f : NsrFields()) {
        if (f.table == FieldTable::None) continue;
        if (!cols.empty()) cols += ", ";
        cols += (f.table == FieldTable::Main ? "z." : "f.");
        cols += f.name;
    }
    return cols;
}

// The stored form of a field: money as plain text, a missing date as NULL.
BoundValue storedValue(const TNsrItem& item, const NsrField& f) {
    switch (f.kind) {
        case FieldKind::Text: return item.text(f.slot);
        case FieldKind::Int: return std::int64_t{item.integer(f.slot)};
        case FieldKind::Date: {
            std::string d = storedDateText(item.date(f.slot));
            if (d.empty()) return nullptr;
            return d;
        }
        case FieldKind::Money: return item.money(f.slot).toPlainString();
    }
    return nullptr;
}

}  // namespace

void EnsurePayeeSchema(IDBMechanism* db) {
    SchemaPlan plan;
    plan.component = kPayeeSchemaName;
    plan.version = kPayeeSchemaVersion;
    plan.failure = "创建纳税人数据表失败：";
    plan.companyTables = {kMainTable, kSupplementTable};
    // The version argument is ignored: each statement is a no-op where its table or index exists,
    // so an existing table keeps the columns it has.
    plan.upgrade = [](SchemaWriter& writer, int) {
        std::string zb = std::string("CREATE TABLE IF NOT EXISTS ") + kMainTable + " (";
        for (const NsrField* f : fieldsOf(FieldTable::Main)) {
            zb += f->name;
            zb += ' ';
            zb += sqlType(f->kind);
            // SQLite accepts NULL in such primary key columns unless they are declared NOT NULL.
            if (std::string_view(f->name) == "KJYWRID" || std::string_view(f->name) == "NSRID") zb += " NOT NULL";
            // Rows written by others without the flag (the start-up migration) take the basic
            // deduction, as a new payee does.
            if (std::string_view(f->name) == "SFKCJCFY") zb += " DEFAULT 1";
            zb += ", ";
        }
        zb += "PRIMARY KEY (KJYWRID, NSRID))";
        writer.exec(zb);
        // One document per agent; numbers compare without regard to letter case, as the lists do.
        writer.exec(std::string("CREATE UNIQUE INDEX IF NOT EXISTS IDX_NSRJCXXZB_ZJ ON ") + kMainTable +
                    " (KJYWRID, ZZLX, ZZHM COLLATE NOCASE)");
        // Matches the order load sorts by within one agent.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IDX_NSRJCXXZB_GH ON ") + kMainTable + " (KJYWRID, GH, NSRID)");
        std::string fb = std::string("CREATE TABLE IF NOT EXISTS ") + kSupplementTable +
                         " (KJYWRID INTEGER NOT NULL, NSRID TEXT NOT NULL, ";
        for (const NsrField* f : fieldsOf(FieldTable::Supplement)) {
            fb += f->name;
            fb += ' ';
            fb += sqlType(f->kind);
            fb += ", ";
        }
        fb += "PRIMARY KEY (KJYWRID, NSRID))";
        writer.exec(fb);
    };
    EnsureComponentSchema(db, plan);
}

// Without a condition the filter selects all payees of the agent. Each clause and its values are
// appended together, because the question marks are bound by position.
SqlFilter BuildFilter(std::int32_t kjywrid, INsrQueryCondition* c, TDateTime today) {
    SqlFilter f;
    f.where = "z.KJYWRID = ?";
    f.params.emplace_back(static_cast<std::int64_t>(kjywrid));
    if (!c) return f;
    // Clauses are joined by AND, so one containing OR must bring its own parentheses.
    auto add = [&f](const std::string& clause, std::initializer_list<SqlParam> values) {
        f.where += " AND " + clause;
        for (const auto& v : values) f.params.push_back(v);
    };
    const bool precise = c->GetPreciseQuery();
    // The column name goes into the SQL text as it is and must be a fixed name; only the value is
    // bound. Empty text means no filter.
    auto textFilter = [&](const char* column, const std::string& value) {
        if (value.empty()) return;
        if (precise)
            add(std::string("z.") + column + " = ?", {value});
        else
            add(std::string("z.") + column + " LIKE ? ESCAPE '\\'", {LikeContainsPattern(value)});
    };
    std::string v;
    c->GetGH(v);
    textFilter("GH", trim(v));
    c->GetXM(v);
    v = trim(v);
    // The loose search also tries the lower-cased text against XM_PY; the precise one matches XM
    // alone.
    if (!v.empty()) {
        if (precise)
            add("z.XM = ?", {v});
        else
            add("(z.XM LIKE ? ESCAPE '\\' OR z.XM_PY LIKE ? ESCAPE '\\')", {LikeContainsPattern(v), LikeContainsPattern(lowerCase(v))});
    }
    c->GetZZLX(v);
    if (!trim(v).empty()) add("z.ZZLX = ?", {trim(v)});
    c->GetZZHM(v);
    v = trim(v);
    // Even the precise match ignores letter case, in line with the unique index on the document
    // number.
    if (!v.empty()) {
        if (precise)
            add("z.ZZHM = ? COLLATE NOCASE", {v});
        else
            add("z.ZZHM LIKE ? ESCAPE '\\'", {LikeContainsPattern(v)});
    }
    c->GetNSRSBH(v);
    textFilter("NSRSBH", trim(v));
    // Both ends of the range are inclusive, and either may be left empty.
    c->GetGH_Q(v);
    if (!v.empty()) add("z.GH >= ?", {v});
    c->GetGH_Z(v);
    if (!v.empty()) add("z.GH <= ?", {v});
    if (c->GetNSRZT() != -1) add("z.NSRZT = ?", {SqlParam(std::int64_t{c->GetNSRZT()})});
    c->GetRZZT(v);
    // These two states arrive as text: "2" filters on 2, while "-1" or text that is no number adds
    // no filter.
    long long n = 0;
    if (tryParseInt(trim(v), n) && n != -1) add("z.RZZT = ?", {SqlParam(std::int64_t{n})});
    c->GetSBZT(v);
    if (tryParseInt(trim(v), n) && n != -1) add("z.SBZT = ?", {SqlParam(std::int64_t{n})});
    if (c->GetSBFS() != -1) add("z.SBFS = ?", {SqlParam(std::int64_t{c->GetSBFS()})});
    c->GetGXSJ_Q(v);
    if (!v.empty()) add("z.GXSJ >= ?", {v});
    c->GetGXSJ_Z(v);
    // An upper bound of ten characters is a day without a time. Compared as text it would sort
    // before any time on that day, so the day's end is appended to keep the last day in the range.
    if (!v.empty()) add("z.GXSJ <= ?", {v.size() == 10 ? v + " 23:59:59" : v});
    // Without the flag the filters below are skipped even when their values are set.
    if (!c->GetHasAdvOption()) return f;

    c->GetGJ(v);
    if (!trim(v).empty()) add("z.GJ = ?", {trim(v)});
    if (c->GetSFGY() != -1) add("z.RZSGLX = ?", {SqlParam(std::int64_t{c->GetSFGY()})});
    if (c->GetXB() != -1) add("z.XB = ?", {std::to_string(c->GetXB())});
    // IFNULL matters for the negated form: with a NULL flag, NULL = 1 is NULL and so is its NOT,
    // which would drop the row from both answers. Read as 0, the row lands in the NOT group.
    const char* flags = "(IFNULL(z.SFCJ, 0) = 1 OR IFNULL(z.SFGL, 0) = 1 OR IFNULL(z.SFLS, 0) = 1)";
    if (c->GetSFCJLSGL() != TQueryCondition::AnyTriState) add(c->GetSFCJLSGL() == 1 ? flags : std::string("NOT ") + flags, {});
    // The cast makes this a comparison of numbers; SQLite would otherwise rank the text '0' above
    // the number 0. A missing value counts as 0.
    const char* investor = "(CAST(IFNULL(z.GRTZE, '0') AS REAL) > 0 OR CAST(IFNULL(z.GRTZBL, '0') AS REAL) > 0)";
    if (c->GetSFGDTZZ() != TQueryCondition::AnyTriState)
        add(c->GetSFGDTZZ() == 1 ? investor : std::string("NOT ") + investor, {});
    // Type 201 is excluded whatever GJ holds, type 50 only together with GJ 156. A record with no
    // document type therefore matches.
    const char* foreign = "(NOT (IFNULL(z.ZZLX, '') = '201' OR (IFNULL(z.ZZLX, '') = '50' AND IFNULL(z.GJ, '') = '156')))";
    if (c->GetSFWJR() != TQueryCondition::AnyTriState) add(c->GetSFWJR() == 1 ? foreign : std::string("NOT ") + foreign, {});
    const int ageFrom = c->GetAGE_Q(), ageTo = c->GetAGE_Z();
    // The bounds 0 and 300 stand for no age filter. Skipping the clause then matters, since it
    // also drops payees without a birth date.
    if (ageFrom > 0 || ageTo < 300) {
        // Age in whole years today between the bounds: born on or before today minus AgeFrom
        // years, and after today minus (AgeTo + 1) years.
        TDateTime latest = incMonth(today, -12 * ageFrom);
        // For ages 18 to 30 the limits lie 216 and 372 months back: whoever turns 18 today is
        // included by <=, whoever turns 31 today is excluded by >.
        TDateTime earliest = incMonth(today, -12 * (ageTo + 1));
        add("z.CSNY IS NOT NULL AND z.CSNY <> '' AND z.CSNY <= ? AND z.CSNY > ?",
            {dateToStr(latest), dateToStr(earliest)});
    }
    return f;
}

// Needs no join, as the clauses from BuildFilter refer to the main table only. The number is read
// as text and parsed, giving 0 if nothing can be read.
std::int32_t TNsrDAO::count(const SqlFilter& filter) {
    ComPtr<IDBQuery> q;
    db_->NewQuery(0, q);
    if (!q) throw std::runtime_error("数据库查询创建失败。");
    q->SetSQL(std::string("SELECT COUNT(*) FROM ") + kMainTable + " z WHERE " + filter.where);
    BindValues(q.get(), filter.params);
    if (!q->Open()) {
        std::string err;
        q->GetLastError(err);
        throw std::runtime_error("查询纳税人信息失败：" + err);
    }
    std::string text;
    if (!q->Eof()) q->GetFirstText(text);
    q->Close();
    long long n = 0;
    tryParseInt(text, n);
    return static_cast<std::int32_t>(n);
}

// A negative limit loads all matching rows and ignores the offset. Items go to the sink one by one
// while the query is still open.
void TNsrDAO::load(const SqlFilter& filter, std::int64_t limit, std::int64_t offset,
                   const std::function<void(ComPtr<TNsrItem>)>& sink) {
    ComPtr<IDBQuery> q;
    db_->NewQuery(0, q);
    if (!q) throw std::runtime_error("数据库查询创建失败。");
    // The left join keeps payees without a supplement row, which save omits when there is nothing
    // to store. NSRID settles ties in GH, so pages do not overlap.
    std::string sql = "SELECT " + selectList() + " FROM " + kMainTable + " z LEFT JOIN " + kSupplementTable +
                      " f ON f.KJYWRID = z.KJYWRID AND f.NSRID = z.NSRID WHERE " + filter.where +
                      " ORDER BY z.GH, z.NSRID";
    if (limit >= 0) sql += " LIMIT ? OFFSET ?";
    q->SetSQL(sql);
    BoundValues params = filter.params;
    // Limit and offset come last in the SQL, so they are bound after the filter's values.
    if (limit >= 0) {
        params.emplace_back(limit);
        params.emplace_back(offset);
    }
    BindValues(q.get(), params);
    if (!q->Open()) {
        std::string err;
        q->GetLastError(err);
        throw std::runtime_error("查询纳税人信息失败：" + err);
    }
    // Values follow the current row, so each column's value object is taken once.
    std::vector<const NsrField*> cols;
    for (const NsrField& f : NsrFields())
        if (f.table != FieldTable::None) cols.push_back(&f);
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    std::vector<ComPtr<IDBValue>> values(cols.size());
    if (rec)
        for (std::size_t i = 0; i < cols.size(); ++i) rec->GetValueByIndex(static_cast<int>(i), values[i]);
    std::string text;
    while (!q->Eof()) {
        auto item = makeCom<TNsrItem>();
        for (std::size_t i = 0; i < cols.size(); ++i) {
            IDBValue* v = values[i].get();
            // A column without a value object leaves the field as the new item has it.
            if (!v) continue;
            const NsrField& f = *cols[i];
            switch (f.kind) {
                case FieldKind::Text: v->AsText(item->textRef(f.slot)); break;
                case FieldKind::Int: item->intRef(f.slot) = v->AsInteger(); break;
                case FieldKind::Date:
                    v->AsText(text);
                    item->dateRef(f.slot) = parseStoredDate(text);
                    break;
                case FieldKind::Money:
                    v->AsText(text);
                    // Missing or unreadable amounts load as zero instead of failing the whole
                    // query.
                    item->moneyRef(f.slot) = Currency::parse(text).value_or(Currency());
                    break;
            }
        }
        // textRef bypasses the setter, so a row with a name but no XM_PY has its name set again
        // through SetXM. The stored row is not changed.
        if (item->text(T_XM_PY).empty() && !item->text(T_XM).empty()) item->SetXM(item->text(T_XM));
        sink(std::move(item));
        q->Next();
    }
    q->Close();
}

// Saves all items or none: an exception on any of them leaves before the commit. Each payee's main
// row is updated or inserted, then its supplement row is replaced.
void TNsrDAO::save(const std::vector<TNsrItem*>& items) {
    if (items.empty()) return;
    const auto mainFields = fieldsOf(FieldTable::Main);
    const auto suppFields = fieldsOf(FieldTable::Supplement);
    std::string cols, marks, updates;
    std::vector<const NsrField*> updateFields;
    for (const NsrField* f : mainFields) {
        if (!cols.empty()) {
            cols += ", ";
            marks += ", ";
        }
        cols += f->name;
        marks += '?';
        std::string_view n(f->name);
        // The key columns stay out of the SET list because the WHERE clause binds them.
        // updateFields records the order of the remaining marks.
        if (n != "KJYWRID" && n != "NSRID") {
            if (!updates.empty()) updates += ", ";
            updates += std::string(f->name) + " = ?";
            updateFields.push_back(f);
        }
    }
    // The database engine predates upserts: update the agent's row, insert when there is none.
    const std::string update =
        std::string("UPDATE ") + kMainTable + " SET " + updates + " WHERE KJYWRID = ? AND NSRID = ?";
    const std::string insert = std::string("INSERT INTO ") + kMainTable + " (" + cols + ") VALUES (" + marks + ")";
    std::string scols = "KJYWRID, NSRID", smarks = "?, ?";
    for (const NsrField* f : suppFields) {
        scols += std::string(", ") + f->name;
        smarks += ", ?";
    }
    const std::string suppDelete = std::string("DELETE FROM ") + kSupplementTable + " WHERE KJYWRID = ? AND NSRID = ?";
    const std::string suppInsert = std::string("INSERT INTO ") + kSupplementTable + " (" + scols + ") VALUES (" + smarks + ")";

    BoundValues values;  // of the statement run next
    // Runs a command with whatever values currently holds, so the caller must refill it before
    // each call. The text in what names the payee in the error.
    auto run = [&values](IDBCommand* cmd, const std::string& what) {
        BindValues(cmd, values);
        if (!cmd->Execute()) {
            std::string err;
            cmd->GetLastError(err);
            // A duplicate is recognised by the engine's message text, in either spelling, and
            // reported as a document already in use.
            if (err.find("UNIQUE") != std::string::npos || err.find("unique") != std::string::npos)
                throw std::runtime_error(what + "证件类型和证件号码与已有人员重复。");
            throw std::runtime_error(what + "保存失败：" + err);
        }
    };

    TransactionGuard tx(db_);
    ComPtr<IDBCommand> up, add, del, ins;
    db_->NewCommand(0, up);
    db_->NewCommand(0, add);
    db_->NewCommand(0, del);
    db_->NewCommand(0, ins);
    if (!up || !add || !del || !ins) throw std::runtime_error("数据库命令创建失败。");
    up->AddSQL(update);
    add->AddSQL(insert);
    del->AddSQL(suppDelete);
    ins->AddSQL(suppInsert);
    for (TNsrItem* item : items) {
        // Stamps the agent on the caller's item, so the insert below stores the row under this
        // agent whatever the item held before.
        item->intRef(I_KJYWRID) = kjywrid_;
        const std::string who = "人员[" + item->text(T_XM) + "]";
        const std::string& nsrid = item->text(T_NSRID);
        values.clear();
        for (const NsrField* f : updateFields) values.push_back(storedValue(*item, *f));
        // The key values follow the SET values, as their marks do in the statement.
        values.emplace_back(std::int64_t{kjywrid_});
        values.emplace_back(nsrid);
        run(up.get(), who);
        // SQLite counts matched rows even when no value changes, so zero means the row does not
        // exist yet. Two items with the same NSRID in one call thus end up as one row, the later
        // one winning.
        if (up->GetRowsAffected() == 0) {
            values.clear();
            for (const NsrField* f : mainFields) values.push_back(storedValue(*item, *f));
            run(add.get(), who);
        }
        // Deleting first means that a payee whose supplement fields were all cleared ends up with
        // no supplement row.
        values = {std::int64_t{kjywrid_}, nsrid};
        run(del.get(), who);
        bool hasSupplement = false;
        // Fields other than dates are tested through their text slot, so a supplement field of
        // another kind would need its own case here.
        for (const NsrField* f : suppFields)
            hasSupplement = hasSupplement || (f->kind == FieldKind::Date ? hasDate(item->date(f->slot))
                                                                        : !item->text(f->slot).empty());
        if (hasSupplement) {
            values = {std::int64_t{kjywrid_}, nsrid};
            for (const NsrField* f : suppFields) values.push_back(storedValue(*item, *f));
            run(ins.get(), who);
        }
    }
    tx.commit();
}

// Deletes only this agent's rows, and an id without a row is no error. Both tables are cleared in
// one transaction, so a failure in the second does not commit the deletions in the first.
void TNsrDAO::remove(const std::vector<std::string>& nsrids) {
    if (nsrids.empty()) return;
    TransactionGuard tx(db_);
    for (const char* table : {kMainTable, kSupplementTable}) {
        ComPtr<IDBCommand> cmd;
        db_->NewCommand(0, cmd);
        if (!cmd) throw std::runtime_error("数据库命令创建失败。");
        cmd->AddSQL(std::string("DELETE FROM ") + table + " WHERE KJYWRID = ? AND NSRID = ?");
        // One command per table is reused, with the key values bound afresh for each id.
        for (const auto& id : nsrids) {
            BindValues(cmd.get(), {std::int64_t{kjywrid_}, id});
            if (!cmd->Execute()) {
                std::string err;
                cmd->GetLastError(err);
                throw std::runtime_error("删除纳税人信息失败：" + err);
            }
        }
    }
    tx.commit();
}

}  // namespace qwt::payees
