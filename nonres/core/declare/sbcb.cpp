#include "nonres/core/declare/sbcb.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/bo/declarestore.h"
#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"
#include "nonres/core/declare/declare_schema.h"

namespace qwt::nonres {

namespace {

constexpr const char* kFjmSbcbTag = "QWT_FJM_SBCBManager";
constexpr const char* kFjmSbcbQueryFailed = "数据查询出错。";
constexpr const char* kFjmSbcbSaveFailed = "数据保存出错。";
constexpr const char* kFjmSbcbKeyWhere = " WHERE KJYWRID = ? AND SDYF = ? AND SDXM = ?";

IInterface* fjmSbcbSlot = nullptr;  // uncounted: the factory keeps the manager

std::string fjmSbcbText(IQWT_FJM_SBCBItem* item, void (IQWT_FJM_SBCBItem::*getter)(std::string&)) {
    std::string out;
    (item->*getter)(out);
    return out;
}

bool fjmSbcbIsKey(const std::string& column) { return column == "KJYWRID" || column == "SDYF" || column == "SDXM"; }

// A property's stored value; amounts go into the table with two decimals, as the totals are shown.
BoundValue fjmSbcbValue(IQWT_FJM_SBCBItem* item, int index) {
    if (item->GetPropDataType(index) == static_cast<int>(PropKind::Currency)) {
        std::string text;
        item->GetPropValue(index, text);
        const auto money = Currency::parse(text);
        if (!money) throw std::invalid_argument("金额【" + text + "】无效。");
        return money->round2(RoundMode::HalfUp).toDouble();
    }
    return DeclareStoredValue(item, index);
}

ComPtr<IQWT_FJM_SBCBItem> fjmSbcbRow(IDBQuery* query) {
    auto row = makeCom<TQWT_FJM_SBCBItem>();
    FillDeclareRecord(query, row.get());
    return ComPtr<IQWT_FJM_SBCBItem>(static_cast<IQWT_FJM_SBCBItem*>(row.get()));
}

}  // namespace

// ---- the record and its list ----------------------------------------------------------------

TQWT_FJM_SBCBItem::TQWT_FJM_SBCBItem() : error_(CreateErrorInfo()) {}

void TQWT_FJM_SBCBItem::Assign(IQWT_FJM_SBCBItem* source) {
    if (!source) return;
    kjywrid_ = source->GetKJYWRID();
    source->GetSDYF(sdyf_);
    source->GetKJYF(kjyf_);
    source->GetSDXM(sdxm_);
    sbrc_ = source->GetSBRC();
    sbrs_ = source->GetSBRS();
    sre_ = source->GetSRE();
    mssd_ = source->GetMSSD();
    ynse_ = source->GetYNSE();
    yingkjse_ = source->GetYINGKJSE();
    ykjse_ = source->GetYKJSE();
    ybtse_ = source->GetYBTSE();
}

void TQWT_FJM_SBCBItems::GetItem(int index, ComPtr<IQWT_FJM_SBCBItem>& out) {
    out = queryAs<IQWT_FJM_SBCBItem>(item(index));
}

void TQWT_FJM_SBCBItems::SetItem(int index, IQWT_FJM_SBCBItem* row) { TItems::SetItem(index, row); }

int TQWT_FJM_SBCBItems::IndexOf(IQWT_FJM_SBCBItem* wanted) {
    if (!wanted) return -1;
    const std::string sdyf = fjmSbcbText(wanted, &IQWT_FJM_SBCBItem::GetSDYF);
    const std::string sdxm = fjmSbcbText(wanted, &IQWT_FJM_SBCBItem::GetSDXM);
    for (int i = 0; i < count(); ++i) {
        auto row = queryAs<IQWT_FJM_SBCBItem>(item(i));
        if (row && row->GetKJYWRID() == wanted->GetKJYWRID() &&
            fjmSbcbText(row.get(), &IQWT_FJM_SBCBItem::GetSDYF) == sdyf &&
            fjmSbcbText(row.get(), &IQWT_FJM_SBCBItem::GetSDXM) == sdxm)
            return i;
    }
    return -1;
}

// ---- the manager ------------------------------------------------------------------------------

TQWT_FJM_SBCBManager::TQWT_FJM_SBCBManager() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

std::int32_t TQWT_FJM_SBCBManager::caught(const char* operation, const char* what) {
    const std::string text = std::string("[") + kFjmSbcbTag + "." + operation + "]" + what;
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

void TQWT_FJM_SBCBManager::NewSBCBItem(ComPtr<IQWT_FJM_SBCBItem>& out) { out = makeCom<TQWT_FJM_SBCBItem>(); }

void TQWT_FJM_SBCBManager::NewSBCBItems(ComPtr<IQWT_FJM_SBCBItems>& out) { out = makeCom<TQWT_FJM_SBCBItems>(); }

std::int32_t TQWT_FJM_SBCBManager::GetSBCBItem(ComPtr<IQWT_FJM_SBCBItem>& out, const std::string& sdyf,
                                               const std::string& sdxm) {
    TraceScope trace(std::string(kFjmSbcbTag) + ".GetSBCBItem");
    out = nullptr;
    try {
        const std::int64_t agent = FJMCurrentAgent();
        ComPtr<IDBQuery> query;
        FJMDeclareDatabase()->NewQuery(0, query);
        const std::string sql = std::string("SELECT * FROM ") + kFJMSBCBTable + kFjmSbcbKeyWhere;
        std::string reason;
        if (!OpenQuery(query.get(), sql, {agent, sdyf, sdxm}, reason)) {
            LogError(sql + "，原因：" + reason);
            error_->SetError(1, kFjmSbcbQueryFailed);
            return -1;
        }
        ComPtr<IQWT_FJM_SBCBItem> row;
        if (!query->Eof()) {
            row = fjmSbcbRow(query.get());
        } else {
            // No row yet: a zero record of the key, nothing written.
            NewSBCBItem(row);
            row->SetKJYWRID(static_cast<std::int32_t>(agent));
            row->SetSDYF(sdyf);
            row->SetKJYF(sdyf);
            row->SetSDXM(sdxm);
        }
        query->Close();
        out = row;
        return 0;
    } catch (const std::exception& e) {
        out = nullptr;
        return caught("GetSBCBItem", e.what());
    }
}

std::int32_t TQWT_FJM_SBCBManager::GetSBCBItems(ComPtr<IQWT_FJM_SBCBItems>& out, const std::string& sdyf) {
    TraceScope trace(std::string(kFjmSbcbTag) + ".GetSBCBItems");
    out = nullptr;
    try {
        ComPtr<IDBQuery> query;
        FJMDeclareDatabase()->NewQuery(0, query);
        const std::string sql = std::string("SELECT * FROM ") + kFJMSBCBTable + " WHERE KJYWRID = ? AND SDYF = ?";
        std::string reason;
        if (!OpenQuery(query.get(), sql, {FJMCurrentAgent(), sdyf}, reason)) {
            LogError(std::string(kFjmSbcbTag) + ".GetSBCBItems报错：" + sql + "，原因：" + reason);
            error_->SetError(1, kFjmSbcbQueryFailed);
            return -1;
        }
        ComPtr<IQWT_FJM_SBCBItems> list;
        for (; !query->Eof(); query->Next()) {
            if (!list) NewSBCBItems(list);
            list->Add(fjmSbcbRow(query.get()).get());
        }
        query->Close();
        out = list;
        return 0;
    } catch (const std::exception& e) {
        out = nullptr;
        return caught("GetSBCBItems", e.what());
    }
}

std::int32_t TQWT_FJM_SBCBManager::SaveObject(IQWT_FJM_SBCBItem* item, const std::string& params,
                                              IDBCommand* command) {
    TraceScope trace(std::string(kFjmSbcbTag) + ".SaveObject");
    try {
        return saveObject(item, params, command);
    } catch (const std::exception& e) {
        return caught("SaveObject", e.what());
    }
}

std::int32_t TQWT_FJM_SBCBManager::saveObject(IQWT_FJM_SBCBItem* item, const std::string& params,
                                              IDBCommand* command) {
    if (!item) {
        error_->SetError(1, "申报从表记录为空，无法保存。");
        return -1;
    }
    ComPtr<IDBMechanism> db = FJMDeclareDatabase();
    const BoundValues key = {std::int64_t{item->GetKJYWRID()}, fjmSbcbText(item, &IQWT_FJM_SBCBItem::GetSDYF),
                             fjmSbcbText(item, &IQWT_FJM_SBCBItem::GetSDXM)};
    std::string saveType = upperCase(trim(KeyValueOf(params, "SAVETYPE")));
    std::string reason;
    if (saveType == "INSERT") {
        // An insert of a key that has its row becomes the row's update.
        const std::string sql = std::string("SELECT * FROM ") + kFJMSBCBTable + kFjmSbcbKeyWhere;
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!OpenQuery(query.get(), sql, key, reason)) {
            LogError(std::string(kFjmSbcbTag) + ".SaveObject报错：" + sql + "，原因：" + reason);
            error_->SetError(1, kFjmSbcbQueryFailed);
            return -1;
        }
        if (!query->Eof()) saveType = "UPDATE";
        query->Close();
    }
    std::string sql;
    BoundValues values;
    const int count = item->GetPropCount();
    if (saveType == "INSERT") {
        std::string columns, marks;
        for (int i = 0; i < count; ++i) {
            std::string name;
            item->GetPropName(i, name);
            columns += (i ? "," : "") + name;
            marks += i ? ",?" : "?";
            values.push_back(fjmSbcbValue(item, i));
        }
        sql = std::string("INSERT INTO ") + kFJMSBCBTable + " (" + columns + ") VALUES(" + marks + ")";
    } else if (saveType == "UPDATE") {
        std::string sets;
        for (int i = 0; i < count; ++i) {
            std::string name;
            item->GetPropName(i, name);
            if (fjmSbcbIsKey(name)) continue;
            sets += (sets.empty() ? "" : ", ") + name + " = ?";
            values.push_back(fjmSbcbValue(item, i));
        }
        sql = std::string("UPDATE ") + kFJMSBCBTable + " SET " + sets + kFjmSbcbKeyWhere;
        values.insert(values.end(), key.begin(), key.end());
    } else if (saveType == "DELETE") {
        sql = std::string("DELETE FROM ") + kFJMSBCBTable + kFjmSbcbKeyWhere;
        values = key;
    } else {
        // No statement for it: nothing is saved, and the caller hears why instead of a success.
        error_->SetError(1, "保存参数【" + params + "】的保存类型无效，应为INSERT、UPDATE或DELETE。");
        LogError(std::string(kFjmSbcbTag) + ".SaveObject报错：保存类型【" + saveType + "】无效。");
        return -1;
    }
    ComPtr<IDBCommand> own;
    if (!command) {
        db->NewCommand(0, own);
        command = own.get();
    }
    if (!ExecCommand(command, sql, values, reason)) {
        LogError(std::string(kFjmSbcbTag) + ".SaveObject报错：" + sql + "，原因：" + reason);
        error_->SetError(1, kFjmSbcbSaveFailed);
        return -1;
    }
    return 0;
}

std::int32_t TQWT_FJM_SBCBManager::SaveObjects(IQWT_FJM_SBCBItems* items, const std::string& params) {
    TraceScope trace(std::string(kFjmSbcbTag) + ".SaveObjects");
    try {
        ComPtr<IDBMechanism> db = FJMDeclareDatabase();
        // Joins the caller's transaction; its own rolls back unless every row was written.
        TransactionGuard transaction(db.get());
        std::int32_t result = -1;
        const int n = items ? items->GetCount() : 0;
        for (int i = 0; i < n; ++i) {
            ComPtr<IQWT_FJM_SBCBItem> row;
            items->GetItem(i, row);
            ComPtr<IDBCommand> command;
            db->NewCommand(0, command);
            result = saveObject(row.get(), params, command.get());
            if (result != 0) break;
        }
        if (result == 0) transaction.commit();
        return result;
    } catch (const std::exception& e) {
        return caught("SaveObjects", e.what());
    }
}

void GetFJMSBCBManager(ComPtr<IQWT_FJM_SBCBManager>& out) {
    out = nullptr;
    try {
        out = getSingleton<IQWT_FJM_SBCBManager>("创建申报从表管理接口失败！", fjmSbcbSlot);
    } catch (const std::exception& e) {
        LogError(std::string("[QWT_FJM_SBCBManager]") + e.what());
    }
}

void ReleaseFJMSBCBSlot() {
    if (fjmSbcbSlot) ReleaseSingletonSlot(fjmSbcbSlot);
}

}  // namespace qwt::nonres
