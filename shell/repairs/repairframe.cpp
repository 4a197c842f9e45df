/*
 * Gathers the running program's services into a RepairContext and supplies the frame, done flags
 * and progress view that the repairs share. RunWithCurrentContext builds the context and hands it
 * to a repair, which runs its work inside RunRepair, tests its flag, calls the table owners
 * through the context's functions and records the flag. The owners report failure as a number; the
 * context's functions turn that into an exception with the owner's own text. Such exceptions end
 * as a log entry and a false answer, so the flag stays unset.
 */
#include "shell/repairs/repairframe.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/itemrepairs.h"
#include "kernel/intf/notice.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/zxfjkc.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "viewfw/viewservices.h"

namespace qwt::shell::repairs {

namespace {

// The reason an owner filed with its error information.
template <class Owner>
std::string OwnerError(Owner* owner) {
    // Must be asked of the same object whose call failed, which is why callers keep the owner in a
    // local variable. The result is never empty: without error information or text it is a fixed
    // message.
    ComPtr<IErrorInfo> info;
    owner->GetErrorInfo(info);
    std::string text;
    if (info) info->GetErrorMsg(text);
    return text.empty() ? std::string("未知错误。") : text;
}

// The special-deduction service, whose repairs are asked of it through QueryInterface.
ComPtr<IQWT_ZXFJKC_CategoryManager> DeductionService() {
    // Tests the repair interface as well as the service, so the callers can use
    // as<IZXFJKCRepairs>() without testing it again.
    auto service = viewfw::GetZXFJKCCategoryManager();
    if (!service || !service.as<IZXFJKCRepairs>()) throw std::runtime_error(viewfw::svctext::ZXFJKCCategoryManager.failure);
    return service;
}

constexpr viewfw::GuardedServiceText kNoticeManagerText{"创建消息中心管理接口失败！", "[NoticeManager]"};

}  // namespace

// The database and the settings are required and raise when missing; the UI service, Misc path and
// agent may be absent. The functions stored in the context capture nothing and look up their
// service when called, so an unused one costs no dictionary load and the context can be copied
// freely.
RepairContext CurrentContext() {
    RepairContext ctx;
    ctx.db = GetGlobalDBMechanism();
    if (!ctx.db) throw std::runtime_error("连接代扣代缴数据库失败！");
    // Without global variables the config simply stays empty, and the next test raises for both
    // cases.
    if (auto gv = GetGlobalVars()) gv->GetUserDBConfig(ctx.config);
    if (!ctx.config) throw std::runtime_error("获取用户配置接口失败！");
    try {
        ctx.ui = GetGlobalUIService();
    } catch (const std::exception& e) {
        // The start-up repairs run for nobody in particular: without a UI service they run
        // without boxes and the log keeps why.
        LogError(std::string("[CurrentContext]") + e.what());
    }
    if (auto subApp = GetGlobalSubAppInfo()) subApp->GetMiscPath(ctx.miscPath);
    if (auto agent = GetGlobalKjywrInfo()) ctx.currentAgent = agent->GetKJYWRID();
    // An empty path stays empty rather than becoming "/", because the file-driven repair takes
    // empty to mean there is no folder. "a/Misc" becomes "a/Misc/", and a path already ending in
    // "/" is unchanged.
    if (!ctx.miscPath.empty() && ctx.miscPath.back() != '/') ctx.miscPath += '/';
    ctx.cardCode = [] {
        std::string code;
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetJMSFZDM(code);
        return code;
    };
    ctx.furtherCodes = [] {
        std::string codes;
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetFSFZZZLXDMText(",", "", codes);
        return codes;
    };
    ctx.spouseCode = [] {
        std::string code;
        GetCodeDict(&ICodeDictService::GetRelationShipCodeDict)->GetSpouseCode(code);
        return code;
    };
    // Keeps "no list to be had" (no value) apart from "no valid agents" (an empty vector), since
    // the caller fails on the first and finishes on the second. Entries that come back empty are
    // skipped.
    ctx.validCompanies = []() -> std::optional<std::vector<AgentKey>> {
        auto manager = GetDOZACompanyManager();
        if (!manager) return std::nullopt;
        ComPtr<IKjywrInfos> list;
        manager->GetValidCompanies(list);
        if (!list) return std::nullopt;
        std::vector<AgentKey> agents;
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IKjywrInfo> agent;
            list->GetItem(i, agent);
            if (!agent) continue;
            AgentKey key;
            key.kjywrid = agent->GetKJYWRID();
            agent->GetDJXH(key.djxh);
            agents.push_back(std::move(key));
        }
        return agents;
    };
    ctx.convertBankCodes = [] {
        auto payees = GetTaxNsrManager();
        if (payees->ConvertLegacyBankCodes() != 0) throw std::runtime_error(OwnerError(payees.get()));
    };
    ctx.transferRegister = [](const std::string& cardCode, const std::string& furtherCodes, IProgressView* progress) {
        auto payees = GetTaxNsrManager();
        const std::int32_t outcome = payees->TransferLegacyRegister(cardCode, furtherCodes, progress);
        // Only negative numbers are errors. Zero and above are TransferOutcome values and go back
        // to the caller, which decides whether the flag may be set.
        if (outcome < 0) throw std::runtime_error(OwnerError(payees.get()));
        return outcome;
    };
    ctx.repairRegisterDates = [](IProgressView* progress) {
        auto payees = GetTaxNsrManager();
        const std::int32_t outcome = payees->RepairDatesFromLegacy(progress);
        if (outcome < 0) throw std::runtime_error(OwnerError(payees.get()));
        return outcome;
    };
    ctx.copySpouses = [](const std::string& spouseCode) {
        auto deductions = DeductionService();
        std::int32_t copied = 0;
        // Success is judged by the return code alone; the number of copied rows is not used.
        if (deductions.as<IZXFJKCRepairs>()->CopySpousesOf2019(spouseCode, copied) != 0)
            throw std::runtime_error(OwnerError(deductions.get()));
    };
    ctx.repairChildRelations = [](const std::string& cardCode) {
        auto deductions = DeductionService();
        if (deductions.as<IZXFJKCRepairs>()->RepairChildRelationships(cardCode) != 0)
            throw std::runtime_error(OwnerError(deductions.get()));
    };
    ctx.resetDeductionFeedback = [](std::int32_t kjywrid, const std::string& sblsh, const std::string& sbxh) {
        ComPtr<IYKYJDeclareManager> declare;
        if (auto category = GetYKYJCategoryManager()) category->GetDeclareManager(declare);
        // Covers both a missing category manager and one that gave no declare manager.
        if (!declare) throw std::runtime_error("获取申报管理接口失败！");
        const std::int32_t reset = declare->ResetDeductionFeedback(kjywrid, sblsh, sbxh);
        if (reset < 0) throw std::runtime_error(OwnerError(declare.get()));
        // Three outcomes: negative raises, 1 means a return was reset, and anything else means
        // there was none to reset.
        return reset == 1;
    };
    ctx.markNoticesRead = [](const std::string& now) {
        auto centre = viewfw::GuardedService<INoticeManager>(kNoticeManagerText);
        auto repairs = centre.as<INoticeRepairs>();
        if (!repairs) throw std::runtime_error(kNoticeManagerText.failure);
        // The call goes through the repair interface, but the reason is read from the notice
        // manager it was obtained from.
        if (repairs->MarkExpiredNoticesRead(now) != 0) throw std::runtime_error(OwnerError(centre.get()));
    };
    ctx.rewriteRemark = [](const std::string& table, const std::string& oldText, const std::string& newText,
                           IProgressView* progress) {
        // The table name picks the item manager. Each has its own getter and interface type, so
        // both are brought to the common manager type and share the steps below. A further table
        // needs a branch here and an entry in the list Repair6WBZTable checks.
        auto category = GetYKYJCategoryManager();
        ComPtr<IQWT_YKYJ_TaxItemManager> manager;
        if (table == "QWT_YKYJ_GZXJB") {
            ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
            category->GetGZXJManager(wages);
            manager = wages;
        } else if (table == "QWT_YKYJ_FGZXJB") {
            ComPtr<IQWT_YKYJ_TaxItemManagerLWBC> labour;
            category->GetLWBCManager(labour);
            manager = labour;
        }
        auto repair = manager.as<IYKYJRemarkRepair>();
        if (!repair) throw std::runtime_error("获取" + table + "的管理接口失败！");
        std::int32_t changed = 0;
        if (repair->RewriteRemark(oldText, newText, progress, changed) != 0)
            throw std::runtime_error(OwnerError(manager.get()));
    };
    return ctx;
}

// The trace lasts as long as the work. A false answer from the work passes through without a log
// entry here, so the work logs its own reason; only raised errors are logged by the frame.
bool RunRepair(const std::string& name, const RepairContext& ctx,
               const std::function<bool(const RepairContext&)>& work) {
    TraceScope trace(name);
    try {
        return work(ctx);
    } catch (const std::exception& e) {
        // Start-up work nobody asked for: the log keeps it and the repair runs again next start.
        LogError("[" + name + "]" + e.what());
        return false;
    }
}

bool RunWithCurrentContext(const std::string& name, bool (*run)(const RepairContext&)) {
    RepairContext ctx;
    try {
        ctx = CurrentContext();
    } catch (const std::exception& e) {
        // As above: start-up work, logged and tried again next start.
        TraceScope trace(name);
        LogError("[" + name + "]" + e.what());
        return false;
    }
    // Outside the try block, as the repairs catch their own errors through RunRepair. The context
    // lives in this function, so the reference stays valid for the whole run.
    return run(ctx);
}

bool FlagDone(const RepairContext& ctx, const RepairFlag& flag) {
    std::string value;
    ctx.config->GetConfigParam(-1, flag.name, flag.kind, flag.fallback, value);
    // Any other stored value, and the fallback when there is no row, counts as not done.
    return value == "1";
}

void SetFlagDone(const RepairContext& ctx, const RepairFlag& flag) {
    // The argument order differs from the read above: here the description stands between name and
    // kind. Callers that hold a transaction set the flag before commit().
    ctx.config->SetConfigParam(-1, flag.name, flag.description, flag.kind, "1");
}

RepairProgress::RepairProgress(const RepairContext& ctx, const std::string& text) {
    // Without a UI service view_ stays empty, which the destructor and the owners' progress
    // argument both allow for.
    if (ctx.ui) ctx.ui->GetProgressView(view_);
    if (view_) view_->ShowProgress(text, 100, "进度");
}

RepairProgress::~RepairProgress() {
    if (view_) view_->HideProgress();
}

bool NothingToRepair(const RepairContext& ctx, const RepairFlag& flag, std::initializer_list<const char*> tables) {
    // One missing table is enough. If the last of four is absent, the flag is set and the repair
    // ends even though the other three exist. Callers test their flag first, so the information
    // line is written once rather than at every start.
    for (const char* table : tables)
        if (!ctx.db->TableExists(table)) {
            LogInfoFmt("[%s]数据表%s不存在，无需修复", flag.name, table);
            SetFlagDone(ctx, flag);
            return true;
        }
    return false;
}

}  // namespace qwt::shell::repairs
