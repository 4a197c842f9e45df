// The one-off repairs of deduction, payee, declaration, notice and remark data.
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "shell/repairs/repairframe.h"
#include "shell/repairs/repairs.h"
#include "shell/repairs/repairsteps.h"

namespace qwt::shell::repairs {

namespace datarepairs_detail {

// FlagDone accepts only "1", so the fallbacks "0" and "" both read as not yet done. The name and
// kind together find the stored row: changing either one makes a finished repair run again on
// databases that already recorded it.
constexpr RepairFlag kSpouseFlag{"TBZxfjkcPoXX", "Repaired", "同步专项附加扣除配偶信息", "0"};
constexpr RepairFlag kChildFlag{"RepairZxfjkcZnjyGX", "Repaired", "修改专扣子女教育中的关系字段", "0"};
constexpr RepairFlag kBankFlag{"UpdateNsrKHYH", "Updated", "更新人员开户银行", "0"};
constexpr RepairFlag kPaymentFlag{"HintAndRepairJKZB", "Hinted", "修复问题39434", ""};
constexpr RepairFlag kNoticeFlag{"UpdateTzggIsRead", "Updated", "更新上云前通知公告已读标志", "0"};
constexpr RepairFlag kRemarkFlag{"Repair6WBZ", "Repaired", "6万备注修复", "0"};

constexpr const char* kPaymentHint =
    "由于系统原因，您于2月27号更正申报后，申报表的缴款状态可能存在异常，请通过【税款缴纳】菜单确认是否存在欠税。";
// The delivered file is a short list of lines; anything larger is not one.
constexpr std::uintmax_t kPaymentFileCap = 1024 * 1024;

// The new text puts 全年 after 且, so it does not contain the old text. A remark rewritten by an
// interrupted run therefore offers nothing to replace when the repair is repeated.
constexpr const char* kOldRemark = "上年各月均有申报且收入不超过6万元";
constexpr const char* kNewRemark = "上年各月均有申报且全年收入不超过6万元";
// The monthly tables of wages and of the other comprehensive-income items; their item managers
// repair only the agent logged in, and of it only the months whose latest return is not declared.
constexpr const char* kRemarkTables[] = {"QWT_YKYJ_GZXJB", "QWT_YKYJ_FGZXJB"};

// A repair whose work is one owner's operation: the operation and the flag in one transaction,
// a failure logged with the owner's reason as failureLog directly followed by it.
bool RunOwnerStep(const RepairContext& ctx, const RepairFlag& flag, const std::string& failureLog,
                  const std::function<void()>& step) {
    // Opened before step() so that the owner's writes and the flag end in the same commit.
    TransactionGuard transaction(ctx.db.get());
    try {
        step();
    } catch (const std::exception& e) {
        // A start-up repair nobody asked for: logged, and tried again at the next start.
        LogError(failureLog + e.what());
        return false;
    }
    // Reached only when step() did not raise. The commit's own result is the answer, so a refused
    // commit counts as a failed repair even though the flag was written just before.
    SetFlagDone(ctx, flag);
    return transaction.commit();
}

// Reads in binary mode and strips one '\r' by hand, so "a=1\r\n" gives "a=1" on every platform.
// Blank lines in the middle are kept and all trailing ones dropped. A file that cannot be opened,
// or holds only line breaks, gives an empty list, which the caller treats as a failure.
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
        // The flag comes first, so a finished repair costs later starts one settings read and asks
        // neither the tables nor the dictionaries.
        if (FlagDone(c, kSpouseFlag)) return true;
        if (NothingToRepair(c, kSpouseFlag, {"QWT_ZXFJKC_ZNJYZB", "QWT_ZXFJKC_ZFDKZCZB", "QWT_ZXFJKC_ZFZJZCZB",
                                             "QWT_ZXFJKC_JTCYB"}))
            return true;
        // Fetched before RunOwnerStep opens its transaction. If the dictionary raises here,
        // RunRepair logs it and the flag stays unset.
        const std::string spouse = c.spouseCode();
        return RunOwnerStep(c, kSpouseFlag, "[TBZxfjkcPoXX] 同步专项附加扣除配偶信息 ", [&] { c.copySpouses(spouse); });
    });
}

bool RunRepairZxfjkcZnjyGX(const RepairContext& ctx) {
    return RunRepair("RepairZxfjkcZnjyGX", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kChildFlag)) return true;
        if (NothingToRepair(c, kChildFlag, {"QWT_ZXFJKC_ZNJYMXB"})) return true;
        // Like the spouse code, the card type is asked only once the table is known to exist, and
        // outside the transaction.
        const std::string card = c.cardCode();
        return RunOwnerStep(c, kChildFlag, "[RepairZxfjkcZnjyGX] 修改专扣子女教育中的关系字段失败：",
                            [&] { c.repairChildRelations(card); });
    });
}

bool RunUpdateNsrKHYH(const RepairContext& ctx) {
    return RunRepair("UpdateNsrKHYH", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kBankFlag)) return true;
        if (NothingToRepair(c, kBankFlag, {"QWT_NSRJCXXZB"})) return true;
        // The conversion needs no dictionary code, so the owner's operation goes straight into the
        // flag's transaction.
        return RunOwnerStep(c, kBankFlag, "[UpdateNsrKHYH] 更新人员开户银行失败：", [&] { c.convertBankCodes(); });
    });
}

// Works from a file of lines shaped djxh=sblsh=sbxh and resets the returns it names for the valid
// agents. Until the file is there the repair answers false without a log line and looks again at
// the next start. Once the list is worked through the flag is set, even when no line matched an
// agent.
bool RunHintAndRepairJKZB(const RepairContext& ctx) {
    return RunRepair("HintAndRepairJKZB", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kPaymentFlag)) return true;
        namespace fs = std::filesystem;
        const std::string path = c.miscPath + "HintAndRepairJKZB.txt";
        std::error_code ec;
        if (c.miscPath.empty() || !fs::is_regular_file(path, ec)) return false;
        // With an error code given, file_size does not raise but returns the largest uintmax_t
        // value. That exceeds the cap, so a file whose size cannot be read is refused here too.
        if (fs::file_size(path, ec) > kPaymentFileCap) {
            LogError("HintAndRepairJKZB解析文件异常：文件超过1MB。");
            return false;
        }
        const auto lines = ReadLines(path);
        if (lines.empty()) {
            LogError("HintAndRepairJKZB解析文件异常。");
            return false;
        }
        // No value means the list could not be had, which is a failure. An empty list is a valid
        // answer: the loop does nothing and the flag is set.
        const auto agents = c.validCompanies();
        if (!agents) {
            LogError("[HintAndRepairJKZB]没有取得有效的扣缴义务人列表。");
            return false;
        }
        // One transaction spans all agents. An error at any of them returns before the flag and
        // the commit, so the next start begins again with the first agent.
        TransactionGuard transaction(c.db.get());
        bool found = false;
        for (const auto& agent : *agents) {
            // Points into lines, which must not change while match is in use. The first line whose
            // part before '=' fits the agent wins, and lines without '=' are passed over.
            const std::string* match = nullptr;
            for (const auto& line : lines) {
                const auto eq = line.find('=');
                if (eq != std::string::npos && sameText(line.substr(0, eq), agent.djxh)) {
                    match = &line;
                    break;
                }
            }
            if (!match) continue;
            // For "12=AB=7" the value is "AB=7", giving sblsh "AB" and sbxh "7". For "12=AB" no
            // second '=' is found, so substr takes all of "AB" and sbxh stays empty.
            const std::string value = match->substr(match->find('=') + 1);
            const auto eq = value.find('=');
            const std::string sblsh = value.substr(0, eq);
            const std::string sbxh = eq == std::string::npos ? std::string() : value.substr(eq + 1);
            try {
                // A false answer is no error. It only means this agent gives no reason for the
                // hint below.
                if (c.resetDeductionFeedback(agent.kjywrid, sblsh, sbxh)) found = true;
            } catch (const std::exception& e) {
                // As every start-up repair: logged, and tried again at the next start.
                LogError(Format("HintAndRepairJKZB 修复缴款状态异常，原因：%s。", e.what()));
                return false;
            }
        }
        SetFlagDone(c, kPaymentFlag);
        if (!transaction.commit()) return false;
        // Shown after the commit, so the user hears only of resets that were kept.
        if (found && c.ui) c.ui->ShowInfo(kPaymentHint, 0);
        return true;
    });
}

bool RunUpdateTzggIsRead(const RepairContext& ctx) {
    return RunRepair("UpdateTzggIsRead", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kNoticeFlag)) return true;
        if (NothingToRepair(c, kNoticeFlag, {"MSG_TZGGXXB"})) return true;
        // Taken once before the transaction, so the whole pass judges the notices by the same
        // moment.
        const std::string present = dateTimeToStr(now());
        return RunOwnerStep(c, kNoticeFlag, "[UpdateTzggIsRead] 更新上云前通知公告已读标志。",
                            [&] { c.markNoticesRead(present); });
    });
}

// An unknown table raises to the caller's frame, since it is a mistake in the call. A failure of
// the owner is caught here and becomes false, and the progress view closes on either way out.
bool Repair6WBZTable(const RepairContext& ctx, const std::string& table, const std::string& caption) {
    bool known = false;
    for (const char* t : kRemarkTables) known = known || table == t;
    if (!known) throw std::runtime_error("备注修复不支持的表：" + table);
    RepairProgress progress(ctx, Format("正在进行【%s】备注内容修复", caption));
    try {
        ctx.rewriteRemark(table, kOldRemark, kNewRemark, progress.view());
    } catch (const std::exception& e) {
        // The next start tries the table again.
        LogInfo("[Repair6WBZ]" + caption + "备注修复失败：" + e.what());
        return false;
    }
    return true;
}

bool RunRepair6WBZ(const RepairContext& ctx) {
    return RunRepair("Repair6WBZ", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kRemarkFlag)) return true;
        // The rewrite covers only the agent logged in, so without one there is nothing to work on.
        // Answering false leaves the flag unset for a start that has an agent.
        if (c.currentAgent <= 0) {
            LogInfo("[Repair6WBZ]没有登录的扣缴义务人，备注修复留待下次启动。");
            return false;
        }
        // Both tables must succeed before the flag is set. If the second fails, the next start
        // goes through the first again as well.
        if (!Repair6WBZTable(c, "QWT_YKYJ_GZXJB", "正常工资薪金表")) return false;
        if (!Repair6WBZTable(c, "QWT_YKYJ_FGZXJB", "劳务报酬表")) return false;
        SetFlagDone(c, kRemarkFlag);
        return true;
    });
}

// Each export pairs its repair with the name under which a failure to gather the services is
// logged; after that the repair's own RunRepair frame does the tracing and logging.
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
