// The payment service's conventions (error information, traces, the shared helpers), its
// registration, the families' declarations and the simple operations.
#include "pay/core/k7/k7manager.h"

#include <exception>
#include <random>
#include <stdexcept>

#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/net.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "kernel/plugin.h"
#include "kernel/rtl/datetime.h"
#include "pay/core/access.h"
#include "pay/core/records/payrecords.h"
#include "pay/core/schema.h"
#include "pay/core/units.h"

namespace qwt::pay {

namespace {

constexpr const char* kK7Class = "TTaxPayK7Manager";

// The registry is given the address of this object, so it has to outlive the registration;
// namespace scope keeps it in place from startK7 to endK7.
const ServiceClass TaxPayK7ManagerClass{kK7Class, &createInstanceOf<TTaxPayK7Manager>};
void startK7() { RegisterServiceClass<ITaxPayK7Manager>(&TaxPayK7ManagerClass); }
void endK7() { UnregisterServiceClass<ITaxPayK7Manager>(); }

std::string traceName(const char* op) { return std::string(kK7Class) + "." + op; }

}  // namespace

void AddK7Units(AddUnit add) { add(ServiceUnit{&startK7, &endK7}); }

// Each call runs EnsurePaySchema before the connection is handed out, so callers can query the
// payment tables at once. A missing connection raises ServiceError, which an operation's handler
// turns into error information through caught().
ComPtr<IDBMechanism> PayDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("创建数据库访问接口失败！");
    EnsurePaySchema(db.get());
    return db;
}

ComPtr<IKjywrInfo> PayAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent;
}

std::string PayAgentDjxh() {
    std::string djxh;
    PayAgent()->GetDJXH(djxh);
    return djxh;
}

// "202403" gives "2024年03月", and so does "20240315", since what follows the sixth character is
// dropped. Shorter text comes back unchanged, and the characters are not checked to be digits.
std::string PayMonthText(const std::string& sdyf) {
    if (sdyf.size() < 6) return sdyf;
    return sdyf.substr(0, 4) + "年" + sdyf.substr(4, 2) + "月";
}

TDateTime PayDate(const std::string& text) {
    if (text.empty()) return TDateTime();
    try {
        return StrToDateTimeEx(text);
    } catch (const std::exception&) {
        return TDateTime();
    }
}

// A failed write goes to the warning log instead of up to the caller, so that a logging error
// cannot break off a payment flow. Without the global variables the text is dropped.
void PayLog(const std::string& text) {
    try {
        if (auto gv = GetGlobalVars()) gv->WriteDOZALog(text);
    } catch (const std::exception& e) {
        LogWarning(std::string("[TTaxPayK7Manager.WriteDOZALog]") + e.what());
    }
}

std::string PayUniqueId() {
    std::string id;
    if (auto bf = GetGlobalBaseFuncs()) bf->NewUniqueName(id);
    // The id is still empty both when the service is missing and when it produced nothing, so one
    // check covers both.
    if (id.empty()) throw ServiceError("生成唯一标识失败！");
    return id;
}

// The engine is seeded once, at the first call, and then shared by later calls. n must be above
// zero, because the remainder by 0 is undefined.
int PayRandomBelow(int n) {
    static std::minstd_rand engine{std::random_device{}()};
    return static_cast<int>(engine() % static_cast<unsigned>(n));
}

void PayPeriod(ITaxPayK7PCQueryCondition* condition, std::string& from, std::string& to) {
    from.clear();
    to.clear();
    if (!condition) return;
    condition->GetSDYF_Q(from);
    condition->GetSDYF_Z(to);
}

// Text comparison follows the calendar only while months and bounds share the yyyyMM form: with
// 202401 to 202403, 202402 is kept and 202404 left out. An empty upper bound admits only a record
// whose month is empty, so a null condition selects no dated record.
DeclareList PayToPayInPeriod(const DeclareList& infos, ITaxPayK7PCQueryCondition* condition) {
    std::string q, z;
    PayPeriod(condition, q, z);
    DeclareList out;
    for (const auto& info : infos) {
        std::string sdyf;
        info->GetSDYF(sdyf);
        const std::int32_t flag = info->GetKKFKBZ();
        if (info->GetSBFKBZ() == 3 && (flag == PayNone || flag == PayFailed) && sdyf >= q && sdyf <= z)
            out.push_back(info);
    }
    return out;
}

std::string PayJsonText(const nlohmann::json& obj, const char* member) {
    if (!obj.is_object()) return {};
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return {};
    // A JSON number goes through dump(), so 12.50 arrives as "12.5" and amounts sent as numbers or
    // as strings take the same path into AnswerMoney.
    return trim(it->is_string() ? it->get<std::string>() : it->dump());
}

// The member's name doubles as the field name in a refusal. The range check sees the figure as
// sent; rounding comes after it.
Currency PayJsonMoney(const nlohmann::json& obj, const char* member) {
    return AnswerMoney(PayJsonText(obj, member), member).round2();
}

// The scale is fixed at 100, so the positions passed to at() and say() are percentages.
PayProgress::PayProgress(IProgressView* view, const std::string& text, std::int32_t position)
    : view_(view ? ComPtr<IProgressView>(view) : DefaultProgressView()) {
    view_->Start(text, 100, "进度");
    at(position);
}

// Closing the view here covers early returns and exceptions alike, so flows need no closing call
// of their own.
PayProgress::~PayProgress() { view_->Finish(); }

void PayProgress::at(std::int32_t position) {
    view_->SetPosition(position);
    view_->ProcessMessages();
}

void PayProgress::say(const std::string& text, std::int32_t position) {
    view_->SetText(text);
    at(position);
}

// Take the snapshot before any answered value is written into the batch; taken later, it would
// keep the new values and restore() would change nothing.
BatchSnapshot::BatchSnapshot(ITaxPayK7PCItem* b) : batch(b) {
    b->GetKKFHDM(code);
    b->GetKKFHMC(name);
    b->GetDZSPHM(dzsphm);
    sjse = b->GetSJSE();
    jkzt = b->GetJKZT();
}

// Only these five fields go back. Other changes made to the batch since the snapshot, such as
// added detail lines, stay.
void BatchSnapshot::restore() const {
    batch->SetKKFHDM(code);
    batch->SetKKFHMC(name);
    batch->SetDZSPHM(dzsphm);
    batch->SetSJSE(sjse);
    batch->SetJKZT(jkzt);
}

TTaxPayK7Manager::TTaxPayK7Manager() {
    IErrorInfo* raw = nullptr;
    NewErrorInfoImpl(&raw);
    // adoptRef takes over the reference that raw already carries; counting it again would keep the
    // object from ever being freed.
    error_ = ComPtr<IErrorInfo>(adoptRef, raw);
}

std::int32_t TTaxPayK7Manager::caught(const char* op, const std::exception& e) {
    // PayRefusal is tested first because it is a std::exception too. Its message reaches the user
    // untagged with code 1, while the tag goes only to the log; other exceptions show their tag to
    // the user as well.
    if (const auto* refusal = dynamic_cast<const PayRefusal*>(&e)) {
        LogError("[" + traceName(op) + "]" + refusal->what());
        error_->SetError(1, refusal->what());
        return -1;
    }
    const std::string text = "[" + traceName(op) + "]" + e.what();
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

std::int32_t TTaxPayK7Manager::failed(const PayFailure& f) {
    error_->SetError(f.code, f.text);
    return -1;
}

// The statement and the database's reason stay in the log; the user gets a fixed message with code
// 1000002. queryFailed splits them the same way.
std::int32_t TTaxPayK7Manager::dbFailed(const std::string& sql, const std::string& reason) {
    LogInfo("[TTaxPayK7Manager.UpdateJKZB]执行SQL失败", sql + " " + reason);
    error_->SetError(1000002, "执行数据库操作失败，请联系主管税务机关。");
    return -1;
}

std::int32_t TTaxPayK7Manager::queryFailed(const std::string& sql, const std::string& reason) {
    LogError("[TTaxPayK7Manager]查询失败：" + reason, sql);
    error_->SetError(2002007, "查询数据库信息失败！");
    return -1;
}

// error_ is filled, not replaced: GetErrorInfo hands out this same object, so a caller already
// holding it sees the new error. A null manager, or one without error information, gives the
// general message.
void TTaxPayK7Manager::copyNetError(INetManager* net) {
    ComPtr<IErrorInfo> e;
    if (net) net->GetErrorInfo(e);
    if (e)
        error_->Assign(e.get());
    else
        error_->SetError(1, "网络通信失败。");
}

// Failure comes in two forms: a missing manager or request raises ServiceError, while a failed
// post returns false with error_ already filled, so the caller should end with -1 and not
// overwrite it. The response is empty in both cases.
bool TTaxPayK7Manager::postJson(INetManager* net, const std::string& code, const std::string& body,
                                std::string& response) {
    response.clear();
    if (!net) throw ServiceError("创建网络通信接口失败！");
    ComPtr<INetInfo> request;
    net->NewNetInfo(code, request);
    if (!request) throw ServiceError("创建网络请求失败！");
    request->SetRequestData(body);
    if (net->HttpPost(request.get()) != 0) {
        copyNetError(net);
        return false;
    }
    request->GetResponseData(response);
    return true;
}

// --- families -----------------------------------------------------------------------------------

std::int32_t TTaxPayK7Manager::LoadDeclareInfos(ITaxPayK7PCQueryCondition*, DeclareList& out) {
    TraceScope trace(traceName("LoadDeclareInfos"));
    return LoadPayDeclarations(out, error_.get());
}

std::int32_t TTaxPayK7Manager::SaveDeclareInfo(IQWT_DeclareInfo* info) {
    TraceScope trace(traceName("SaveDeclareInfo"));
    return SavePayDeclaration(info, error_.get());
}

std::int32_t TTaxPayK7Manager::DoFeedBack(const DeclareList& infos) {
    TraceScope trace(traceName("DoFeedBack"));
    return FeedBackPayDeclarations(infos, error_.get());
}

// --- simple operations --------------------------------------------------------------------------

void TTaxPayK7Manager::CreatePCQueryCondition(ComPtr<ITaxPayK7PCQueryCondition>& out) {
    out = makeCom<TTaxPayK7PCQueryCondition>();
}
void TTaxPayK7Manager::CreateXYItems(ComPtr<ITaxPayK7XYItems>& out) { out = makeCom<TTaxPayK7XYItems>(); }
void TTaxPayK7Manager::CreatePCItems(ComPtr<ITaxPayK7PCItems>& out) { out = makeCom<TTaxPayK7PCItems>(); }
void TTaxPayK7Manager::CreateYHDJKPZItems(ComPtr<ITaxPayYHDJKPZItems>& out) { out = makeCom<TTaxPayYHDJKPZItems>(); }

void TTaxPayK7Manager::GetPayTaxModel(std::string& out) {
    TraceScope trace(traceName("GetPayTaxModel"));
    // The default is set before anything can raise, so a missing agent still leaves a usable
    // model, with the failure recorded in error_.
    out = "SFXY";
    try {
        ComPtr<IUserConfig> config = GetGlobalUserConfig();
        std::string section;
        PayAgent()->GetKJYWRBM(section);
        if (config) config->ReadString(section, "PayTaxModel", "SFXY", out);
        // A key that is stored but blank reads as empty text, which the default passed to
        // ReadString may not replace.
        if (out.empty()) out = "SFXY";
    } catch (const std::exception& e) {
        caught("GetPayTaxModel", e);
    }
}

void TTaxPayK7Manager::SetPayTaxModel(const std::string& model) {
    TraceScope trace(traceName("SetPayTaxModel"));
    try {
        ComPtr<IUserConfig> config = GetGlobalUserConfig();
        if (!config) throw ServiceError("创建用户配置接口失败！");
        std::string section;
        PayAgent()->GetKJYWRBM(section);
        // Only the exact text "YHD" is kept; anything else, "yhd" included, is stored as "SFXY".
        // The section is the agent's own code, so each agent has a separate setting.
        config->WriteString(section, "PayTaxModel", model == "YHD" ? "YHD" : "SFXY");
    } catch (const std::exception& e) {
        caught("SetPayTaxModel", e);
    }
}

// False also covers failure: when a family's read fails its error stays in error_, while an
// exception is only logged. The search stops at the first match.
bool TTaxPayK7Manager::CanFeedBack() {
    TraceScope trace(traceName("CanFeedBack"));
    try {
        DeclareList infos;
        if (LoadDeclareInfos(nullptr, infos) != 0) return false;
        for (const auto& info : infos)
            // Declared (a record's SBBZ is 2 once sent; no record ever holds 3) with a deduction in process.
            if (IsDeclared(info.get()) && info->GetKKFKBZ() == PayPending) return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxPayK7Manager.CanFeedBack]") + e.what());
    }
    return false;
}

}  // namespace qwt::pay
