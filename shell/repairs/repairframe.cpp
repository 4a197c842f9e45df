#include "shell/repairs/repairframe.h"

#include <cmath>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt::shell::repairs {

namespace {

// The reason an owner filed with its error information.
template <class Owner>
std::string OwnerError(Owner* owner) {
    ComPtr<IErrorInfo> info;
    owner->GetErrorInfo(info);
    std::string text;
    if (info) info->GetErrorMsg(text);
    return text.empty() ? std::string("未知错误。") : text;
}

}  // namespace

RepairContext CurrentContext() {
    RepairContext ctx;
    ctx.db = GetGlobalDBMechanism();
    if (!ctx.db) throw std::runtime_error("连接代扣代缴数据库失败！");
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
    ctx.setRegisterDates = [](std::int32_t kjywrid, const std::string& nsrid, const std::string& csny,
                              const std::string& rzsgrq, const std::string& lzrq) {
        auto payees = GetTaxNsrManager();
        if (payees->SetRegisterDates(kjywrid, nsrid, csny, rzsgrq, lzrq) != 0)
            throw std::runtime_error(OwnerError(payees.get()));
    };
    ctx.resetDeductionFeedback = [](std::int32_t kjywrid, const std::string& sblsh, const std::string& sbxh) {
        ComPtr<IYKYJDeclareManager> declare;
        if (auto category = GetYKYJCategoryManager()) category->GetDeclareManager(declare);
        if (!declare) throw std::runtime_error("获取申报管理接口失败！");
        const std::int32_t reset = declare->ResetDeductionFeedback(kjywrid, sblsh, sbxh);
        if (reset < 0) throw std::runtime_error(OwnerError(declare.get()));
        return reset == 1;
    };
    return ctx;
}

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
    return run(ctx);
}

bool FlagDone(const RepairContext& ctx, const RepairFlag& flag) {
    std::string value;
    ctx.config->GetConfigParam(-1, flag.name, flag.kind, flag.fallback, value);
    return value == "1";
}

void SetFlagDone(const RepairContext& ctx, const RepairFlag& flag) {
    ctx.config->SetConfigParam(-1, flag.name, flag.description, flag.kind, "1");
}

RepairProgress::RepairProgress(const RepairContext& ctx, const std::string& text) {
    if (ctx.ui) ctx.ui->GetProgressView(view_);
    if (view_) view_->ShowProgress(text, 100, "进度");
}

RepairProgress::~RepairProgress() {
    if (view_) view_->HideProgress();
}

void RepairProgress::setMax(std::int32_t max) {
    if (view_) view_->SetMax(max);
}

void RepairProgress::setPosition(std::int32_t position) {
    if (view_) view_->SetPosition(position);
}

void RepairProgress::advance(double step) {
    pending_ += step;
    if (pending_ <= 1) return;
    if (view_) {
        view_->SetPosition(view_->GetPosition() + static_cast<std::int32_t>(std::trunc(pending_)));
        view_->ProcessMessages();
    }
    pending_ = 0;
}

void RepairProgress::pump() {
    if (view_) view_->ProcessMessages();
}

RowReader::RowReader(IDBQuery* query) {
    query->GetRecord(record_);
}

ComPtr<IDBValue> RowReader::value(const std::string& field) const {
    ComPtr<IDBValue> v;
    if (!record_ || !record_->GetValueByName(field, v)) return {};
    return v;
}

std::string RowReader::text(const std::string& field) const {
    std::string out;
    if (auto v = value(field); v && !v->IsNull()) v->AsText(out);
    return out;
}

std::int32_t RowReader::integer(const std::string& field) const {
    auto v = value(field);
    return v && !v->IsNull() ? v->AsInteger() : 0;
}

TDateTime RowReader::dateTime(const std::string& field) const {
    const std::string stored = trim(text(field));
    if (stored.empty()) return TDateTime{};
    double days = 0;
    if (tryParseFloat(stored, days)) return TDateTime{days};
    TDateTime parsed;
    if (tryStrToDateTime(stored, moduleDateSettings(), parsed)) return parsed;
    return TDateTime{};
}

ComPtr<IDBQuery> NewRepairQuery(const RepairContext& ctx) {
    ComPtr<IDBQuery> query;
    ctx.db->NewQuery(0, query);
    if (!query) throw std::runtime_error("创建数据库查询失败！");
    return query;
}

ComPtr<IDBCommand> NewRepairCommand(const RepairContext& ctx) {
    ComPtr<IDBCommand> command;
    ctx.db->NewCommand(0, command);
    if (!command) throw std::runtime_error("创建数据库命令失败！");
    return command;
}

std::string DbError(IDBQuery* query) {
    std::string text;
    if (query) query->GetLastError(text);
    return text;
}

std::string DbError(IDBCommand* command) {
    std::string text;
    if (command) command->GetLastError(text);
    return text;
}

bool NothingToRepair(const RepairContext& ctx, const RepairFlag& flag, std::initializer_list<const char*> tables) {
    for (const char* table : tables)
        if (!ctx.db->TableExists(table)) {
            LogInfoFmt("[%s]数据表%s不存在，无需修复", flag.name, table);
            SetFlagDone(ctx, flag);
            return true;
        }
    return false;
}

void LogCommandError(IDBCommand* command) {
    std::string error;
    command->GetLastError(error);
    LogInfo(Format("【%s】:%s", std::string(), error));
}

}  // namespace qwt::shell::repairs
