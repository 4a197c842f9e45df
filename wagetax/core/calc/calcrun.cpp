#include "wagetax/core/calc/calcrun.h"

#include "kernel/intf/codedict.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/itemfacts.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

CalcRun::CalcRun() : db_(CalcDB()), agent_(CurrentAgentId()), month_(CalcMonth()) {}

CalcRun::~CalcRun() = default;

INsrItems* CalcRun::payees() {
    if (!havePayees_) {
        payees_ = LoadedPayees();
        // A register not ready yet is asked again: it may be by the next payee.
        havePayees_ = payees_ != nullptr;
    }
    return payees_.get();
}

ComPtr<INsrItem> CalcRun::findPayee(const std::string& nsrid) { return PayeeIn(payees(), nsrid); }

const std::string& CalcRun::code(CalcItemKind kind) {
    auto& slot = codes_[static_cast<int>(kind)];
    if (!slot) slot = ItemCodeOf(kind);
    return *slot;
}

const std::string& CalcRun::table(CalcItemKind kind) {
    auto& slot = tables_[static_cast<int>(kind)];
    if (!slot) slot = DetailTableOf(kind);
    return *slot;
}

const std::string& CalcRun::normalWageCode() {
    if (!normalWage_) normalWage_ = ItemCode(&ISDXMCodeDict::Get0101DM);
    return *normalWage_;
}

const std::string& CalcRun::systemMonth() {
    if (!systemMonth_) systemMonth_ = SystemIncomeMonth();
    return *systemMonth_;
}

bool CalcRun::isKind(const std::string& sdxm, CalcItemKind kind) { return sameText(sdxm, code(kind)); }

void CalcRun::loadLabourCodes() {
    if (continuous_[0]) return;
    auto dict = IncomeItemDict();
    std::string codes[3];
    dict->Get0402DM(codes[0]);
    dict->Get0403DM(codes[1]);
    dict->Get0489DM(codes[2]);
    for (int i = 0; i < 3; ++i) continuous_[i] = std::move(codes[i]);
}

bool CalcRun::isContinuousLabour(const std::string& sdzm) {
    if (sdzm.empty()) return false;
    loadLabourCodes();
    for (const auto& code : continuous_)
        if (sameText(sdzm, *code)) return true;
    return false;
}

ComPtr<IErrorInfo> CalcRun::newErrorInfo() {
    if (!askedErrorMaker_) {
        askedErrorMaker_ = true;
        if (auto factory = GetServiceFactory())
            newErrorInfo_ = reinterpret_cast<NewErrorInfoProc>(factory->GetExportedProc("NewErrorInfo"));
    }
    if (!newErrorInfo_) return CreateErrorInfo();
    IErrorInfo* raw = nullptr;
    newErrorInfo_(&raw);
    return ComPtr<IErrorInfo>(adoptRef, raw);
}

bool CalcRun::kindOf(const std::string& sdxm, CalcItemKind& kind) {
    return KindOfCodeWith(sdxm, kind, [this](CalcItemKind k) -> const std::string& { return code(k); });
}

ComPtr<TYKYJCalcItem> CalcRun::newItem(CalcItemKind kind) {
    CalcRowSeed seed;
    seed.agent = static_cast<std::int32_t>(agent_);
    seed.error = newErrorInfo();
    seed.code = code(kind);
    auto item = MakeCalcItem(kind, seed);
    if (item) item->SetSDYF(month_);
    return item;
}

ComPtr<TYKYJCalcItem> CalcRun::newItem(const std::string& sdxm) {
    CalcItemKind kind;
    if (!kindOf(sdxm, kind)) return {};
    return newItem(kind);
}

bool CalcRun::exec(const std::string& sql, const SqlValues& values, std::string& error) {
    auto& cached = commands_[sql];
    if (!cached) db_->NewCommand(0, cached);
    return ExecBound(cached.get(), sql, values, error);
}

ComPtr<IDBQuery> CalcRun::newQuery() {
    ComPtr<IDBQuery> query;
    db_->NewQuery(0, query);
    return query;
}

}  // namespace qwt::wagetax
