// The host's schedule manager over the agent's database. A month's donations are kept one row
// per donation, keyed by agent, module, month, payee and the donation's place in the payee's
// list; amounts are stored as exact decimal text and dates in the one form "yyyy/M/d", whatever
// the machine's date settings, since the declaration documents pass them on as stored.
#include "platform/hostsvc/schedule/register.h"

#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/info/errorinfo.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace schedule_service {

// Turns a payee's donations of a month into rows of one table and back. A save checks the whole
// list first and then replaces the payee's month in one transaction. A load reads one month of one
// module and sorts its payees into those the register knows and those it lacks. The second list
// can be handed to the clearing call, and a loaded list can be validated in memory after edits.
// Load, save, clear and validate share one error object and reset it at their start, so a caller
// has to read the reason of a failure before the next of these calls.
constexpr const char* kTable = "QWT_JZKCFB";
constexpr const char* kSchemaName = "hostschedule";
constexpr int kSchemaVersion = 1;
// The error code of an operation ended by an unexpected exception. Refusals and failed statements
// carry 1 instead, so a caller can tell the two apart.
constexpr std::int32_t kCaught = 1000001;

// Caps on what a caller may store: a payee's donations of a month, and each text in characters.
constexpr std::int32_t kMaxDonations = 1000;
constexpr std::size_t kMaxNumberChars = 60;   // voucher number, taxpayer number, income item
constexpr std::size_t kMaxNameChars = 200;    // receiving organisation's name
constexpr std::size_t kMaxRemarkChars = 500;
// The largest amount an amount column takes.
const Currency kMaxAmount = Currency::fromInt(9999999999999LL);

// One donation as plain values. The setters check nothing, so an item may hold a blank voucher or
// a bad date while it is being edited; donationValues applies the rules when the item is saved or
// validated. The getters return the values as set, not the trimmed forms that a save stores.
class TJZKCItem : public ComObject<IQWT_JZKCItem> {
public:
    void GetJZPZH(std::string& out) override { out = jzpzh; }
    void GetSZDWMC(std::string& out) override { out = szdwmc; }
    void GetSZDWNSRSBH(std::string& out) override { out = szdwnsrsbh; }
    void GetJZRQ(std::string& out) override { out = jzrq; }
    Currency GetJZJE() override { return jzje; }
    std::int32_t GetKCBL() override { return kcbl; }
    void GetBZ(std::string& out) override { out = bz; }
    void GetSDXM(std::string& out) override { out = sdxm; }
    Currency GetKCJE() override { return kcje; }
    void SetJZPZH(const std::string& v) override { jzpzh = v; }
    void SetSZDWMC(const std::string& v) override { szdwmc = v; }
    void SetSZDWNSRSBH(const std::string& v) override { szdwnsrsbh = v; }
    void SetJZRQ(const std::string& v) override { jzrq = v; }
    void SetJZJE(Currency v) override { jzje = v; }
    void SetKCBL(std::int32_t v) override { kcbl = v; }
    void SetBZ(const std::string& v) override { bz = v; }
    void SetSDXM(const std::string& v) override { sdxm = v; }
    void SetKCJE(Currency v) override { kcje = v; }

    std::string jzpzh, szdwmc, szdwnsrsbh, jzrq, bz, sdxm;
    Currency jzje, kcje;
    std::int32_t kcbl = 0;
};

// One payee's donations of one month and module. GetItem hands out the stored item itself, not a
// copy, so a caller's edit shows up in later totals and in ValidateSchedules.
class TJZKCSummary : public ComObject<IQWT_JZKCSummary> {
public:
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee; }
    void GetNSRID(std::string& out) override { out = nsrid; }
    void GetSDYF(std::string& out) override { out = sdyf; }
    std::int32_t GetItemCount() override { return static_cast<std::int32_t>(items.size()); }
    void GetItem(std::int32_t index, ComPtr<IQWT_JZKCItem>& out) override {
        // An index outside the list gives null instead of an error. The range test has to come
        // before the cast, since a negative index would turn into a huge unsigned one.
        out = index >= 0 && index < GetItemCount() ? items[static_cast<std::size_t>(index)] : nullptr;
    }

    // Null when the register does not know nsrid. readMonth puts such an entry into the invalid
    // list, and ValidateSchedules refuses it.
    ComPtr<INsrItem> payee;
    std::string nsrid, sdyf;
    // The module the rows were read from. The clearing call needs it for the key of its delete and
    // reads it from this concrete class.
    std::int32_t module = 0;
    std::vector<ComPtr<IQWT_JZKCItem>> items;
};

// The payees of one load. The entries are held by their concrete class so that the totals here can
// reach the items directly, and GetSummary converts them to the interface when it hands them out.
class TJZKCSummarys : public ComObject<IQWT_JZKCSummarys> {
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(entries.size()); }
    void GetSummary(std::int32_t index, ComPtr<IQWT_JZKCSummary>& out) override {
        out = index >= 0 && index < GetCount() ? ComPtr<IQWT_JZKCSummary>(entries[static_cast<std::size_t>(index)])
                                               : nullptr;
    }
    std::int32_t GetRecordCount() override {
        std::int32_t n = 0;
        for (const auto& e : entries) n += e->GetItemCount();
        return n;
    }
    // Every stored donation was complete when it was saved.
    std::int32_t GetFillState() override { return entries.empty() ? 4 : 2; }
    std::int32_t GetPersonCount() override { return GetCount(); }
    // Adds up the deducted amounts (KCJE), not the donated ones (JZJE). Two donations of 200 and
    // 50.5 with 200 and 15.15 deducted give 215.15. The sum is taken afresh at each call, so edits
    // to the items count.
    Currency GetAmountTotal() override {
        Currency total;
        for (const auto& e : entries)
            for (const auto& item : e->items) total += item->GetKCJE();
        return total;
    }

    std::vector<ComPtr<TJZKCSummary>> entries;
};

// The agent's database with the schedule table described to it. Load, save and clear get their
// database here and nowhere else, so the table's plan is in place before a statement names it.
ComPtr<IDBMechanism> scheduleDatabase() {
    return DatabaseWithSchema(kSchemaName, kTable, [] {
        SchemaPlan plan;
        plan.component = kSchemaName;
        plan.version = kSchemaVersion;
        // The version argument is ignored because there is one version and the create leaves an
        // existing table alone. A later version that alters columns needs a step of its own, as
        // this statement does nothing to a table that is already there.
        plan.upgrade = [](SchemaWriter& writer, int) {
            // The key ends with XH, so a payee may have several donations in a month, even with
            // the same voucher number. JZJE and KCJE are TEXT to keep their decimals exact;
            // comparing or sorting them in SQL would compare text, where "9" comes after "10".
            writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kTable +
                        " (KJYWRID INTEGER NOT NULL, MKBH INTEGER NOT NULL, SDYF TEXT NOT NULL, NSRID TEXT NOT NULL, "
                        "XH INTEGER NOT NULL, SDXM TEXT, JZPZH TEXT, SZDWMC TEXT, SZDWNSRSBH TEXT, JZRQ TEXT, "
                        "JZJE TEXT, KCBL INTEGER, BZ TEXT, KCJE TEXT, "
                        "PRIMARY KEY (KJYWRID, MKBH, SDYF, NSRID, XH))");
        };
        plan.companyTables = {kTable};
        return plan;
    });
}

// The id that keys the rows. It is asked for at each operation and not kept, so a change of agent
// takes effect with the next call. A missing agent ends the operation as a refusal with this text.
std::int32_t currentAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent || agent->GetKJYWRID() <= 0) throw std::invalid_argument("未设置当前扣缴义务人。");
    return agent->GetKJYWRID();
}

// Takes a month as six digits, year then month. "202013" gives 202013 % 100 = 13 and is refused.
// The year bound also stops a signed number: a sign leaves five digits, at most 99999, and 99999 /
// 100 = 999 is below 1900.
void requireMonth(const std::string& sdyf) {
    long long n = 0;
    const bool ok = sdyf.size() == 6 && tryParseInt(sdyf, n) && n / 100 >= 1900 && n % 100 >= 1 && n % 100 <= 12;
    if (!ok) throw std::invalid_argument("所得月份【" + sdyf + "】无效。");
}

void requireModule(std::int32_t module) {
    if (module < 1 || module > 3) throw std::invalid_argument("附表所属模块【" + std::to_string(module) + "】无效。");
}

// The day of a date text in either separator ("2020/3/1", "2020-03-01"), as "yyyy/M/d"; empty
// when the text is no day.
std::string donationDay(const std::string& text) {
    const std::string t = trim(text);
    TDateTime day{};
    // A blank or colon left after the trim means a time of day or other text beside the date, so
    // "2020-12-31 08:00" is no day, while " 2020-12-31 " is accepted.
    if (t.find(' ') != std::string::npos || t.find(':') != std::string::npos) return {};
    // Two sets of date settings are tried in turn, and the text is refused only when neither reads
    // it. The result is written in one form whichever of them matched: "2020-03-05" becomes
    // "2020/3/5".
    if (!tryStrToDateTime(t, processDateSettings(), day) && !tryStrToDateTime(t, moduleDateSettings(), day)) return {};
    return formatDateTime("yyyy/m/d", day);
}

// The encoding is checked before the length, since characters can be counted only in well-formed
// UTF-8. The cap is in characters, not bytes: a name of 200 Chinese characters takes 600 bytes and
// still fits. The row number in the message counts from 1.
void requireLength(const std::string& text, std::size_t cap, const char* what, int row) {
    if (!isValidUtf8(text)) throw std::invalid_argument("第" + std::to_string(row) + "条捐赠的" + what + "含有无效字符。");
    if (u8Length(text) > cap)
        throw std::invalid_argument("第" + std::to_string(row) + "条捐赠的" + what + "超过" + std::to_string(cap) +
                                    "个字符。");
}

// Both bounds are allowed, so a donation with nothing deducted passes with 0.
void requireAmount(Currency value, const char* what, int row) {
    if (value < Currency() || value > kMaxAmount)
        throw std::invalid_argument("第" + std::to_string(row) + "条捐赠的" + what + "须在0至" +
                                    kMaxAmount.toPlainString() + "之间。");
}

// The row's values in the order of the insert's columns after the key; raises with a message
// for the user when the donation cannot be stored.
BoundValues donationValues(IQWT_JZKCItem* item, int row) {
    if (!item) throw std::invalid_argument("第" + std::to_string(row) + "条捐赠为空。");
    std::string jzpzh, szdwmc, szdwnsrsbh, jzrq, bz, sdxm;
    item->GetJZPZH(jzpzh);
    item->GetSZDWMC(szdwmc);
    item->GetSZDWNSRSBH(szdwnsrsbh);
    item->GetJZRQ(jzrq);
    item->GetBZ(bz);
    item->GetSDXM(sdxm);
    // The trim comes before the empty and length tests, so a voucher number of blanks counts as
    // not filled in and outer blanks do not use up the cap. The remark is neither trimmed nor
    // required.
    jzpzh = trim(jzpzh);
    szdwmc = trim(szdwmc);
    szdwnsrsbh = trim(szdwnsrsbh);
    sdxm = trim(sdxm);
    const std::string r = std::to_string(row);
    if (jzpzh.empty()) throw std::invalid_argument("第" + r + "条捐赠未填写捐赠凭证号。");
    if (szdwmc.empty()) throw std::invalid_argument("第" + r + "条捐赠未填写受赠单位名称。");
    if (szdwnsrsbh.empty()) throw std::invalid_argument("第" + r + "条捐赠未填写受赠单位纳税人识别号。");
    if (sdxm.empty()) throw std::invalid_argument("第" + r + "条捐赠未填写扣除所得项目。");
    requireLength(jzpzh, kMaxNumberChars, "捐赠凭证号", row);
    requireLength(szdwnsrsbh, kMaxNumberChars, "受赠单位纳税人识别号", row);
    requireLength(sdxm, kMaxNumberChars, "扣除所得项目", row);
    requireLength(szdwmc, kMaxNameChars, "受赠单位名称", row);
    requireLength(bz, kMaxRemarkChars, "备注", row);
    const std::string day = donationDay(jzrq);
    if (day.empty()) throw std::invalid_argument("第" + r + "条捐赠的捐赠日期【" + jzrq + "】无效。");
    const std::int32_t kcbl = item->GetKCBL();
    if (kcbl != 1 && kcbl != 2) throw std::invalid_argument("第" + r + "条捐赠的扣除比例无效。");
    // The ranges are tested before the two amounts are compared, so a donated amount of -1 with 30
    // deducted is reported as out of range and not as deducting too much.
    const Currency jzje = item->GetJZJE(), kcje = item->GetKCJE();
    requireAmount(jzje, "捐赠金额", row);
    requireAmount(kcje, "实际扣除金额", row);
    if (kcje > jzje) throw std::invalid_argument("第" + r + "条捐赠的实际扣除金额不能大于捐赠金额。");
    // Nine values in the order SDXM, JZPZH, SZDWMC, SZDWNSRSBH, JZRQ, JZJE, KCBL, BZ, KCJE. They
    // are bound by position, so a change of order here has to be made in the insert of
    // writeDonations as well. The normalised day is stored, not the caller's text.
    return {sdxm, jzpzh, szdwmc, szdwnsrsbh, day, jzje.toPlainString(), std::int64_t{kcbl}, bz, kcje.toPlainString()};
}

// Reads an amount column back. Empty text counts as zero, but text that is no amount raises a
// runtime error, which makes the whole load fail with the code of an unexpected exception instead
// of showing a wrong figure.
Currency storedAmount(const std::string& text) {
    if (text.empty()) return Currency();
    auto value = Currency::parse(text);
    if (!value) throw std::runtime_error("捐赠扣除附表的金额数据有误。");
    return *value;
}

class TQWT_ScheduleManager : public ComObject<IQWT_ScheduleManager> {
public:
    TQWT_ScheduleManager() : error_(makeCom<TErrorInfo>()) {}

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }

    // Fills both lists or neither: they are set to null first and assigned only once the month has
    // been read to its end. The two unnamed parameters have no effect on the result.
    std::int32_t LoadSchedules(ComPtr<IQWT_JZKCSummarys>& list, ComPtr<IQWT_JZKCSummarys>& invalid, IInterface*,
                               std::int32_t, const std::string& sdyf, std::int32_t module) override {
        TraceScope trace("TQWT_ScheduleManager.LoadSchedules");
        list = nullptr;
        invalid = nullptr;
        error_->Reset();
        try {
            requireMonth(sdyf);
            requireModule(module);
            auto found = makeCom<TJZKCSummarys>();
            auto lost = makeCom<TJZKCSummarys>();
            if (!readMonth(sdyf, module, *found, *lost)) return -1;
            list = found;
            invalid = lost;
            return 0;
        } catch (const std::invalid_argument& e) {
            // The handler for invalid_argument has to stand before the one for std::exception, its
            // base class. In the other order a plain refusal would be logged and reported as an
            // unexpected error.
            return refuse(e.what());
        } catch (const std::exception& e) {
            return caught("LoadSchedules", e.what());
        }
    }

    void NewDonation(ComPtr<IQWT_JZKCItem>& out) override { out = makeCom<TJZKCItem>(); }

    // Replaces the payee's donations of the month and module with the given ones, in the given
    // order. It does not add to them: a caller who wants to keep earlier donations has to pass
    // them again. A count of 0 takes the payee out of the month.
    std::int32_t SaveDonations(const std::string& nsrid, const std::string& sdyf, std::int32_t module,
                               IQWT_JZKCItem* const* items, std::int32_t count) override {
        TraceScope trace("TQWT_ScheduleManager.SaveDonations");
        error_->Reset();
        try {
            requireMonth(sdyf);
            requireModule(module);
            if (trim(nsrid).empty()) throw std::invalid_argument("未指定纳税人。");
            // A null array is accepted only with a count of 0. The negative count has to be
            // refused here, before it is cast to an unsigned size for the reserve below.
            if (count < 0 || (count > 0 && !items)) throw std::invalid_argument("捐赠列表无效。");
            if (count > kMaxDonations)
                throw std::invalid_argument("每人每月的捐赠不能超过" + std::to_string(kMaxDonations) + "条。");
            std::vector<BoundValues> rows;
            rows.reserve(static_cast<std::size_t>(count));
            // All rows are checked and converted before the database is touched, so a fault in row
            // 2 leaves the stored month as it was.
            for (std::int32_t i = 0; i < count; ++i) rows.push_back(donationValues(items[i], i + 1));
            return writeDonations(nsrid, sdyf, module, rows) ? 0 : -1;
        } catch (const std::invalid_argument& e) {
            return refuse(e.what());
        } catch (const std::exception& e) {
            return caught("SaveDonations", e.what());
        }
    }

    // Deletes the stored donations of the listed payees whom the register still lacks. Each payee
    // is looked up again, so a list of known payees passed by mistake deletes nothing. All deletes
    // share one transaction, and leaving before the commit drops the earlier ones too.
    std::int32_t ClearInvalidRows(IQWT_JZKCSummarys* list) override {
        TraceScope trace("TQWT_ScheduleManager.ClearInvalidRows");
        error_->Reset();
        try {
            if (!list) throw std::invalid_argument("附表列表为空。");
            ComPtr<ITaxNsrManager> payees = TryGetTaxNsrManager();
            if (!payees) throw std::invalid_argument("创建纳税人管理接口失败！");
            ComPtr<IDBMechanism> db = scheduleDatabase();
            const std::int32_t agent = currentAgent();
            TransactionGuard transaction(db.get());
            ComPtr<IDBCommand> command;
            db->NewCommand(0, command);
            std::string error;
            for (std::int32_t i = 0; i < list->GetCount(); ++i) {
                ComPtr<IQWT_JZKCSummary> summary;
                list->GetSummary(i, summary);
                // The delete needs the entry's module, so the entry has to be of this service's
                // own class. A null entry or another implementation of the interface fails the
                // cast, and the call is refused as a whole.
                auto* entry = dynamic_cast<TJZKCSummary*>(summary.get());
                if (!entry) throw std::invalid_argument("附表列表不是本服务读取的。");
                // A payee the register knows again keeps the donations.
                ComPtr<INsrItem> payee;
                payees->GetNsrItemByNsrid(entry->nsrid, payee);
                if (payee) continue;
                if (!ExecCommand(command.get(),
                                 std::string("DELETE FROM ") + kTable +
                                     " WHERE KJYWRID = ? AND MKBH = ? AND SDYF = ? AND NSRID = ?",
                                 {std::int64_t{agent}, std::int64_t{entry->module}, entry->sdyf, entry->nsrid}, error)) {
                    fail("[TQWT_ScheduleManager.ClearInvalidRows]", "清除无效的捐赠扣除附表失败：", error);
                    return -1;
                }
            }
            return transaction.commit() ? 0 : refuse("清除无效的捐赠扣除附表失败。");
        } catch (const std::invalid_argument& e) {
            return refuse(e.what());
        } catch (const std::exception& e) {
            return caught("ClearInvalidRows", e.what());
        }
    }

    // Checks the items as they are in memory, including edits not yet saved, and stops at the
    // first fault. An empty list is valid. An entry without a payee is refused by its id, as there
    // is no name to show.
    bool ValidateSchedules(IQWT_JZKCSummarys* summary) override {
        TraceScope trace("TQWT_ScheduleManager.ValidateSchedules");
        error_->Reset();
        try {
            if (!summary) throw std::invalid_argument("附表列表为空。");
            for (std::int32_t i = 0; i < summary->GetCount(); ++i) {
                ComPtr<IQWT_JZKCSummary> entry;
                summary->GetSummary(i, entry);
                if (!entry) throw std::invalid_argument("附表列表有空的条目。");
                std::string nsrid;
                entry->GetNSRID(nsrid);
                ComPtr<INsrItem> payee;
                entry->GetNsrItem(payee);
                if (!payee) throw std::invalid_argument("人员编号【" + nsrid + "】的人员信息不存在。");
                std::string name;
                payee->GetXM(name);
                try {
                    for (std::int32_t j = 0; j < entry->GetItemCount(); ++j) {
                        ComPtr<IQWT_JZKCItem> item;
                        entry->GetItem(j, item);
                        // Called for its checks alone; the values are dropped. A list that passes
                        // here meets the same donation rules as a save.
                        donationValues(item.get(), j + 1);
                    }
                } catch (const std::invalid_argument& e) {
                    // Puts the payee's name before the row's message, since row numbers start
                    // again at 1 for each payee. The new exception goes to the outer handler for
                    // refusals.
                    throw std::invalid_argument("【" + name + "】" + e.what());
                }
            }
            return true;
        } catch (const std::invalid_argument& e) {
            refuse(e.what());
            return false;
        } catch (const std::exception& e) {
            caught("ValidateSchedules", e.what());
            return false;
        }
    }

private:
    // Reads one month of one module for the current agent into the two lists. A failed query has
    // already set its error when false is returned; other failures leave as exceptions.
    bool readMonth(const std::string& sdyf, std::int32_t module, TJZKCSummarys& found, TJZKCSummarys& lost) {
        ComPtr<IDBMechanism> db = scheduleDatabase();
        const std::int32_t agent = currentAgent();
        ComPtr<ITaxNsrManager> payees = TryGetTaxNsrManager();
        if (!payees) throw std::invalid_argument("创建纳税人管理接口失败！");
        // The register has to be loaded before the rows are read, because its answer for each
        // payee decides between the found and the lost list.
        if (!payees->IsInitialized() && payees->Init("", 0) != 0) throw std::invalid_argument("纳税人信息加载失败。");
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string error;
        if (!OpenQuery(query.get(),
                       std::string("SELECT NSRID, SDXM, JZPZH, SZDWMC, SZDWNSRSBH, JZRQ, JZJE, KCBL, BZ, KCJE FROM ") +
                           kTable + " WHERE KJYWRID = ? AND MKBH = ? AND SDYF = ? ORDER BY NSRID, XH",
                       {std::int64_t{agent}, std::int64_t{module}, sdyf}, error))
            return fail("[TQWT_ScheduleManager.LoadSchedules]", "读取捐赠扣除附表失败：", error);
        ComPtr<IDBRecord> record;
        query->GetRecord(record);
        ComPtr<TJZKCSummary> entry;
        for (; !query->Eof(); query->Next()) {
            const std::string nsrid = FieldText(record.get(), 0);
            // A new entry starts whenever the id differs from the row before. This relies on the
            // query's ORDER BY NSRID: unsorted rows P1, GONE, P1 would give P1 two entries. The
            // sort by XH keeps the donations in the order they were saved.
            if (!entry || entry->nsrid != nsrid) {
                entry = makeCom<TJZKCSummary>();
                entry->nsrid = nsrid;
                entry->sdyf = sdyf;
                entry->module = module;
                // Looked up once per entry, not per row. The entry joins its list before its items
                // are read, which works because the list and this loop point to the same object.
                payees->GetNsrItemByNsrid(nsrid, entry->payee);
                (entry->payee ? found : lost).entries.push_back(entry);
            }
            auto item = makeCom<TJZKCItem>();
            // The field numbers follow the SELECT list, with NSRID as 0. A column added to the
            // middle of that list shifts the numbers after it.
            item->sdxm = FieldText(record.get(), 1);
            item->jzpzh = FieldText(record.get(), 2);
            item->szdwmc = FieldText(record.get(), 3);
            item->szdwnsrsbh = FieldText(record.get(), 4);
            item->jzrq = FieldText(record.get(), 5);
            item->jzje = storedAmount(FieldText(record.get(), 6));
            long long kcbl = 0;
            tryParseInt(FieldText(record.get(), 7), kcbl);
            item->kcbl = static_cast<std::int32_t>(kcbl);
            item->bz = FieldText(record.get(), 8);
            item->kcje = storedAmount(FieldText(record.get(), 9));
            entry->items.push_back(item);
        }
        query->Close();
        return true;
    }

    // Deletes the payee's month and inserts the new rows in one transaction. A failing insert
    // returns before the commit, so the delete is undone with it and the old donations stay. With
    // no rows, the delete is all that runs.
    bool writeDonations(const std::string& nsrid, const std::string& sdyf, std::int32_t module,
                        const std::vector<BoundValues>& rows) {
        ComPtr<IDBMechanism> db = scheduleDatabase();
        const std::int32_t agent = currentAgent();
        TransactionGuard transaction(db.get());
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        std::string error;
        const BoundValues key{std::int64_t{agent}, std::int64_t{module}, sdyf, nsrid};
        if (!ExecCommand(command.get(),
                         std::string("DELETE FROM ") + kTable + " WHERE KJYWRID = ? AND MKBH = ? AND SDYF = ? AND NSRID = ?",
                         key, error))
            return fail("[TQWT_ScheduleManager.SaveDonations]", "保存捐赠扣除附表失败：", error);
        const std::string insert = std::string("INSERT INTO ") + kTable +
                                   " (KJYWRID, MKBH, SDYF, NSRID, XH, SDXM, JZPZH, SZDWMC, SZDWNSRSBH, JZRQ, JZJE, KCBL, "
                                   "BZ, KCJE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        std::int64_t xh = 0;
        for (const BoundValues& row : rows) {
            BoundValues values = key;
            // XH counts from 1 in list order, matching the row numbers in the messages. Each
            // insert binds 14 values: the 4 of the key, XH, and the 9 from donationValues.
            values.push_back(++xh);
            values.insert(values.end(), row.begin(), row.end());
            if (!ExecCommand(command.get(), insert, values, error))
                return fail("[TQWT_ScheduleManager.SaveDonations]", "保存捐赠扣除附表失败：", error);
        }
        return transaction.commit();
    }

    // Ends an operation for a reason the user can act on: code 1, the bare text, and no log line.
    std::int32_t refuse(const std::string& text) {
        error_->SetError(1, text);
        return -1;
    }
    // A database failure: the user reads the reason; the log has it without the statement.
    bool fail(const char* tag, const std::string& text, const std::string& reason) {
        LogError(tag + text + reason);
        error_->SetError(1, text + reason);
        return false;
    }
    // Unlike a refusal, this is logged, and the text names the operation it came from.
    std::int32_t caught(const char* operation, const std::string& what) {
        const std::string text = std::string("[TQWT_ScheduleManager.") + operation + "]" + what;
        LogError(text);
        error_->SetError(kCaught, text);
        return -1;
    }

    // One object for the manager's whole life. GetErrorInfo hands out this object, not a copy, so
    // what a caller holds changes with the next operation.
    ComPtr<TErrorInfo> error_;
};

}  // namespace schedule_service

ComPtr<IQWT_ScheduleManager> NewScheduleManager() { return makeCom<schedule_service::TQWT_ScheduleManager>(); }

// A null factory is ignored. Each call makes a manager of its own, with its own error object.
void RegisterScheduleManager(IServiceFactory* factory) {
    if (!factory) return;
    ComPtr<IQWT_ScheduleManager> manager = NewScheduleManager();
    factory->RegisterService(IQWT_ScheduleManager::IID, manager.get());
}

}  // namespace qwt
