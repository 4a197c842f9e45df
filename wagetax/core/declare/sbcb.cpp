#include "wagetax/core/declare/sbcb.h"

#include <exception>
#include <string>

#include "kernel/info/summaryrows.h"
#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/declare_schema.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kSbcbTag = "QWT_YKYJ_SBCBManager";

constexpr const char* kSbcbSelectMonth = "SELECT * FROM QWT_YKYJ_SBCB WHERE KJYWRID = ? AND SDYF = ?";
constexpr const char* kSbcbSelectRow = "SELECT * FROM QWT_YKYJ_SBCB WHERE KJYWRID = ? AND SDYF = ? AND SDXM = ?";

ComPtr<IDBMechanism> sbcbDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    EnsureDeclareSchema(db.get());
    return db;
}

// The queries read the current agent's rows, whoever built the record asked about.
std::int64_t sbcbAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent->GetKJYWRID();
}

// The row the query stands on; amounts read as floating numbers, to the nearest ten-thousandth.
void fillSbcbRow(IDBQuery* query, IQWT_YKYJ_SBCBItem* item) {
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    if (!row) throw std::runtime_error("读取申报从表记录失败。");
    auto value = [&](const char* name) {
        ComPtr<IDBValue> v;
        if (!row->GetValueByName(name, v) || !v) throw std::runtime_error(std::string("申报从表缺少字段") + name);
        return v;
    };
    auto text = [&](const char* name) {
        std::string s;
        value(name)->AsText(s);
        return s;
    };
    auto money = [&](const char* name) { return Currency::fromDouble(value(name)->AsFloat()); };
    item->SetKJYWRID(value("KJYWRID")->AsInteger());
    item->SetSDYF(text("SDYF"));
    item->SetKJYF(text("KJYF"));
    item->SetSDXM(text("SDXM"));
    item->SetSBRC(value("SBRC")->AsInteger());
    item->SetSBRS(value("SBRS")->AsInteger());
    item->SetSRE(money("SRE"));
    item->SetYBTSE(money("YBTSE"));
    item->SetMSSD(money("MSSD"));
    item->SetKCJJCHJ(money("KCJJCHJ"));
    item->SetGXBZ(value("GXBZ")->AsInteger());
}

}  // namespace

// ---- the record and its list ----------------------------------------------------------------

TQWT_YKYJ_SBCBItem::TQWT_YKYJ_SBCBItem() : error_(CreateErrorInfo()) {}

void TQWT_YKYJ_SBCBItem::Assign(IQWT_YKYJ_SBCBItem* source) {
    if (!source) return;
    kjywrid_ = source->GetKJYWRID();
    source->GetSDYF(sdyf_);
    source->GetKJYF(kjyf_);
    source->GetSDXM(sdxm_);
    sbrc_ = source->GetSBRC();
    sbrs_ = source->GetSBRS();
    sre_ = source->GetSRE();
    ybtse_ = source->GetYBTSE();
    gxbz_ = source->GetGXBZ();
}

void TQWT_YKYJ_SBCBItems::GetSBCBItemAt(int index, ComPtr<IQWT_YKYJ_SBCBItem>& out) {
    out = queryAs<IQWT_YKYJ_SBCBItem>(item(index));
}

void TQWT_YKYJ_SBCBItems::SetSBCBItemAt(int index, IQWT_YKYJ_SBCBItem* row) { SetItem(index, row); }

int TQWT_YKYJ_SBCBItems::IndexOf(IQWT_YKYJ_SBCBItem* wanted) {
    return SummaryRowIndex(wanted, count(), [&](int i) { return queryAs<IQWT_YKYJ_SBCBItem>(item(i)); });
}

// ---- the manager ------------------------------------------------------------------------------

TQWT_YKYJ_SBCBManager::TQWT_YKYJ_SBCBManager() : error_(CreateErrorInfo()) {}

void TQWT_YKYJ_SBCBManager::NewSBCBItem(ComPtr<IQWT_YKYJ_SBCBItem>& out) { out = makeCom<TQWT_YKYJ_SBCBItem>(); }

void TQWT_YKYJ_SBCBManager::NewSBCBItems(ComPtr<IQWT_YKYJ_SBCBItems>& out) { out = makeCom<TQWT_YKYJ_SBCBItems>(); }

std::int32_t TQWT_YKYJ_SBCBManager::GetSBCBItem(ComPtr<IQWT_YKYJ_SBCBItem>& out, const std::string& sdyf,
                                                const std::string& sdxm) {
    out = nullptr;
    return RunSummaryOperation(error_.get(), kSbcbTag, "GetSBCBItem", [&]() -> std::int32_t {
        const std::int64_t agent = sbcbAgent();
        ComPtr<IDBMechanism> db = sbcbDatabase();
        ComPtr<IDBQuery> query = OpenSummaryRows(db.get(), kSbcbSelectRow, {agent, sdyf, sdxm},
                                                 std::string(kSbcbTag) + ".GetSBCBItems报错：", error_.get());
        if (!query) return -1;
        auto row = makeCom<TQWT_YKYJ_SBCBItem>();
        if (!query->Eof()) {
            fillSbcbRow(query.get(), row.get());
        } else {
            row->SetKJYWRID(static_cast<std::int32_t>(agent));
            row->SetSDYF(sdyf);
            row->SetKJYF(sdyf);
            row->SetSDXM(sdxm);
            row->SetGXBZ(1);
        }
        query->Close();
        out = row;
        return 0;
    });
}

std::int32_t TQWT_YKYJ_SBCBManager::GetSBCBItems(ComPtr<IQWT_YKYJ_SBCBItems>& out, const std::string& sdyf) {
    out = nullptr;
    return RunSummaryOperation(error_.get(), kSbcbTag, "GetSBCBItems", [&]() -> std::int32_t {
        ComPtr<IDBMechanism> db = sbcbDatabase();
        ComPtr<IDBQuery> query = OpenSummaryRows(db.get(), kSbcbSelectMonth, {sbcbAgent(), sdyf},
                                                 std::string(kSbcbTag) + ".GetSBCBItems报错：", error_.get());
        if (!query) return -1;
        out = ReadSummaryList<TQWT_YKYJ_SBCBItems, IQWT_YKYJ_SBCBItems>(query.get(), [](IDBQuery* q) {
            auto row = makeCom<TQWT_YKYJ_SBCBItem>();
            fillSbcbRow(q, row.get());
            return ComPtr<IQWT_YKYJ_SBCBItem>(static_cast<IQWT_YKYJ_SBCBItem*>(row.get()));
        });
        return 0;
    });
}

std::int32_t TQWT_YKYJ_SBCBManager::SaveObject(IQWT_YKYJ_SBCBItem* item, const std::string& params,
                                               IDBCommand* command) {
    return RunSummaryOperation(error_.get(), kSbcbTag, "SaveObject", [&]() -> std::int32_t {
        return saveObject(item, params, command);
    });
}

std::int32_t TQWT_YKYJ_SBCBManager::saveObject(IQWT_YKYJ_SBCBItem* item, const std::string& params,
                                               IDBCommand* command) {
    if (!item) {
        error_->SetError(1, "申报从表记录为空，无法保存。");
        return -1;
    }
    static const SummaryRowTable table(kSBCBTable);
    return table.Save(sbcbDatabase().get(), item, params, command, error_.get(), kSbcbTag);
}

std::int32_t TQWT_YKYJ_SBCBManager::SaveObjects(IQWT_YKYJ_SBCBItems* items, const std::string& params) {
    return RunSummaryOperation(error_.get(), kSbcbTag, "SaveObjects", [&]() -> std::int32_t {
        ComPtr<IDBMechanism> db = sbcbDatabase();
        const int count = items ? items->GetCount() : 0;
        if (count == 0) error_->SetError(1, "没有需要保存的申报从表记录。");
        // Inside a caller's transaction this is a savepoint: a failure takes back only these rows.
        return SaveSummaryRows(db.get(), count, [&](int i, IDBCommand* command) {
            ComPtr<IQWT_YKYJ_SBCBItem> row;
            items->GetSBCBItemAt(i, row);
            return saveObject(row.get(), params, command);
        });
    });
}

}  // namespace qwt::wagetax
