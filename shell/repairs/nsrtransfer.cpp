// The staff register's move from the tables of older releases into the current ones, and the
// date repair of registers that an earlier release moved.
#include <chrono>
#include <vector>

#include "kernel/info/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/info/sqlbind.h"
#include "kernel/rtl/text.h"
#include "shell/repairs/repairframe.h"
#include "shell/repairs/repairs.h"
#include "shell/repairs/repairsteps.h"

namespace qwt::shell::repairs {

namespace nsrtransfer_detail {

constexpr RepairFlag kTransferFlag{"NsrDataTransfer", "Transferred", "人员重构数据迁移", "0"};
constexpr RepairFlag kDatesFlag{"RepairRQGSForNSR", "Repaired", "人员日期修复", "0"};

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
constexpr const char* kOldPresentState =
    " SELECT SFGY, NSRZT FROM NSRJCXXBDB WHERE KJYWRID = ? AND NSRID = ? AND BDYF = '999999'";
constexpr const char* kOldSupplement = " SELECT * FROM NSRJCXXFB WHERE KJYWRID = ? AND NSRID = ?";
constexpr const char* kOldCount = " SELECT COUNT(*) FROM NSRJCXXZB";
constexpr const char* kOldDates = " SELECT KJYWRID, NSRID, CSNY, RZSGRQ, LZRQ FROM NSRJCXXZB";

// Texts bound as they are, as the register stores them.
BoundValues Texts(const std::vector<std::string>& values) { return BoundValues(values.begin(), values.end()); }

// The 52 values of the new main row, in the order of kMainInsert.
std::vector<std::string> MainValues(const RowReader& old, const std::string& sfgy, const std::string& nsrzt) {
    auto t = [&](const char* field) { return old.text(field); };
    auto d = [&](const char* field) { return DateTextInRange(old.dateTime(field)); };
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
            intToStr(sbzt == 1 ? 0 : sbzt),
            t("RZZT"),
            nsrzt,
            t("FKXX"), t("BDDAH"), t("SFCJ"), t("SFGL"), t("SFLS"), t("CJZH"), t("LSZH"),
            t("NSRBZ")};
}

long long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// The outcome of one agent's payees: go on, or end the transfer (rolled back, no flag).
enum class AgentOutcome { Next, Stop };

struct TransferRun {
    const RepairContext& ctx;
    IDBQuery* payees;
    IDBQuery* lookups;
    IDBCommand* command;
    RepairProgress& progress;
    std::string card;
    std::string supported;  // ",code,code,...," of every supported document type
    bool success = false;   // the outcome of the last insert that ran

    AgentOutcome agent(std::int32_t kjywrid, double agentShare);
    AgentOutcome payee();
};

AgentOutcome TransferRun::agent(std::int32_t kjywrid, double agentShare) {
    auto clock = std::chrono::steady_clock::now();
    const std::string agentText = intToStr(kjywrid);
    std::string reason;
    if (!OpenQuery(lookups, kOldCountOfAgent, {std::int64_t{kjywrid}}, reason)) return AgentOutcome::Stop;
    std::string countText;
    lookups->GetFirstText(countText);
    lookups->Close();
    long long count = 0;
    tryParseInt(countText, count);
    if (!OpenQuery(payees, kOldPayeesOfAgent, {std::int64_t{kjywrid}}, reason)) return AgentOutcome::Stop;
    LogInfo("DoNsrDataTransfer 企业" + agentText + "查询人员信息耗时: " + intToStr(ElapsedMs(clock)));
    clock = std::chrono::steady_clock::now();
    if (payees->Eof() || count <= 0) return AgentOutcome::Next;
    const double step = agentShare / static_cast<double>(count);
    for (; !payees->Eof(); payees->Next()) {
        progress.advance(step);
        if (payee() == AgentOutcome::Stop) return AgentOutcome::Stop;
        progress.pump();
    }
    payees->Close();
    LogInfo("DoNsrDataTransfer 企业" + agentText + "迁移人员信息耗时: " + intToStr(ElapsedMs(clock)) + " 记录数：" +
             intToStr(count));
    return AgentOutcome::Next;
}

AgentOutcome TransferRun::payee() {
    const RowReader row(payees);
    const std::string zzlx = row.text("ZZLX");
    const std::string zzhm = row.text("ZZHM");
    const std::string probe = "," + zzlx + ",";
    if (("," + card + ",").find(probe) == std::string::npos && supported.find(probe) == std::string::npos) {
        LogInfo("只迁移目前支持的证件类型 sZZLX = " + zzlx + " sZZHM = " + zzhm);
        return AgentOutcome::Next;
    }
    if (u8Length(zzhm) == 15 && zzlx == card) {
        LogInfo("15位身份证不迁移 sZZHM = " + zzhm);
        return AgentOutcome::Next;
    }
    const std::int32_t kjywrid = row.integer("KJYWRID");
    const std::string nsrid = row.text("NSRID");
    std::string reason;
    if (!OpenQuery(lookups, kOldPresentState, {std::int64_t{kjywrid}, nsrid}, reason)) {
        LogError("[DoNsrDataTransfer] 查询人员变动表失败 " + DbError(lookups));
        return AgentOutcome::Stop;
    }
    // A payee without its present-state row keeps the register's defaults (0) for both.
    std::string sfgy = "0", nsrzt = "0";
    if (!lookups->Eof()) {
        const RowReader change(lookups);
        sfgy = intToStr(change.integer("SFGY"));
        nsrzt = intToStr(change.integer("NSRZT"));
    }
    lookups->Close();
    success = ExecCommand(command, kMainInsert, Texts(MainValues(row, sfgy, nsrzt)), reason);
    if (!success) {
        LogError("[DoNsrDataTransfer] 迁移纳税人主表数据失败 " + DbError(command));
        return AgentOutcome::Stop;
    }
    if (zzlx == card) return AgentOutcome::Next;
    if (!OpenQuery(lookups, kOldSupplement, {std::int64_t{kjywrid}, nsrid}, reason)) {
        LogError("[DoNsrDataTransfer] 查询纳税人附表数据失败 " + DbError(lookups));
        return AgentOutcome::Stop;
    }
    if (lookups->Eof()) {
        lookups->Close();
        return AgentOutcome::Next;
    }
    const RowReader extra(lookups);
    const std::string otherNumber = row.text("QTZZHM");
    const std::string otherType = otherNumber.empty() ? std::string() : row.text("QTZZLX");
    const std::vector<std::string> values{intToStr(kjywrid),
                                          nsrid,
                                          extra.text("XMZW"),
                                          otherType,
                                          otherNumber,
                                          extra.text("CSD"),
                                          DateTextInRange(extra.dateTime("SCRJSJ")),
                                          DateTextInRange(extra.dateTime("YJLJSJ")),
                                          extra.text("SSSY")};
    lookups->Close();
    success = ExecCommand(command, kSupplementInsert, Texts(values), reason);
    if (!success) {
        LogError("[DoNsrDataTransfer] 迁移纳税人附表数据失败 " + DbError(command));
        return AgentOutcome::Stop;
    }
    return AgentOutcome::Next;
}

}  // namespace nsrtransfer_detail

using namespace nsrtransfer_detail;

std::string DateTextInRange(TDateTime value) {
    const std::string text = dateToStr(value);
    if (text < "1900-01-01" || text > "9999-12-31") return {};
    return text;
}

bool RunDoNsrDataTransfer(const RepairContext& ctx) {
    bool datesStep = false;
    const bool done = RunRepair("DoNsrDataTransfer", ctx, [&datesStep](const RepairContext& c) {
        if (FlagDone(c, kTransferFlag)) {
            datesStep = true;
            return true;
        }
        auto agents = NewRepairQuery(c);
        auto payees = NewRepairQuery(c);
        auto lookups = NewRepairQuery(c);
        auto command = NewRepairCommand(c);
        RepairProgress progress(c, "正在进行人员信息迁移");
        std::string reason;
        if (!OpenQuery(agents.get(), kOldAgents, {}, reason)) return false;
        std::vector<std::int32_t> ids;
        for (; !agents->Eof(); agents->Next()) {
            ComPtr<IDBRecord> rec;
            agents->GetRecord(rec);
            ComPtr<IDBValue> v;
            ids.push_back(rec && rec->GetValueByIndex(0, v) && v ? v->AsInteger() : 0);
        }
        agents->Close();
        if (ids.empty()) {
            LogInfo("纳税人基础信息表中没有数据，迁移结束");
            SetFlagDone(c, kTransferFlag);
            SetFlagDone(c, kDatesFlag);
            return true;
        }
        TransactionGuard transaction(c.db.get());
        TransferRun run{c, payees.get(), lookups.get(), command.get(), progress, c.cardCode(), "," + c.furtherCodes() + ","};
        const double agentShare = 100.0 / static_cast<double>(ids.size());
        for (const auto id : ids)
            if (run.agent(id, agentShare) == AgentOutcome::Stop) return false;
        // The flags go into the transfer's own transaction: they are kept exactly when it is.
        SetFlagDone(c, kTransferFlag);
        SetFlagDone(c, kDatesFlag);
        if (!run.success) return false;
        return transaction.commit();
    });
    return datesStep ? RunRepairRQGSForNSR(ctx) : done;
}

bool RunRepairRQGSForNSR(const RepairContext& ctx) {
    return RunRepair("DoNsrDataTransfer", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kDatesFlag)) return true;
        auto query = NewRepairQuery(c);
        auto command = NewRepairCommand(c);
        RepairProgress progress(c, "正在进行人员日期格式修复");
        std::string reason;
        if (!OpenQuery(query.get(), kOldCount, {}, reason)) return false;
        std::string countText;
        query->GetFirstText(countText);
        query->Close();
        long long count = 0;
        tryParseInt(countText, count);
        if (!OpenQuery(query.get(), kOldDates, {}, reason)) return false;
        if (query->Eof()) {
            LogInfo("纳税人基础信息表中没有数据，无需修复");
            SetFlagDone(c, kDatesFlag);
            return true;
        }
        // The register's owner writes the dates; the flag joins its work in one transaction.
        TransactionGuard transaction(c.db.get());
        const double step = 100.0 / static_cast<double>(count > 0 ? count : 1);
        for (; !query->Eof(); query->Next()) {
            progress.advance(step);
            const RowReader row(query.get());
            c.setRegisterDates(row.integer("KJYWRID"), row.text("NSRID"), DateTextInRange(row.dateTime("CSNY")),
                               DateTextInRange(row.dateTime("RZSGRQ")), DateTextInRange(row.dateTime("LZRQ")));
        }
        query->Close();
        SetFlagDone(c, kDatesFlag);
        return transaction.commit();
    });
}

bool DoNsrDataTransfer() {
    return RunWithCurrentContext("DoNsrDataTransfer", RunDoNsrDataTransfer);
}

}  // namespace qwt::shell::repairs
