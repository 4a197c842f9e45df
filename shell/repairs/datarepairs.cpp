// The one-off repairs of deduction, payee, declaration, notice and remark data.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/info/declared.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "shell/repairs/repairframe.h"
#include "shell/repairs/repairs.h"
#include "shell/repairs/repairsteps.h"

namespace qwt::shell::repairs {

namespace datarepairs_detail {

constexpr RepairFlag kSpouseFlag{"TBZxfjkcPoXX", "Repaired", "同步专项附加扣除配偶信息", "0"};
constexpr RepairFlag kChildFlag{"RepairZxfjkcZnjyGX", "Repaired", "修改专扣子女教育中的关系字段", "0"};
constexpr RepairFlag kBankFlag{"UpdateNsrKHYH", "Updated", "更新人员开户银行", "0"};
constexpr RepairFlag kPaymentFlag{"HintAndRepairJKZB", "Hinted", "修复问题39434", ""};
constexpr RepairFlag kNoticeFlag{"UpdateTzggIsRead", "Updated", "更新上云前通知公告已读标志", "0"};
constexpr RepairFlag kRemarkFlag{"Repair6WBZ", "Repaired", "6万备注修复", "0"};

// The latest 2019 spouse of each payee across the three deduction tables that name one.
constexpr const char* kSpouseSelect =
    " SELECT KJYWRID, NSRID, POXM, POZZLX, POZZHM, GJDQ FROM ("
    "SELECT KJYWRID, NSRID, GXSJ, POXM, POZZLX, POZZHM, CASE WHEN POZZLX = 201 THEN 156 ELSE '' END AS GJDQ "
    "FROM QWT_ZXFJKC_ZNJYZB WHERE (BSND = '2019') AND (instr(POZZHM, '*') <= 0) AND (HASPO = 1) AND (POZZLX <> 0) "
    "AND (POZZHM <> '') UNION "
    "SELECT KJYWRID, NSRID, GXSJ, POXM, POZZLX, POZZHM, CASE WHEN POZZLX = 201 THEN 156 ELSE '' END AS GJDQ "
    "FROM QWT_ZXFJKC_ZFDKZCZB WHERE (BSND = '2019') AND (instr(POZZHM, '*') <= 0) AND (HASPO = 1) AND (POZZLX <> 0) "
    "AND (POZZHM <> '') UNION "
    "SELECT KJYWRID, NSRID, GXSJ, POXM, POZZLX, POZZHM, CASE WHEN POZZLX = 201 THEN 156 ELSE '' END AS GJDQ "
    "FROM QWT_ZXFJKC_ZFZJZCZB WHERE (BSND = '2019') AND (instr(POZZHM, '*') <= 0) AND (HASPO = 1) AND (POZZLX <> 0) "
    "AND (POZZHM <> '')) GROUP BY KJYWRID, NSRID HAVING GXSJ = max(GXSJ)";
constexpr const char* kSpouseInsert =
    "INSERT INTO QWT_ZXFJKC_JTCYB(KJYWRID, NSRID, BSND, CYID, CYGX, XM, ZZLX, ZZHM, GJDQ, CSNY, RZZT, CYXH)  "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ";
// A child's relationship from the card number's sex digit; without a readable card number: 2.
constexpr const char* kChildBySexDigit =
    "UPDATE QWT_ZXFJKC_ZNJYMXB SET GX = CASE WHEN (substr(ZNZZHM, 17, 1) & 1) != 0 THEN 2 ELSE 3 END "
    "WHERE ZNZZLX = ? AND length(ZNZZHM) = 18 AND instr(ZNZZHM, '*') <= 0";
constexpr const char* kChildOtherwise =
    "UPDATE QWT_ZXFJKC_ZNJYMXB SET GX = 2 WHERE ZNZZLX <> ? OR length(ZNZZHM) <> 18 AND instr(ZNZZHM, '*') > 0";
constexpr const char* kNoticesOutOfDate =
    "UPDATE MSG_TZGGXXB SET ISREAD = '1' WHERE YXQQ <> '' AND YXQZ <> '' AND NOT (YXQQ <= ? AND YXQZ >= ?)";

// The remark repair's statements per monthly table (the rows' month filter is appended to the
// select when the declaration table is there).
struct RemarkTable {
    const char* table;
    const char* select;
    const char* update;
};
constexpr RemarkTable kRemarkTables[] = {
    {"QWT_YKYJ_GZXJB",
     " SELECT * FROM QWT_YKYJ_GZXJB T WHERE SDYF > '202012' AND BZ LIKE ? ESCAPE '\\' AND T.KJYWRID = ?",
     "UPDATE QWT_YKYJ_GZXJB SET BZ = ? WHERE KJYWRID = ? AND NSRID = ? AND SDYF = ? AND SDXM = ? AND WYID = ?"},
    {"QWT_YKYJ_FGZXJB",
     " SELECT * FROM QWT_YKYJ_FGZXJB T WHERE SDYF > '202012' AND BZ LIKE ? ESCAPE '\\' AND T.KJYWRID = ?",
     "UPDATE QWT_YKYJ_FGZXJB SET BZ = ? WHERE KJYWRID = ? AND NSRID = ? AND SDYF = ? AND SDXM = ? AND WYID = ?"},
};

// The family member's date of birth is not known: the smallest date-time value.
constexpr const char* kNoBirthDate = "0001-01-01 00:00:00";

constexpr const char* kPaymentHint =
    "由于系统原因，您于2月27号更正申报后，申报表的缴款状态可能存在异常，请通过【税款缴纳】菜单确认是否存在欠税。";
// The delivered file is a short list of lines; anything larger is not one.
constexpr std::uintmax_t kPaymentFileCap = 1024 * 1024;

constexpr const char* kOldRemark = "上年各月均有申报且收入不超过6万元";
constexpr const char* kNewRemark = "上年各月均有申报且全年收入不超过6万元";
// Only the agent logged in is repaired, and of it only the months whose latest return is not
// declared.

// A repair whose work is a few bound statements: run them in a transaction that also takes the
// flag.
bool RunStatements(const RepairContext& ctx, const RepairFlag& flag,
                   std::initializer_list<std::pair<const char*, BoundValues>> statements,
                   const std::string& failureLog, bool logCommandError) {
    auto command = NewRepairCommand(ctx);
    TransactionGuard transaction(ctx.db.get());
    for (const auto& [sql, values] : statements) {
        std::string error;
        if (!ExecCommand(command.get(), sql, values, error)) {
            if (logCommandError) LogCommandError(command.get());
            LogError(failureLog);
            return false;
        }
    }
    SetFlagDone(ctx, flag);
    return transaction.commit();
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // A final empty line is the file's last line break, not a line of its own.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace datarepairs_detail

using namespace datarepairs_detail;

bool RunTBZxfjkcPoXX(const RepairContext& ctx) {
    return RunRepair("TBZxfjkcPoXX", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kSpouseFlag)) return true;
        if (NothingToRepair(c, kSpouseFlag, {"QWT_ZXFJKC_ZNJYZB", "QWT_ZXFJKC_ZFDKZCZB", "QWT_ZXFJKC_ZFZJZCZB",
                                             "QWT_ZXFJKC_JTCYB"}))
            return true;
        auto query = NewRepairQuery(c);
        std::string reason;
        if (!OpenQuery(query.get(), kSpouseSelect, {}, reason)) {
            LogError("[TBZxfjkcPoXX] 同步专项附加扣除配偶信息 " + reason);
            return false;
        }
        const std::string spouse = c.spouseCode();
        auto command = NewRepairCommand(c);
        TransactionGuard transaction(c.db.get());
        for (; !query->Eof(); query->Next()) {
            const RowReader row(query.get());
            const BoundValues values{std::int64_t{row.integer("KJYWRID")},
                                     row.text("NSRID"),
                                     std::string("2019"),
                                     Guid::create().toString(),
                                     spouse,
                                     row.text("POXM"),
                                     std::int64_t{row.integer("POZZLX")},
                                     row.text("POZZHM"),
                                     row.text("GJDQ"),
                                     std::string(kNoBirthDate),
                                     std::int64_t{0},
                                     std::string()};
            std::string error;
            if (!ExecCommand(command.get(), kSpouseInsert, values, error)) {
                LogCommandError(command.get());
                LogError("[TBZxfjkcPoXX] 同步专项附加扣除配偶信息 ");
                return false;
            }
        }
        query->Close();
        SetFlagDone(c, kSpouseFlag);
        return transaction.commit();
    });
}

bool RunRepairZxfjkcZnjyGX(const RepairContext& ctx) {
    return RunRepair("RepairZxfjkcZnjyGX", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kChildFlag)) return true;
        if (NothingToRepair(c, kChildFlag, {"QWT_ZXFJKC_ZNJYMXB"})) return true;
        const std::string card = c.cardCode();
        return RunStatements(c, kChildFlag, {{kChildBySexDigit, {card}}, {kChildOtherwise, {card}}},
                             "[RepairZxfjkcZnjyGX] 修改专扣子女教育中的关系字段失败", true);
    });
}

bool RunUpdateNsrKHYH(const RepairContext& ctx) {
    return RunRepair("UpdateNsrKHYH", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kBankFlag)) return true;
        if (NothingToRepair(c, kBankFlag, {"QWT_NSRJCXXZB"})) return true;
        // The register's owner converts the codes; the flag joins its work in one transaction.
        TransactionGuard transaction(c.db.get());
        try {
            c.convertBankCodes();
        } catch (const std::exception& e) {
            // A start-up repair nobody asked for: logged, and tried again at the next start.
            LogError(std::string("[UpdateNsrKHYH] 更新人员开户银行失败：") + e.what());
            return false;
        }
        SetFlagDone(c, kBankFlag);
        return transaction.commit();
    });
}

bool RunHintAndRepairJKZB(const RepairContext& ctx) {
    return RunRepair("HintAndRepairJKZB", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kPaymentFlag)) return true;
        namespace fs = std::filesystem;
        const std::string path = c.miscPath + "HintAndRepairJKZB.txt";
        std::error_code ec;
        if (c.miscPath.empty() || !fs::is_regular_file(path, ec)) return false;
        if (fs::file_size(path, ec) > kPaymentFileCap) {
            LogError("HintAndRepairJKZB解析文件异常：文件超过1MB。");
            return false;
        }
        const auto lines = ReadLines(path);
        if (lines.empty()) {
            LogError("HintAndRepairJKZB解析文件异常。");
            return false;
        }
        const auto agents = c.validCompanies();
        if (!agents) {
            LogError("[HintAndRepairJKZB]没有取得有效的扣缴义务人列表。");
            return false;
        }
        TransactionGuard transaction(c.db.get());
        bool found = false;
        for (const auto& agent : *agents) {
            const std::string* match = nullptr;
            for (const auto& line : lines) {
                const auto eq = line.find('=');
                if (eq != std::string::npos && sameText(line.substr(0, eq), agent.djxh)) {
                    match = &line;
                    break;
                }
            }
            if (!match) continue;
            const std::string value = match->substr(match->find('=') + 1);
            const auto eq = value.find('=');
            const std::string sblsh = value.substr(0, eq);
            const std::string sbxh = eq == std::string::npos ? std::string() : value.substr(eq + 1);
            try {
                if (c.resetDeductionFeedback(agent.kjywrid, sblsh, sbxh)) found = true;
            } catch (const std::exception& e) {
                // As every start-up repair: logged, and tried again at the next start.
                LogError(Format("HintAndRepairJKZB 修复缴款状态异常，原因：%s。", e.what()));
                return false;
            }
        }
        SetFlagDone(c, kPaymentFlag);
        if (!transaction.commit()) return false;
        if (found && c.ui) c.ui->ShowInfo(kPaymentHint, 0);
        return true;
    });
}

bool RunUpdateTzggIsRead(const RepairContext& ctx) {
    return RunRepair("UpdateTzggIsRead", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kNoticeFlag)) return true;
        if (NothingToRepair(c, kNoticeFlag, {"MSG_TZGGXXB"})) return true;
        const std::string present = dateTimeToStr(now());
        return RunStatements(c, kNoticeFlag, {{kNoticesOutOfDate, {present, present}}},
                             "[UpdateTzggIsRead] 更新上云前通知公告已读标志。", false);
    });
}

bool Repair6WBZTable(const RepairContext& ctx, const std::string& table, const std::string& caption) {
    const RemarkTable* statements = nullptr;
    for (const auto& t : kRemarkTables)
        if (table == t.table) statements = &t;
    if (!statements) throw std::runtime_error("备注修复不支持的表：" + table);
    RepairProgress progress(ctx, Format("正在进行【%s】备注内容修复", caption));
    auto query = NewRepairQuery(ctx);
    auto command = NewRepairCommand(ctx);
    std::string select = statements->select;
    if (ctx.db->TableExists("QWT_YKYJ_SBZB")) select += UndeclaredMonthFilter("T");
    std::string reason;
    if (!OpenQuery(query.get(), select, {LikeContainsPattern(kOldRemark), std::int64_t{ctx.currentAgent}}, reason))
        return false;
    if (query->Eof()) {
        LogInfo("表中没有需要修复的数据");
        return true;
    }
    TransactionGuard transaction(ctx.db.get());
    bool success = false;
    for (std::int32_t counter = 0; !query->Eof(); query->Next(), ++counter) {
        progress.setPosition(counter);
        progress.pump();
        const RowReader row(query.get());
        const std::string remark = replaceAll(row.text("BZ"), kOldRemark, kNewRemark);
        success = ExecCommand(command.get(), statements->update,
                              {remark, std::int64_t{row.integer("KJYWRID")}, row.text("NSRID"), row.text("SDYF"),
                               row.text("SDXM"), row.text("WYID")},
                              reason);
        if (!success) break;
    }
    query->Close();
    if (!success) return false;
    return transaction.commit();
}

bool RunRepair6WBZ(const RepairContext& ctx) {
    return RunRepair("Repair6WBZ", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kRemarkFlag)) return true;
        if (c.currentAgent <= 0) {
            LogInfo("[Repair6WBZ]没有登录的扣缴义务人，备注修复留待下次启动。");
            return false;
        }
        if (!Repair6WBZTable(c, "QWT_YKYJ_GZXJB", "正常工资薪金表")) return false;
        if (!Repair6WBZTable(c, "QWT_YKYJ_FGZXJB", "劳务报酬表")) return false;
        SetFlagDone(c, kRemarkFlag);
        return true;
    });
}

bool TBZxfjkcPoXX() {
    return RunWithCurrentContext("TBZxfjkcPoXX", RunTBZxfjkcPoXX);
}
bool RepairZxfjkcZnjyGX() {
    return RunWithCurrentContext("RepairZxfjkcZnjyGX", RunRepairZxfjkcZnjyGX);
}
bool UpdateNsrKHYH() {
    return RunWithCurrentContext("UpdateNsrKHYH", RunUpdateNsrKHYH);
}
bool HintAndRepairJKZB() {
    return RunWithCurrentContext("HintAndRepairJKZB", RunHintAndRepairJKZB);
}
bool UpdateTzggIsRead() {
    return RunWithCurrentContext("UpdateTzggIsRead", RunUpdateTzggIsRead);
}
bool Repair6WBZ() {
    return RunWithCurrentContext("Repair6WBZ", RunRepair6WBZ);
}

}  // namespace qwt::shell::repairs
