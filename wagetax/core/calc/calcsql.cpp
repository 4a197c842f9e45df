#include "wagetax/core/calc/calcsql.h"

#include <cctype>
#include <unordered_map>
#include <exception>
#include <random>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/info/sqlbind.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax {

namespace {

using Reader = void (ISDXMCodeDict::*)(std::string&);

struct ItemFacts {
    const char* resultTable;
    const char* detailTable;  // when the item's manager cannot tell
    Reader code;
};

const ItemFacts& factsOf(CalcItemKind kind) {
    static const ItemFacts facts[kCalcItemKindCount] = {
        {kGzxjJsb, "QWT_YKYJ_GZXJB", &ISDXMCodeDict::Get0100DM},
        {kFgzxjJsb, "QWT_YKYJ_FGZXJB", &ISDXMCodeDict::Get0400DM},
        {kFgzxjJsb, "QWT_YKYJ_FGZXJB", &ISDXMCodeDict::Get0500DM},
        {kFgzxjJsb, "QWT_YKYJ_FGZXJB", &ISDXMCodeDict::Get0600DM},
        {kQnjJsb, "QWT_YKYJ_QNJMXB", &ISDXMCodeDict::Get0103DM},
        {kNjlqJsb, "QWT_YKYJ_NJLQMXB", &ISDXMCodeDict::Get0110DM},
        {kJchtJsb, "QWT_YKYJ_JCLDHTYCXBCB", &ISDXMCodeDict::Get0108DM},
        {kTqtxJsb, "QWT_YKYJ_TQTXMXB", &ISDXMCodeDict::Get0111DM},
        {kGqjlJsb, "QWT_YKYJ_GRGQJLSRMXB", &ISDXMCodeDict::Get0109DM},
        {kYqfzrsrJsb, "QWT_YKYJ_YQFZRSRMXB", &ISDXMCodeDict::Get0112DM},
        {kDwdjxzgsfJsb, "QWT_YKYJ_DWDJXZGSFMXB", &ISDXMCodeDict::Get0113DM},
        {kNtbcJsb, "QWT_YKYJ_NTBCMXB", &ISDXMCodeDict::Get0107DM},
        {kSsdyxsyyljJsb, "QWT_YKYJ_SSDYXSYYLJMXB", &ISDXMCodeDict::Get0114DM},
    };
    return facts[static_cast<int>(kind)];
}

}  // namespace

bool IsPlainIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

namespace {

template <class I>
ComPtr<IQWT_YKYJ_TaxItemManager> asBase(const ComPtr<I>& manager) {
    return manager ? manager.template as<IQWT_YKYJ_TaxItemManager>() : ComPtr<IQWT_YKYJ_TaxItemManager>();
}

// Amounts go in as their two-decimal value, as the result tables have always been written.
BoundValues boundOf(const SqlValues& values) {
    BoundValues out;
    out.reserve(values.size());
    for (const auto& v : values) {
        if (const auto* i = std::get_if<std::int64_t>(&v))
            out.emplace_back(*i);
        else if (const auto* c = std::get_if<Currency>(&v))
            out.emplace_back(c->round2(RoundMode::HalfUp).toDouble());
        else
            out.emplace_back(std::get<std::string>(v));
    }
    return out;
}

ComPtr<IDBValue> valueAt(IDBRecord* record, int index) {
    ComPtr<IDBValue> value;
    if (!record || !record->GetValueByIndex(index, value)) return {};
    return value;
}

ComPtr<IDBValue> valueOf(IDBRecord* record, const std::string& column) {
    ComPtr<IDBValue> value;
    if (!record || !record->GetValueByName(column, value)) return {};
    return value;
}

Currency amountFrom(IDBValue* value) {
    if (!value || value->IsNull()) return Currency();
    std::string text;
    value->AsText(text);
    if (auto parsed = Currency::parse(text)) return *parsed;
    return Currency::fromDouble(value->AsFloat());  // a real the engine writes with an exponent
}

std::string textFrom(IDBValue* value) {
    std::string text;
    if (value && !value->IsNull()) value->AsText(text);
    return text;
}

// What a run asks for many times; filled on first use within the outermost scope.
struct RunCache {
    int depth = 0;
    NewErrorInfoProc newErrorInfo = nullptr;
    ComPtr<INsrItems> payees;
    std::unordered_map<std::string, ComPtr<IDBCommand>> commands;  // one per statement text
    ComPtr<IDBMechanism> db;
    bool haveAgent = false;
    std::int32_t agent = 0;
    bool haveMonth = false;
    std::string month;
    bool haveCodes = false;
    std::string codes[kCalcItemKindCount];
    std::string continuous[3];  // 0402, 0403, 0489
    std::string oneOff[2];      // 0401, 0499
};

RunCache& runCache() {
    static RunCache cache;
    return cache;
}

void loadCodes(RunCache& c) {
    if (c.haveCodes) return;
    auto dict = IncomeItemDict();
    for (int i = 0; i < kCalcItemKindCount; ++i) (dict.get()->*factsOf(static_cast<CalcItemKind>(i)).code)(c.codes[i]);
    dict->Get0402DM(c.continuous[0]);
    dict->Get0403DM(c.continuous[1]);
    dict->Get0489DM(c.continuous[2]);
    dict->Get0401DM(c.oneOff[0]);
    dict->Get0499DM(c.oneOff[1]);
    c.haveCodes = true;
}

}  // namespace

CalcRunCache::CalcRunCache() { ++runCache().depth; }

CalcRunCache::~CalcRunCache() {
    RunCache& c = runCache();
    if (--c.depth > 0) return;
    c = RunCache();
}

const char* ResultTableOf(CalcItemKind kind) { return factsOf(kind).resultTable; }

ComPtr<IQWT_YKYJ_TaxItemManager> ItemManagerOf(CalcItemKind kind) {
    try {
        auto category = makeCom<TQWT_YKYJ_CategoryManager>();
        switch (kind) {
        case CalcItemKind::Wage: { ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> m; category->GetGZXJManager(m); return asBase(m); }
        case CalcItemKind::Labor: { ComPtr<IQWT_YKYJ_TaxItemManagerLWBC> m; category->GetLWBCManager(m); return asBase(m); }
        case CalcItemKind::Royalty: { ComPtr<IQWT_YKYJ_TaxItemManagerGCSD> m; category->GetGCSDManager(m); return asBase(m); }
        case CalcItemKind::Franchise: { ComPtr<IQWT_YKYJ_TaxItemManagerTXQSYFSD> m; category->GetTXQSYFSDManager(m); return asBase(m); }
        case CalcItemKind::QNJ: { ComPtr<IQWT_YKYJ_TaxItemManagerQNJ> m; category->GetQNJManager(m); return asBase(m); }
        case CalcItemKind::NJLQ: { ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ> m; category->GetNJLQManager(m); return asBase(m); }
        case CalcItemKind::JCLDHTYCXBC: { ComPtr<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC> m; category->GetJCLDHTYCXBCManager(m); return asBase(m); }
        case CalcItemKind::TQTX: { ComPtr<IQWT_YKYJ_TaxItemManagerTQTX> m; category->GetTQTXManager(m); return asBase(m); }
        case CalcItemKind::GQJL: { ComPtr<IQWT_YKYJ_TaxItemManagerGQJL> m; category->GetGQJLManager(m); return asBase(m); }
        case CalcItemKind::YQFZRSR: { ComPtr<IQWT_YKYJ_TaxItemManagerYQFZRSR> m; category->GetYQFZRSRManager(m); return asBase(m); }
        case CalcItemKind::DWDJXZGSF: { ComPtr<IQWT_YKYJ_TaxItemManagerDWDJXZGSF> m; category->GetDWDJXZGSFManager(m); return asBase(m); }
        case CalcItemKind::NTBC: { ComPtr<IQWT_YKYJ_TaxItemManagerNTBC> m; category->GetNTBCManager(m); return asBase(m); }
        case CalcItemKind::SSDYXSYYLJ: { ComPtr<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ> m; category->GetSSDYXSYYLJManager(m); return asBase(m); }
        }
    } catch (const std::exception& e) {
        LogError(std::string("[ItemManagerOf]") + e.what());
    }
    return {};
}

std::string DetailTableOf(CalcItemKind kind) {
    std::string table;
    if (auto manager = ItemManagerOf(kind)) manager->GetTableName(table);
    return IsPlainIdentifier(table) ? table : std::string(factsOf(kind).detailTable);
}

std::string ItemCodeOf(CalcItemKind kind) {
    RunCache& c = runCache();
    if (c.depth == 0) return ItemCode(factsOf(kind).code);
    loadCodes(c);
    return c.codes[static_cast<int>(kind)];
}

bool KindOfCode(const std::string& sdxm, CalcItemKind& kind) {
    if (sdxm.empty()) return false;
    if (sameText(sdxm, ItemCodeOf(CalcItemKind::Wage))) {
        kind = CalcItemKind::Wage;
        return true;
    }
    const std::string labour = ItemCodeOf(CalcItemKind::Labor);
    if (labour.size() >= 2 && sdxm.size() >= 2 && sameText(sdxm.substr(0, 2), labour.substr(0, 2))) {
        kind = CalcItemKind::Labor;
        return true;
    }
    for (int i = static_cast<int>(CalcItemKind::Royalty); i < kCalcItemKindCount; ++i) {
        if (sameText(sdxm, ItemCodeOf(static_cast<CalcItemKind>(i)))) {
            kind = static_cast<CalcItemKind>(i);
            return true;
        }
    }
    return false;
}

bool IsContinuousLabour(const std::string& sdzm) {
    if (sdzm.empty()) return false;
    RunCache& c = runCache();
    if (c.depth == 0)
        return IsItemCode(sdzm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM, &ISDXMCodeDict::Get0489DM});
    loadCodes(c);
    for (const auto& code : c.continuous)
        if (sameText(sdzm, code)) return true;
    return false;
}

bool IsOneOffLabour(const std::string& sdzm) {
    if (sdzm.empty()) return false;
    RunCache& c = runCache();
    if (c.depth == 0) return IsItemCode(sdzm, {&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM});
    loadCodes(c);
    for (const auto& code : c.oneOff)
        if (sameText(sdzm, code)) return true;
    return false;
}

std::int32_t CurrentAgentId() {
    RunCache& c = runCache();
    if (c.depth > 0 && c.haveAgent) return c.agent;
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    const std::int32_t id = agent ? agent->GetKJYWRID() : 0;
    if (c.depth > 0) c.agent = id, c.haveAgent = true;
    return id;
}

ComPtr<IErrorInfo> NewRowErrorInfo() {
    RunCache& c = runCache();
    if (c.depth == 0) return CreateErrorInfo();
    if (!c.newErrorInfo) {
        auto factory = GetServiceFactory();
        if (factory) c.newErrorInfo = reinterpret_cast<NewErrorInfoProc>(factory->GetExportedProc("NewErrorInfo"));
        if (!c.newErrorInfo) return CreateErrorInfo();
    }
    IErrorInfo* raw = nullptr;
    c.newErrorInfo(&raw);
    return ComPtr<IErrorInfo>(adoptRef, raw);
}

ComPtr<INsrItems> LoadedPayees() {
    RunCache& c = runCache();
    if (c.depth > 0 && c.payees) return c.payees;
    ComPtr<ITaxNsrManager> manager = TryGetTaxNsrManager();
    // Asked before Init the register would only record an error of its own.
    if (!manager || !manager->IsInitialized()) return {};
    ComPtr<INsrItems> loaded;
    manager->GetNsrItems(loaded);
    if (c.depth > 0) c.payees = loaded;
    return loaded;
}

bool MonthBounds(const std::string& month, std::string& first, std::string& last) {
    first.clear();
    last.clear();
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    const double start = funcs ? funcs->MonthTextToDate(month) : 0.0;
    if (start == 0.0) return false;
    const DateParts parts = decodeDateTime(TDateTime(start));
    first = dateToStr(TDateTime(start));
    last = dateToStr(encodeDate(parts.year, parts.month, daysInMonth(parts.year, parts.month)));
    return true;
}

std::string MaskedPayeeId(const std::string& nsrid) {
    if (nsrid.size() <= 4) return std::string(nsrid.size(), '*');
    return std::string(nsrid.size() - 4, '*') + nsrid.substr(nsrid.size() - 4);
}

std::string CalcMonth() {
    RunCache& c = runCache();
    if (c.depth > 0 && c.haveMonth) return c.month;
    std::string month = DeclarationMonth();
    if (c.depth > 0) c.month = month, c.haveMonth = true;
    return month;
}

std::string SystemIncomeMonth() {
    std::string month;
    ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
    if (periods) periods->GetSDYF(month);
    return month;
}

bool OpenBound(IDBQuery* query, const std::string& sql, const SqlValues& values, std::string& error) {
    return OpenQuery(query, sql, boundOf(values), error);
}

bool ExecBound(IDBCommand* command, const std::string& sql, const SqlValues& values, std::string& error) {
    // Within a run every statement text keeps one command: its statement stays prepared and
    // leased to it instead of going back to the connection's cache after every row.
    RunCache& c = runCache();
    if (command && c.depth > 0 && c.db) {
        auto& cached = c.commands[sql];
        if (!cached) c.db->NewCommand(0, cached);
        if (cached) command = cached.get();
    }
    return ExecCommand(command, sql, boundOf(values), error);
}

Currency AmountAt(IDBRecord* record, int index) { return amountFrom(valueAt(record, index).get()); }
Currency AmountOf(IDBRecord* record, const std::string& column) { return amountFrom(valueOf(record, column).get()); }
std::string TextAt(IDBRecord* record, int index) { return textFrom(valueAt(record, index).get()); }
std::string TextOf(IDBRecord* record, const std::string& column) { return textFrom(valueOf(record, column).get()); }

std::int64_t IntegerAt(IDBRecord* record, int index) {
    auto value = valueAt(record, index);
    return value && !value->IsNull() ? value->AsInt64() : 0;
}

ComPtr<IDBMechanism> CalcDB() {
    RunCache& c = runCache();
    if (c.depth > 0 && c.db) return c.db;
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("创建数据库访问接口失败！");
    EnsureWagetaxSchema(db.get());
    if (c.depth > 0) c.db = db;
    return db;
}

std::string CalcTag(const std::string& operation) { return "TYKYJTaxCalcManager." + operation; }

std::int32_t ReportCaught(IErrorInfo* error, const std::string& tag, const std::string& what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    if (error) error->SetError(kCaughtException, text);
    return -1;
}

std::string MessageOf(IErrorInfo* error) {
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

ComPtr<IProgressView> ViewOr(IProgressView* progress) {
    return progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
}

ComPtr<IDBCommand> NewCalcCommand() {
    ComPtr<IDBCommand> command;
    CalcDB()->NewCommand(0, command);
    return command;
}

int RandomBelow(int bound) {
    if (bound < 2) return 0;
    static std::minstd_rand engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, bound - 1)(engine);
}

CalcItemKey KeyOf(IYKYJCalcItem* item) {
    CalcItemKey key;
    item->GetSDXM(key.sdxm);
    item->GetSDZM(key.sdzm);
    item->GetSDYF(key.sdyf);
    item->GetNSRID(key.nsrid);
    item->GetWYID(key.wyid);
    return key;
}

}  // namespace qwt::wagetax
