// The yearly basic-deduction list: the item, the list keyed by payee id and the manager's load.
#include "wagetax/core/calc/jcfy6w.h"

#include <exception>
#include <string_view>

#include "kernel/info/progress.h"
#include "kernel/plugin.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/services.h"
#include "wagetax/core/calc/calcrecord.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/sortcompare.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kClass = "TQWT_YKYJ_Jcfy6wManager";
constexpr std::int32_t kCaught = 1000001;
constexpr const char* kNotThisPeriod = "当前属期不允许办理该业务。";
constexpr const char* kUnavailable = "当前功能暂不可用。";
constexpr const char* kFirstYear = "202101";

const std::string kSelectList = std::string("SELECT NSRID, SFKC FROM ") + kKc6w + " WHERE KJYWRID = ? AND KCND = ?";

std::string tagOf(const char* operation) { return std::string(kClass) + "." + operation; }

std::string nsridOf(IInterface* item) {
    std::string id;
    if (auto typed = queryAs<IQWT_YKYJ_Jcfy6wItem>(item)) typed->GetNSRID(id);
    return id;
}

// Names in the order of the Chinese system locale: GBK places the common characters by their
// reading, which is what users expect of a list of names.
int compareNames(const std::string& a, const std::string& b) {
    const std::string ga = toGbk(a), gb = toGbk(b);
    const int c = std::string_view(ga).compare(gb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

int compareItems(IQWT_YKYJ_Jcfy6wItem* a, IQWT_YKYJ_Jcfy6wItem* b, const std::string& propName) {
    std::string va, vb;
    if (a->HasProperty(propName)) {
        a->GetPropValueByName(propName, va);
        b->GetPropValueByName(propName, vb);
        return sign(compareText(va, vb));
    }
    ComPtr<INsrItem> pa, pb;
    a->GetNsrItem(pa);
    b->GetNsrItem(pb);
    if (!pa || !pb || !pa->HasProperty(propName)) return 0;
    pa->GetPropValueByName(propName, va);
    pb->GetPropValueByName(propName, vb);
    return sameText(propName, "XM") ? compareNames(va, vb) : sign(compareText(va, vb));
}

}  // namespace

// ---- the item ---------------------------------------------------------------------------------

void TQWT_YKTJ_Jcfy6wItem::GetNsrItem(ComPtr<INsrItem>& out) {
    if (!payee_ && !nsrid_.empty()) payee_ = FindRegisteredPayee(nsrid_);
    out = payee_;
}

void TQWT_YKTJ_Jcfy6wItem::SetNSRID(const std::string& value) {
    nsrid_ = value;
    payee_ = nullptr;  // looked up again for the new id
}

void TQWT_YKTJ_Jcfy6wItem::Clone(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) {
    auto copy = makeCom<TQWT_YKTJ_Jcfy6wItem>();
    try {
        copy->CopyFrom(this);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKTJ_Jcfy6wItem.Clone]") + e.what());
    }
    out = copy;
}

bool TQWT_YKTJ_Jcfy6wItem::SameAs(IBusinessObject* other) {
    if (!other) return false;
    try {
        std::string mine, theirs, name;
        const int count = GetPropCount();
        for (int i = 0; i < count; ++i) {
            GetPropName(i, name);
            GetPropValue(i, mine);
            other->GetPropValueByName(name, theirs);
            if (!sameText(mine, theirs)) return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKTJ_Jcfy6wItem.SameAs]") + e.what());
        return false;
    }
}

// ---- the list ---------------------------------------------------------------------------------

int TQWT_YKYJ_Jcfy6wItems::Add(IInterface* item) {
    // An item that bypasses AddItem is still found: the next look-up rebuilds the index.
    dirty_ = true;
    return TItems::Add(item);
}

void TQWT_YKYJ_Jcfy6wItems::SetItem(int index, IInterface* item) {
    dirty_ = true;
    TItems::SetItem(index, item);
}

void TQWT_YKYJ_Jcfy6wItems::Clear() {
    index_.clear();
    dirty_ = false;
    TItems::Clear();
}

void TQWT_YKYJ_Jcfy6wItems::forget(int index) {
    auto it = index_.find(nsridOf(item(index)));
    if (it != index_.end() && it->second == index) index_.erase(it);
}

void TQWT_YKYJ_Jcfy6wItems::Delete(int index) {
    if (index < 0 || index >= count()) return;
    forget(index);
    dirty_ = true;  // the positions after it moved
    TItems::Delete(index);
}

void TQWT_YKYJ_Jcfy6wItems::Exchange(int a, int b) {
    if (a < 0 || a >= count() || b < 0 || b >= count() || a == b) return;
    const std::string ka = nsridOf(item(a)), kb = nsridOf(item(b));
    TItems::Exchange(a, b);
    if (ka == kb) return;
    auto ia = index_.find(ka);
    auto ib = index_.find(kb);
    if (ia != index_.end() && ia->second == a) ia->second = b;
    if (ib != index_.end() && ib->second == b) ib->second = a;
}

int TQWT_YKYJ_Jcfy6wItems::AddItem(IQWT_YKYJ_Jcfy6wItem* item) {
    if (!item) return -1;
    const int position = TItems::Add(item);
    std::string id;
    item->GetNSRID(id);
    index_.emplace(id, position);
    return position;
}

void TQWT_YKYJ_Jcfy6wItems::GetJcfy6wItem(int index, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) {
    out = queryAs<IQWT_YKYJ_Jcfy6wItem>(item(index));
}

void TQWT_YKYJ_Jcfy6wItems::rebuildIndex() {
    index_.clear();
    index_.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        if (auto typed = queryAs<IQWT_YKYJ_Jcfy6wItem>(item(i))) {
            std::string id;
            typed->GetNSRID(id);
            index_.emplace(std::move(id), i);
        }
    dirty_ = false;
}

void TQWT_YKYJ_Jcfy6wItems::FindByNsrid(const std::string& nsrid, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) {
    if (dirty_) rebuildIndex();
    auto it = index_.find(nsrid);
    out = it == index_.end() ? nullptr : queryAs<IQWT_YKYJ_Jcfy6wItem>(item(it->second));
}

void TQWT_YKYJ_Jcfy6wItems::SetJcfy6wItem(int index, IQWT_YKYJ_Jcfy6wItem* item) {
    if (index < 0 || index >= count()) return;
    forget(index);
    TItems::SetItem(index, item);
    if (item) {
        std::string id;
        item->GetNSRID(id);
        index_[id] = index;
    }
}

void TQWT_YKYJ_Jcfy6wItems::Sort(const std::string& propName, bool ascending) {
    if (count() < 2) return;
    try {
        auto at = [this](int i) { return queryAs<IQWT_YKYJ_Jcfy6wItem>(item(i)); };
        auto compare = [&](int i, const ComPtr<IQWT_YKYJ_Jcfy6wItem>& pivot) {
            auto entry = at(i);
            const int c = entry && pivot ? compareItems(entry.get(), pivot.get(), propName) : 0;
            return ascending ? c : -c;
        };
        QuickSortPositions(count(), at, compare, [this](int i, int j) { Exchange(i, j); });
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_Jcfy6wItems.Sort]") + e.what());
    }
}

// ---- the manager ------------------------------------------------------------------------------

TQWT_YKYJ_Jcfy6wManager::TQWT_YKYJ_Jcfy6wManager() : errorInfo_(CreateErrorInfo()) {}

void TQWT_YKYJ_Jcfy6wManager::NewJcfy6wItem(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) {
    out = makeCom<TQWT_YKTJ_Jcfy6wItem>();
}

void TQWT_YKYJ_Jcfy6wManager::NewJcfy6wItems(ComPtr<IQWT_YKYJ_Jcfy6wItems>& out) {
    out = makeCom<TQWT_YKYJ_Jcfy6wItems>();
}

std::int32_t TQWT_YKYJ_Jcfy6wManager::LoadData(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) {
    TraceScope trace(tagOf("LoadData"));
    try {
        auto view = ViewOr(progress);
        if (items) items->Clear();
        else NewJcfy6wItems(items);
        const std::string month = SystemIncomeMonth();
        if (month < kFirstYear) {
            errorInfo_->SetError(1, kNotThisPeriod);
            return 0;
        }
        auto db = CalcDB();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenBound(query.get(), kSelectList, {std::int64_t{CurrentAgentId()}, month.substr(0, 4)}, reason)) {
            LogError(Format("TQWT_YKYJ_Jcfy6wManager.LoadData 执行SQL：%s 异常，原因：%s。", kSelectList, reason));
            errorInfo_->SetError(1, kDbFailed);
            return -1;
        }
        ComPtr<IDBRecord> record;
        query->GetRecord(record);
        while (!query->Eof()) {
            auto item = makeCom<TQWT_YKTJ_Jcfy6wItem>();
            item->SetNSRID(TextAt(record.get(), 0));
            item->SetSFKC(static_cast<std::int32_t>(IntegerAt(record.get(), 1)));
            ComPtr<INsrItem> payee;
            item->GetNsrItem(payee);
            if (payee) items->AddItem(item.get());
            view->ProcessMessages();
            query->Next();
        }
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        const std::string text = "[" + tagOf("LoadData") + "]" + e.what();
        LogError(text);
        errorInfo_->SetError(kCaught, text);
        return -1;
    }
}

std::int32_t TQWT_YKYJ_Jcfy6wManager::unavailable(const char* operation) {
    TraceScope trace(tagOf(operation));
    errorInfo_->SetError(1, kUnavailable);
    return -1;
}

// The declaration to the servers, the candidates from local data, the import and the exports
// come with the network part of this list.
std::int32_t TQWT_YKYJ_Jcfy6wManager::LocalDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) {
    return unavailable("LocalDownLoad");
}
std::int32_t TQWT_YKYJ_Jcfy6wManager::NetDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) {
    return unavailable("NetDownLoad");
}
std::int32_t TQWT_YKYJ_Jcfy6wManager::SaveDatas(IQWT_YKYJ_Jcfy6wItems*, ComPtr<IQWT_YKYJ_Jcfy6wItems>&,
                                                IProgressView*) {
    return unavailable("SaveDatas");
}
std::int32_t TQWT_YKYJ_Jcfy6wManager::PreYearHasMatchedData(bool& matched, IProgressView*) {
    matched = false;
    return unavailable("PreYearHasMatchedData");
}
std::int32_t TQWT_YKYJ_Jcfy6wManager::DownloadNoKczz(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) {
    return unavailable("DownloadNoKczz");
}
std::int32_t TQWT_YKYJ_Jcfy6wManager::DownloadNeedConfirmed(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) {
    return unavailable("DownloadNeedConfirmed");
}
std::int32_t TQWT_YKYJ_Jcfy6wManager::ExportTemplate(const std::string&, IProgressView*) {
    return unavailable("ExportTemplate");
}
std::int32_t TQWT_YKYJ_Jcfy6wManager::ImportExcelObjects(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, const std::string&,
                                                         IProgressView*) {
    return unavailable("ImportExcelObjects");
}
std::int32_t TQWT_YKYJ_Jcfy6wManager::ExportFile(IQWT_YKYJ_Jcfy6wItems*, const std::string&, IProgressView*) {
    return unavailable("ExportFile");
}

// ---- the service unit -------------------------------------------------------------------------

namespace {

const ServiceClass Jcfy6wManagerClass{"TQWT_YKYJ_Jcfy6wManager", &createInstanceOf<TQWT_YKYJ_Jcfy6wManager>};

void RegisterJcfy6wManagerClass() { RegisterServiceClass<IQWT_YKYJ_Jcfy6wManager>(&Jcfy6wManagerClass); }
void UnregisterJcfy6wManagerClass() { UnregisterServiceClass<IQWT_YKYJ_Jcfy6wManager>(); }

}  // namespace

void AddJcfy6wUnits(AddUnit add) { add({&RegisterJcfy6wManagerClass, &UnregisterJcfy6wManagerClass}); }

}  // namespace qwt::wagetax
