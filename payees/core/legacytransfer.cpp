/*
 * Copies the payees of the old staff tables into the current register under one transaction, and
 * can also rewrite three dates of payees copied before. A move collects the distinct agent
 * numbers, walks the old rows of each agent, looks up a payee's present state and, for a document
 * other than the card, its supplement row, and writes the result with bound inserts. One payee
 * query, one lookup query and one command serve the whole run, so a lookup is closed before the
 * next one opens. Leaving before the final commit, by exception or early return, keeps none of the
 * rows.
 */
#include "payees/core/legacytransfer.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt::payees {

namespace legacy_detail {

// The marks are positional: the 52 columns, the 52 question marks and the 52 texts of MainValues
// have to change together, or values land in the wrong columns.
constexpr const char* kMainInsert =
    " INSERT INTO QWT_NSRJCXXZB(KJYWRID, NSRID, ZZLX, ZZHM, NSRSBH, GH,  XM, GJ, XB, CSNY, JCJZD_SHENG, JCJZD_SHI, "
    "JCJZD_QX, JCJZD_JD, JCJZD_XXDZ,  HJSZD_SHENG, HJSZD_SHI, HJSZD_QX, HJSZD_JD, HJSZD_XXDZ, LXDZ_SHENG, LXDZ_SHI, "
    "LXDZ_QX, LXDZ_JD, LXDZ_XXDZ, LXDH,  DZYX, ZW, XL, SJLY, GRTZE, GRTZBL, GXSJ, KHYH, YHZH, SFBMD, RZSGLX, RZSGRQ, "
    "LZRQ, ZRRDJXH, ZRRDZDAH, SBZT, RZZT, NSRZT, FKXX,  BDDAH, SFCJ, SFGL, SFLS, CJZH, LSZH, BZ)  VALUES ("
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kSupplementInsert =
    " INSERT INTO QWT_NSRJCXXFB(KJYWRID, NSRID, WJR_XM, WJR_QTZZLX,  WJR_QTZZHM, WJR_CSGJ, WJR_SCRJSJ, WJR_YJLJSJ, "
    "WJR_SSSY)  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kOldAgents = " SELECT DISTINCT KJYWRID FROM NSRJCXXZB";
constexpr const char* kOldCountOfAgent = " SELECT COUNT(*) FROM NSRJCXXZB WHERE KJYWRID = ?";
constexpr const char* kOldPayeesOfAgent = " SELECT * FROM NSRJCXXZB WHERE KJYWRID = ?";
// Only the row with BDYF '999999' is read as the present state; rows with another BDYF take no
// part in the move.
constexpr const char* kOldPresentState =
    " SELECT SFGY, NSRZT FROM NSRJCXXBDB WHERE KJYWRID = ? AND NSRID = ? AND BDYF = '999999'";
constexpr const char* kOldSupplement = " SELECT * FROM NSRJCXXFB WHERE KJYWRID = ? AND NSRID = ?";
constexpr const char* kOldCount = " SELECT COUNT(*) FROM NSRJCXXZB";
constexpr const char* kOldDates = " SELECT KJYWRID, NSRID, CSNY, RZSGRQ, LZRQ FROM NSRJCXXZB";
// The three dates are bound first and the two keys last. A payee missing from the current table
// matches no row, and the update adds none.
constexpr const char* kRegisterDates =
    "UPDATE QWT_NSRJCXXZB SET CSNY = ?, RZSGRQ = ?, LZRQ = ? WHERE KJYWRID = ? AND NSRID = ?";

// The current row of a query, field by name (NULL reads as empty or 0).
class OldRow {
public:
    explicit OldRow(IDBQuery* query) { query->GetRecord(record_); }
    std::string text(const char* field) const {
        std::string out;
        if (auto v = value(field); v && !v->IsNull()) v->AsText(out);
        return out;
    }
    std::int32_t integer(const char* field) const {
        auto v = value(field);
        return v && !v->IsNull() ? v->AsInteger() : 0;
    }
    // Old releases stored a date as a number of days or as a date text; 0 when empty or unreadable.
    TDateTime dateTime(const char* field) const {
        // The number is tried first: "36526" counts days from 1899-12-30 and gives 2000-01-01.
        // Text that is not a number goes to the date parser with the module's date settings.
        const std::string stored = trim(text(field));
        if (stored.empty()) return TDateTime{};
        double days = 0;
        if (tryParseFloat(stored, days)) return TDateTime{days};
        TDateTime parsed;
        if (tryStrToDateTime(stored, moduleDateSettings(), parsed)) return parsed;
        return TDateTime{};
    }
    // The zero date that dateTime returns for an empty or unreadable field lies before 1900, so it
    // comes out here as empty text.
    std::string date(const char* field) const { return DateTextInRange(dateTime(field)); }

private:
    // A missing record or a failed look-up by name gives a null pointer, which text() and
    // integer() treat like NULL, so neither raises for a field the row does not offer.
    ComPtr<IDBValue> value(const char* field) const {
        ComPtr<IDBValue> v;
        if (!record_ || !record_->GetValueByName(field, v)) return {};
        return v;
    }
    ComPtr<IDBRecord> record_;
};

// The bar moves in whole percent steps; the rest of a fraction is dropped.
class PercentSteps {
public:
    explicit PercentSteps(IProgressView* view) : view_(view) {}
    void advance(double step) {
        // With 250 payees in one agent the step is 0.4: the sum goes 0.4, 0.8, 1.2, then the bar
        // moves by 1 and the 0.2 is lost. The bar therefore may end below 100. A sum of exactly 1
        // still waits for the next step.
        pending_ += step;
        if (pending_ <= 1) return;
        if (view_) {
            view_->SetPosition(view_->GetPosition() + static_cast<std::int32_t>(std::trunc(pending_)));
            view_->ProcessMessages();
        }
        pending_ = 0;
    }
    void pump() {
        if (view_) view_->ProcessMessages();
    }

private:
    IProgressView* view_;  // not owned; may be none
    double pending_ = 0;
};

long long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// The 0 returned with ok false is no count, so callers test ok first. The query is closed again on
// success, which lets RepairDatesFromLegacy open its next statement on the same object.
long long CountOf(IDBQuery* query, const char* sql, const BoundValues& values, bool& ok) {
    std::string reason, text;
    ok = OpenQuery(query, sql, values, reason);
    if (!ok) return 0;
    query->GetFirstText(text);
    query->Close();
    long long count = 0;
    tryParseInt(text, count);
    return count;
}

// Texts bound as they are, as the register stores them.
BoundValues Texts(const std::vector<std::string>& values) { return BoundValues(values.begin(), values.end()); }

// The 52 values of the new main row, in the order of kMainInsert.
std::vector<std::string> MainValues(const OldRow& old, const std::string& sfgy, const std::string& nsrzt) {
    // Position decides the target column, as several names differ between the tables: the old LXDZ
    // fields fill JCJZD_*, NEWLXDZ_* fills LXDZ_*, GRGBZE fills GRTZE, NSRBZ fills BZ, and sfgy
    // goes into RZSGLX.
    auto t = [&](const char* field) { return old.text(field); };
    auto d = [&](const char* field) { return old.date(field); };
    const std::int32_t sbzt = old.integer("SBZT");
    return {intToStr(old.integer("KJYWRID")),
            t("NSRID"), t("ZZLX"), t("ZZHM"), t("NSRSBH"), t("GH"), t("XM"), t("GJ"), t("XB"),
            d("CSNY"),
            t("LXDZ_SHENG"), t("LXDZ_SHI"), t("LXDZ_QX"), t("LXDZ_JD"), t("LXDZ"),
            t("HJSZD_SHENG"), t("HJSZD_SHI"), t("HJSZD_QX"), t("HJSZD_JD"), t("HJSZD_XXDZ"),
            t("NEWLXDZ_SHENG"), t("NEWLXDZ_SHI"), t("NEWLXDZ_QX"), t("NEWLXDZ_JD"), t("NEWLXDZ_XXDZ"),
            t("LXDH"), t("DZYX"), t("ZW"), t("XL"), t("SJLY"),
            t("GRGBZE"), t("GRTZBL"),
            d("GXSJ"),
            t("KHYH"), t("YHZH"), t("SFBMD"),
            sfgy,
            d("RZSGRQ"), d("LZRQ"),
            t("ZZRDJXH"), t("ZZRDZDAH"),
            // A payee waiting for the servers' feedback in the old register is reported again.
            intToStr(sbzt == 1 ? 0 : sbzt),
            t("RZZT"),
            nsrzt,
            t("FKXX"), t("BDDAH"), t("SFCJ"), t("SFGL"), t("SFLS"), t("CJZH"), t("LSZH"),
            t("NSRBZ")};
}

// The queries and the command are borrowed from TransferLegacyRegister, whose pointers have to
// outlive the run. Once one main row is inserted, wrote stays true for all later agents.
struct Transfer {
    IDBQuery* payees;
    IDBQuery* lookups;
    IDBCommand* command;
    PercentSteps& progress;
    std::string card;
    std::string supported;  // ",code,code,...," of every supported document type
    bool wrote = false;

    // false when the agent's payees cannot be read: the move ends, nothing kept.
    bool agent(std::int32_t kjywrid, double agentShare);
    void payee();
};

// Reads the agent's rows through payees while payee() uses lookups for its own queries; sharing
// one query object would lose the position in the outer loop.
bool Transfer::agent(std::int32_t kjywrid, double agentShare) {
    auto clock = std::chrono::steady_clock::now();
    const std::string agentText = intToStr(kjywrid);
    bool ok = false;
    const long long count = CountOf(lookups, kOldCountOfAgent, {std::int64_t{kjywrid}}, ok);
    std::string reason;
    if (!ok || !OpenQuery(payees, kOldPayeesOfAgent, {std::int64_t{kjywrid}}, reason)) return false;
    LogInfo("DoNsrDataTransfer 企业" + agentText + "查询人员信息耗时: " + intToStr(ElapsedMs(clock)));
    clock = std::chrono::steady_clock::now();
    if (payees->Eof() || count <= 0) return true;
    // The agent's share is split evenly: with 4 agents each has 25 percent, and an agent with 50
    // payees advances 0.5 for each, including those payee() passes over.
    const double step = agentShare / static_cast<double>(count);
    for (; !payees->Eof(); payees->Next()) {
        progress.advance(step);
        payee();
        progress.pump();
    }
    payees->Close();
    LogInfo("DoNsrDataTransfer 企业" + agentText + "迁移人员信息耗时: " + intToStr(ElapsedMs(clock)) + " 记录数：" +
            intToStr(count));
    return true;
}

void Transfer::payee() {
    const OldRow row(payees);
    const std::string zzlx = row.text("ZZLX");
    const std::string zzhm = row.text("ZZHM");
    // The commas on both sides make the search match whole codes only: ",20," is not found in
    // ",201,202,", while a bare "20" would be.
    const std::string probe = "," + zzlx + ",";
    if (("," + card + ",").find(probe) == std::string::npos && supported.find(probe) == std::string::npos) {
        LogInfo("只迁移目前支持的证件类型 sZZLX = " + zzlx + " sZZHM = " + zzhm);
        return;
    }
    // The length is counted in characters and matters only for the card; another document with a
    // 15-character number is moved.
    if (u8Length(zzhm) == 15 && zzlx == card) {
        LogInfo("15位身份证不迁移 sZZHM = " + zzhm);
        return;
    }
    const std::int32_t kjywrid = row.integer("KJYWRID");
    const std::string nsrid = row.text("NSRID");
    std::string reason;
    // From here on a failed statement raises, unlike in agent(), where false ends the move as
    // unreadable.
    if (!OpenQuery(lookups, kOldPresentState, {std::int64_t{kjywrid}, nsrid}, reason))
        throw std::runtime_error("查询人员变动表失败 " + reason);
    // A payee without its present-state row keeps the register's defaults (0) for both.
    std::string sfgy = "0", nsrzt = "0";
    if (!lookups->Eof()) {
        const OldRow change(lookups);
        sfgy = intToStr(change.integer("SFGY"));
        nsrzt = intToStr(change.integer("NSRZT"));
    }
    lookups->Close();
    if (!ExecCommand(command, kMainInsert, Texts(MainValues(row, sfgy, nsrzt)), reason))
        throw std::runtime_error("迁移纳税人主表数据失败 " + reason);
    // The main row alone counts as written, whether or not a supplement row follows.
    wrote = true;
    if (zzlx == card) return;
    if (!OpenQuery(lookups, kOldSupplement, {std::int64_t{kjywrid}, nsrid}, reason))
        throw std::runtime_error("查询纳税人附表数据失败 " + reason);
    if (lookups->Eof()) {
        lookups->Close();
        return;
    }
    const OldRow extra(lookups);
    const std::string otherNumber = row.text("QTZZHM");
    // The type is kept only together with a number, so the new row never holds a type of other
    // document without its number.
    const std::string otherType = otherNumber.empty() ? std::string() : row.text("QTZZLX");
    const std::vector<std::string> values{intToStr(kjywrid), nsrid,           extra.text("XMZW"),
                                          otherType,         otherNumber,     extra.text("CSD"),
                                          extra.date("SCRJSJ"), extra.date("YJLJSJ"), extra.text("SSSY")};
    lookups->Close();
    if (!ExecCommand(command, kSupplementInsert, Texts(values), reason))
        throw std::runtime_error("迁移纳税人附表数据失败 " + reason);
}

ComPtr<IDBQuery> NewQuery(IDBMechanism* db) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw std::runtime_error("创建数据库查询失败！");
    return query;
}

ComPtr<IDBCommand> NewCommand(IDBMechanism* db) {
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!command) throw std::runtime_error("创建数据库命令失败！");
    return command;
}

}  // namespace legacy_detail

using namespace legacy_detail;

std::string DateTextInRange(TDateTime value) {
    const std::string text = dateToStr(value);
    // Comparing the texts gives date order because year, month and day have fixed widths. Day 2 is
    // 1900-01-01 and is kept; day 1 is 1899-12-31 and becomes empty.
    if (text < "1900-01-01" || text > "9999-12-31") return {};
    return text;
}

LegacyOutcome TransferLegacyRegister(IDBMechanism* db, const std::string& cardCode, const std::string& furtherCodes,
                                     IProgressView* progress) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    auto agents = NewQuery(db);
    auto payees = NewQuery(db);
    auto lookups = NewQuery(db);
    auto command = NewCommand(db);
    std::string reason;
    // A failure of this first query is taken as an installation without the old tables, so it is
    // an outcome and not an exception.
    if (!OpenQuery(agents.get(), kOldAgents, {}, reason)) return kLegacyUnreadable;
    std::vector<std::int32_t> ids;
    // The whole list is read and its query closed before the transaction starts; an agent number
    // without a value is taken as 0.
    for (; !agents->Eof(); agents->Next()) {
        ComPtr<IDBRecord> rec;
        agents->GetRecord(rec);
        ComPtr<IDBValue> v;
        ids.push_back(rec && rec->GetValueByIndex(0, v) && v ? v->AsInteger() : 0);
    }
    agents->Close();
    if (ids.empty()) return kLegacyEmpty;
    // Both early returns below leave this scope without a commit, so an agent that cannot be read
    // also discards the agents moved before it.
    TransactionGuard transaction(db);
    PercentSteps steps(progress);
    Transfer run{payees.get(), lookups.get(), command.get(), steps, cardCode, "," + furtherCodes + ","};
    const double agentShare = 100.0 / static_cast<double>(ids.size());
    for (const auto id : ids)
        if (!run.agent(id, agentShare)) return kLegacyUnreadable;
    // Nothing written: the move is not done, and the next start tries again.
    if (!run.wrote) return kLegacyNothingDone;
    transaction.commit();
    return kLegacyDone;
}

LegacyOutcome RepairDatesFromLegacy(IDBMechanism* db, IProgressView* progress) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    auto query = NewQuery(db);
    auto command = NewCommand(db);
    bool ok = false;
    const long long count = CountOf(query.get(), kOldCount, {}, ok);
    std::string reason;
    if (!ok || !OpenQuery(query.get(), kOldDates, {}, reason)) return kLegacyUnreadable;
    if (query->Eof()) return kLegacyEmpty;
    TransactionGuard transaction(db);
    PercentSteps steps(progress);
    // The count only scales the bar; a count of 0 is replaced by 1 to keep the division defined,
    // and the loop itself runs until the query ends.
    const double step = 100.0 / static_cast<double>(count > 0 ? count : 1);
    for (; !query->Eof(); query->Next()) {
        steps.advance(step);
        const OldRow row(query.get());
        // The dates pass through the same conversion as in the move, so an old date that is empty,
        // unreadable or out of range is written as empty text.
        if (!ExecCommand(command.get(), kRegisterDates,
                         {row.date("CSNY"), row.date("RZSGRQ"), row.date("LZRQ"), std::int64_t{row.integer("KJYWRID")},
                          row.text("NSRID")},
                         reason))
            throw std::runtime_error("修复人员日期失败：" + reason);
    }
    query->Close();
    transaction.commit();
    return kLegacyDone;
}

}  // namespace qwt::payees
