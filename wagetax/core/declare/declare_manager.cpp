#include "wagetax/core/declare/declare_manager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kDeclareTag = "TYKYJDeclareManager.";
constexpr std::int32_t kDeclareCaught = 1000001;
constexpr const char* kDeclareDbFailed = "执行数据库操作失败，请联系主管税务机关。";
constexpr const char* kDeclareNoMonthRecord = "加载当前所得月份申报记录异常，请联系主管税务机关。";

constexpr const char* kDeclareLoadMonth =
    "SELECT * FROM QWT_YKYJ_SBZB WHERE KJYWRID = ? AND SDYF = ? AND SBCS = "
    "(SELECT MAX(SBCS) FROM QWT_YKYJ_SBZB WHERE KJYWRID = ? AND SDYF = ?)";
constexpr const char* kDeclareLoadList =
    "SELECT * FROM QWT_YKYJ_SBZB A WHERE KJYWRID = ? AND SBCS = "
    "(SELECT MAX(SBCS) FROM QWT_YKYJ_SBZB B WHERE B.KJYWRID = ? AND B.SDYF = A.SDYF) ORDER BY SDYF DESC";
constexpr const char* kDeclareLoadEarlier =
    "SELECT * FROM QWT_YKYJ_SBZB WHERE KJYWRID = ? AND SDYF = ? AND SBCS < ? ORDER BY SBCS DESC";

ComPtr<IDBMechanism> declareDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    EnsureDeclareSchema(db.get());
    return db;
}

std::int64_t declareAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent->GetKJYWRID();
}

bool isIntegerPropKind(int type) {
    return type == static_cast<int>(PropKind::Integer) || type == static_cast<int>(PropKind::Int64);
}

// The value a property is written with: whole numbers and money as numbers (money with two
// decimals, its text form), everything else as its text form.
BoundValue declareStoredValue(IBusinessObject* record, int index) {
    std::string text;
    record->GetPropValue(index, text);
    const int type = record->GetPropDataType(index);
    if (isIntegerPropKind(type)) return static_cast<std::int64_t>(std::stoll(text));
    if (type == static_cast<int>(PropKind::Currency)) {
        const auto money = Currency::parse(text);
        if (!money) throw std::invalid_argument("金额【" + text + "】无效。");
        return money->toDouble();
    }
    return text;
}

// A new plain record filled from the row the query stands on: every column that names a
// property of the record (MARK does not), NULL columns left as made.
ComPtr<IQWT_DeclareInfo> declareRecordOfRow(IDBQuery* query) {
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    if (!row) throw std::runtime_error("读取申报记录失败。");
    auto record = makeCom<TYKYJDeclareInfo>();
    const int fields = row->GetFieldCount();
    for (int i = 0; i < fields; ++i) {
        std::string name;
        row->GetFieldName(i, name);
        if (!record->HasProperty(name)) continue;
        ComPtr<IDBValue> value;
        if (!row->GetValueByIndex(i, value) || !value || value->IsNull()) continue;
        std::string text;
        value->AsText(text);
        record->SetPropValueByName(name, text);
    }
    return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(record.get()));
}

// "yyyyMM" of a real month, else empty.
std::string declareMonthAfter(const std::string& sdyf) {
    if (sdyf.size() != 6 || sdyf.find_first_not_of("0123456789") != std::string::npos) return {};
    const int year = std::stoi(sdyf.substr(0, 4));
    const int month = std::stoi(sdyf.substr(4, 2));
    TDateTime first;
    if (!tryEncodeDate(year, month, 1, first)) return {};
    return formatDateTime("yyyymm", incMonth(first, 1));
}

}  // namespace

TYKYJDeclareManager::TYKYJDeclareManager() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

std::int32_t TYKYJDeclareManager::caught(const char* operation, const char* what) {
    const std::string text = std::string("[") + kDeclareTag + operation + "]" + what;
    LogError(text);
    error_->SetError(kDeclareCaught, text);
    return -1;
}

std::int32_t TYKYJDeclareManager::notOffered(const char* operation) {
    TraceScope trace(std::string(kDeclareTag) + operation);
    error_->SetError(1, "当前版本暂不支持该申报操作，请联系主管税务机关。");
    LogError(std::string(kDeclareTag) + operation + " 当前版本未提供该操作。");
    return -1;
}

std::int32_t TYKYJDeclareManager::Init() {
    TraceScope trace(std::string(kDeclareTag) + "Init");
    try {
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        if (!periods) throw ServiceError("创建全局访问接口失败！");
        periods->GetSDYF(sdyf_);
        initialized_ = true;
        return 0;
    } catch (const std::exception& e) {
        return caught("Init", e.what());
    }
}

void TYKYJDeclareManager::GetSDYF(std::string& out) {
    if (!initialized_) Init();
    out = sdyf_;
}

void TYKYJDeclareManager::GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kDeclareTag) + "GetDeclareInfo");
    out = nullptr;
    try {
        if (!initialized_ && Init() != 0) return;
        if (current_) {
            out = current_;
            return;
        }
        LoadData(sdyf_, current_);
        if (current_) {
            out = current_;
            return;
        }
        // The month has no return yet: its first one is made and stored at once. The load's
        // message stays in the error information.
        auto made = makeCom<TYKYJDeclareInfo>();
        made->InitialiseNew(sdyf_);
        current_ = ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(made.get()));
        if (doSaveDeclareInfo(current_.get(), true) != 0) {
            current_ = nullptr;
            return;
        }
        out = current_;
    } catch (const std::exception& e) {
        current_ = nullptr;
        out = nullptr;
        caught("GetDeclareInfo", e.what());
    }
}

void TYKYJDeclareManager::SetSDYF(const std::string& sdyf) {
    TraceScope trace(std::string(kDeclareTag) + "SetSDYF");
    if (sameText(sdyf, sdyf_)) return;
    sdyf_ = sdyf;
    current_ = nullptr;
    LoadData(sdyf_, current_);
}

void TYKYJDeclareManager::NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) {
    auto made = makeCom<TYKYJDeclareInfo>();
    out = ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(made.get()));
}

void TYKYJDeclareManager::NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) { out = makeCom<TQWT_DeclareInfos>(); }

std::int32_t TYKYJDeclareManager::SaveDeclareInfo(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kDeclareTag) + "SaveDeclareInfo");
    try {
        if (!queryAs<IYKYJDeclareInfo>(info)) {
            error_->SetError(1, "参数异常，非预扣预缴报表不可保存。");
            LogError(std::string(kDeclareTag) + "SaveDeclareInfo AItem非预扣预缴类型。");
            return -1;
        }
        return doSaveDeclareInfo(info, false);
    } catch (const std::exception& e) {
        return caught("SaveDeclareInfo", e.what());
    }
}

std::int32_t TYKYJDeclareManager::doSaveDeclareInfo(IQWT_DeclareInfo* info, bool mark) {
    std::string columns, marks;
    BoundValues values;
    const int count = info->GetPropCount();
    for (int i = 0; i < count; ++i) {
        std::string name;
        info->GetPropName(i, name);
        columns += name + ",";
        marks += "?,";
        values.push_back(declareStoredValue(info, i));
    }
    columns += "MARK";
    marks += "?";
    values.emplace_back(std::int64_t{mark ? -1 : 0});
    const std::string sql =
        std::string("INSERT OR REPLACE INTO ") + kDeclareTable + "(" + columns + ") VALUES(" + marks + ")";
    ComPtr<IDBCommand> command;
    declareDatabase()->NewCommand(0, command);
    std::string reason;
    if (!ExecCommand(command.get(), sql, values, reason)) {
        error_->SetError(1, kDeclareDbFailed);
        LogError(Format("TYKYJDeclareManager.SaveDeclareInfo 执行SQL【%s】失败，原因：%s。", sql, reason));
        return -1;
    }
    return 0;
}

void TYKYJDeclareManager::LoadData(const std::string& sdyf, ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kDeclareTag) + "LoadData");
    out = nullptr;
    try {
        const std::int64_t agent = declareAgent();
        ComPtr<IDBQuery> query;
        declareDatabase()->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), kDeclareLoadMonth, {agent, sdyf, agent, sdyf}, reason)) {
            error_->SetError(1, kDeclareDbFailed);
            LogError(Format("TYKYJDeclareManager.LoadData 执行SQL【%s】异常，原因：%s。", kDeclareLoadMonth, reason));
            return;
        }
        ComPtr<IQWT_DeclareInfo> found;
        int rows = 0;
        for (; !query->Eof(); query->Next())
            if (++rows == 1) found = declareRecordOfRow(query.get());
        query->Close();
        if (rows != 1) {
            error_->SetError(1, kDeclareNoMonthRecord);
            LogError(Format("TYKYJDeclareManager.LoadData 记载申报信息异常，当前结果集：%d。", rows));
            return;
        }
        out = found;
    } catch (const std::exception& e) {
        out = nullptr;
        caught("LoadData", e.what());
    }
}

std::int32_t TYKYJDeclareManager::LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& list) {
    TraceScope trace(std::string(kDeclareTag) + "LoadData");
    try {
        const std::int64_t agent = declareAgent();
        ComPtr<IDBQuery> query;
        declareDatabase()->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), kDeclareLoadList, {agent, agent}, reason)) {
            error_->SetError(1, kDeclareDbFailed);
            LogError(Format("TYKYJDeclareManager.LoadData 执行SQL【%s】异常，原因：%s。", kDeclareLoadList, reason));
            return -1;
        }
        // Read whole before the list changes, so that a bad row leaves the caller's list as it was.
        auto loaded = makeCom<TQWT_DeclareInfos>();
        for (; !query->Eof(); query->Next()) loaded->Add(declareRecordOfRow(query.get()).get());
        query->Close();
        if (!list) NewDeclareInfos(list);
        list->Clear();
        for (int i = 0; i < loaded->GetCount(); ++i) {
            ComPtr<IQWT_DeclareInfo> record;
            loaded->GetItem(i, record);
            list->Add(record.get());
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadData", e.what());
    }
}

bool TYKYJDeclareManager::IsDeclared() {
    ComPtr<IQWT_DeclareInfo> info;
    GetDeclareInfo(info);
    return info && info->GetSBBZ() == 2;
}

void TYKYJDeclareManager::ResetDeclareInfo() {
    TraceScope trace(std::string(kDeclareTag) + "ResetDeclareInfo");
    current_ = nullptr;
    initialized_ = false;
}

std::int32_t TYKYJDeclareManager::IsDeclaredNextSDYF(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kDeclareTag) + "IsDeclaredNextSDYF");
    try {
        if (!info) throw std::invalid_argument("参数异常：申报记录为空。");
        std::string sdyf;
        info->GetSDYF(sdyf);
        std::int32_t result = 0;
        // A December return's next month lies in another year, which is not looked at.
        if (sdyf.size() < 6 || sdyf.compare(4, 2, "12") != 0) {
            const std::string next = declareMonthAfter(sdyf);
            if (next.empty()) throw std::invalid_argument("所得月份【" + sdyf + "】无效。");
            // Through the manager the category manager hands out, which is this one in the program.
            ComPtr<IYKYJDeclareManager> manager;
            makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(manager);
            if (!manager) manager = ComPtr<IYKYJDeclareManager>(static_cast<IYKYJDeclareManager*>(this));
            ComPtr<IQWT_DeclareInfo> following;
            manager->LoadData(next, following);
            if (following && (following->GetSBBZ() == 2 || following->GetSBLX() == 1)) result = 1;
        }
        // A month without a return leaves the load's message behind; it is no failure here.
        error_->Reset();
        return result;
    } catch (const std::exception& e) {
        return caught("IsDeclaredNextSDYF", e.what());
    }
}

void TYKYJDeclareManager::GetNormalDeclareByAmend(IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kDeclareTag) + "GetNormalDeclareByAmend");
    out = nullptr;
    try {
        if (!amend) {
            error_->SetError(1, "参数异常：申报记录为空。");
            return;
        }
        if (amend->GetSBLX() != 1) {
            error_->SetError(1, "参数异常：申报记录非更正申报。");
            return;
        }
        std::string sdyf;
        amend->GetSDYF(sdyf);
        ComPtr<IDBQuery> query;
        declareDatabase()->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), kDeclareLoadEarlier,
                       {std::int64_t{amend->GetKJYWRID()}, sdyf, std::int64_t{amend->GetSBCS()}}, reason)) {
            error_->SetError(1, kDeclareDbFailed);
            LogError(Format("TYKYJDeclareManager.GetNormalDeclareByAmend执行SQL[%s]异常：%s。", kDeclareLoadEarlier, reason));
            return;
        }
        for (; !query->Eof(); query->Next()) {
            auto record = declareRecordOfRow(query.get());
            if (record->GetSBLX() == 0) {
                out = record;
                break;
            }
        }
        query->Close();
    } catch (const std::exception& e) {
        out = nullptr;
        caught("GetNormalDeclareByAmend", e.what());
    }
}

std::int32_t TYKYJDeclareManager::LoadAllNsridListBySDYF(const std::string& sdyf, ComPtr<IStringList>& list,
                                                         IProgressView*) {
    TraceScope trace(std::string(kDeclareTag) + "LoadAllNsridListBySDYF");
    std::string sql;
    try {
        if (!list) GetListFactory()->NewStringList(list);
        if (!list) throw ServiceError("创建字符串列表失败！");
        // Every item's storage table once (labour, author's remuneration and royalties share one).
        std::vector<std::string> tables;
        for (CalcItemKind kind : {CalcItemKind::Wage, CalcItemKind::Labor, CalcItemKind::QNJ, CalcItemKind::NJLQ,
                                  CalcItemKind::TQTX, CalcItemKind::JCLDHTYCXBC, CalcItemKind::GQJL,
                                  CalcItemKind::YQFZRSR, CalcItemKind::DWDJXZGSF, CalcItemKind::NTBC,
                                  CalcItemKind::SSDYXSYYLJ}) {
            const std::string table = DetailTableOf(kind);
            if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
        }
        const std::int64_t agent = declareAgent();
        BoundValues values;
        for (const auto& table : tables) {
            if (!sql.empty()) sql += " UNION ";
            sql += "SELECT NSRID FROM " + table + " WHERE KJYWRID = ? AND SDYF = ?";
            values.emplace_back(agent);
            values.emplace_back(sdyf);
        }
        ComPtr<IDBMechanism> db = declareDatabase();
        EnsureWagetaxSchema(db.get());  // the item tables are the records' own
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), sql, values, reason)) {
            error_->SetError(1000002, kDeclareDbFailed);
            LogError(Format("[TYKYJDeclareManager.LoadAllNsridListBySDYF]出错:%s，SQL:%s", reason, sql));
            return -1;
        }
        // The reserved payees of the document types stand for no person.
        ComPtr<IZZLXCodeDict> types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        std::string reserved[3];
        types->GetSSGSGDZKey(reserved[0]);
        types->GetNCXYSKey(reserved[1]);
        types->GetHZSBKey(reserved[2]);
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        for (; row && !query->Eof(); query->Next()) {
            ComPtr<IDBValue> value;
            std::string nsrid;
            if (row->GetValueByIndex(0, value) && value) value->AsText(nsrid);
            if (std::find(std::begin(reserved), std::end(reserved), nsrid) == std::end(reserved)) list->Add(nsrid);
        }
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[") + kDeclareTag + "LoadAllNsridListBySDYF]" + e.what() + (sql.empty() ? "" : "，SQL:" + sql));
        return -1;
    }
}

// ---- the workflow of a return, not offered by this build ---------------------------------------

std::int32_t TYKYJDeclareManager::Declare(IQWT_DeclareInfo*, IProgressView*) { return notOffered("Declare"); }

std::int32_t TYKYJDeclareManager::FeedBack(IQWT_DeclareInfo*, IProgressView*) { return notOffered("FeedBack"); }

std::int32_t TYKYJDeclareManager::StartAmend(IQWT_DeclareInfo*, IProgressView*) { return notOffered("StartAmend"); }

std::int32_t TYKYJDeclareManager::RevokeAmend(IQWT_DeclareInfo*, IProgressView*) {
    return notOffered("RevokeAmend");
}

std::int32_t TYKYJDeclareManager::InvalidDeclare(IQWT_DeclareInfo*, IProgressView*) {
    return notOffered("InvalidDeclare");
}

bool TYKYJDeclareManager::GenerateQueryFile(IQWT_DeclareInfo* info, std::string& fileName, std::int32_t) {
    TraceScope trace(std::string(kDeclareTag) + "GenerateQueryFile");
    if (!queryAs<IYKYJDeclareInfo>(info)) return false;
    try {
        TReportFileGenerator generator;
        if (!generator.GenerateQueryFile(info, fileName)) {
            error_->Assign(generator.GetErrorInfo().get());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        return caught("GenerateQueryFile", e.what()) == 0;
    }
}

std::int32_t TYKYJDeclareManager::GenerateReport(IQWT_DeclareInfo*, const std::string&, IProgressView*) {
    return notOffered("GenerateReport");
}

std::int32_t TYKYJDeclareManager::GetTaxPaymentResult(IQWT_DeclareInfo*, IProgressView*) {
    return notOffered("GetTaxPaymentResult");
}


}  // namespace qwt::wagetax
