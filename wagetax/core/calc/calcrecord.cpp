/*
 * Implements the rows of a tax calculation and the list that holds, filters, pages and sorts them.
 * A row takes its payee from the staff register when its id is set, and reads name, document type
 * and document number through that payee. The list owns one sorter, which calls back into
 * GetDataFunc for the text to sort by; callers reach it by querying the list for the sort
 * interface. Filtering and paging fill new lists and leave this one's order alone, though paging
 * can hand back the list itself. Failures in the lookup, filtering, paging and sort callback are
 * logged, not passed on as exceptions.
 */
#include "wagetax/core/calc/calcrecord.h"

#include <algorithm>
#include <exception>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calckind.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/sortitems.h"

namespace qwt::wagetax {

namespace {

// The getter is passed as a member pointer so one null check serves every payee field: no payee
// gives an empty text.
std::string payeeText(INsrItem* payee, void (INsrItem::*reader)(std::string&)) {
    std::string out;
    if (payee) (payee->*reader)(out);
    return out;
}

// The sort interface handed to callers: it holds the list, so a caller that keeps it after
// dropping the list still sorts a live list; the list's own sorter holds nothing.
class CalcItemsSorter : public ComObject<ISortIntf> {
public:
    // Each wrapper forwards to the list's single sorter, so a value function set through one
    // wrapper also applies to the others.
    CalcItemsSorter(ComPtr<IYKYJCalcItems> owner, ComPtr<ISortIntf> inner)
        : owner_(std::move(owner)), inner_(std::move(inner)) {}
    void GetValueFunc(SortValueFunc& out) override { inner_->GetValueFunc(out); }
    void SetValueFunc(const SortValueFunc& f) override { inner_->SetValueFunc(f); }
    void Sort(const std::string& propName, bool ascending) override { inner_->Sort(propName, ascending); }

private:
    // Declared before inner_ so that it is released after it: members are destroyed in reverse
    // order, and the sorter points into this list.
    ComPtr<IYKYJCalcItems> owner_;
    ComPtr<ISortIntf> inner_;
};

std::string incomeItemName(const std::string& code) {
    std::string name;
    IncomeItemDict()->GetNameByCode(code, name);
    return name;
}

// Empty when no wage manager can be had, so a sort by item still gets a value.
std::string wageGroupCaption() {
    std::string caption;
    if (auto wages = ItemManagerOf(CalcItemKind::Wage)) wages->GetSDXMMC(caption);
    return caption;
}

std::string documentTypeName(const std::string& code) {
    std::string name;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(code, name);
    return name;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// ---- the staff register ------------------------------------------------------------------------

ComPtr<INsrItem> FindRegisteredPayee(const std::string& nsrid) {
    // An exception is logged and gives an empty pointer, so the caller cannot tell a failed lookup
    // from an id that is not registered.
    try {
        return PayeeIn(LoadedPayees().get(), nsrid);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcBase.SetNSRID]") + e.what());
        return {};
    }
}

// ---- TYKYJCalcBase ---------------------------------------------------------------------------

TYKYJCalcBase::TYKYJCalcBase() : kjywrid_(CurrentAgentId()) {}

// The row keeps no copy of these three texts; they are read from the payee on each call and are
// empty without one.
void TYKYJCalcBase::GetXM(std::string& out) { out = payeeText(payee_.get(), &INsrItem::GetXM); }
void TYKYJCalcBase::GetZZLX(std::string& out) { out = payeeText(payee_.get(), &INsrItem::GetZZLX); }
void TYKYJCalcBase::GetZZHM(std::string& out) { out = payeeText(payee_.get(), &INsrItem::GetZZHM); }

void TYKYJCalcBase::Assign(IYKYJCalcBase* source) {
    if (!source) return;
    CopyFrom(source);
    // The payee is taken from the source after the copy, replacing whatever the copy left, so both
    // rows end with the same payee object, or with none.
    ComPtr<INsrItem> payee;
    source->GetNsrItem(payee);
    payee_ = payee;
}

// The id written is kept for a row whose payee has left the register: its stored results can then
// still be found and deleted.
std::string TYKYJCalcBase::nsridText() const {
    return payee_ ? payeeText(payee_.get(), &INsrItem::GetNSRID) : nsrid_;
}

void TYKYJCalcBase::setNsridText(const std::string& value) {
    // The id is stored before the lookup, so it survives when no payee is found and nsridText
    // falls back to it.
    nsrid_ = value;
    payee_ = FindRegisteredPayee(value);
}

// ---- TYKYJCalcItem ---------------------------------------------------------------------------

TYKYJCalcItem::TYKYJCalcItem() {
    lastError_ = CreateErrorInfo();
    // Without the host's export (a library test, a factory shutting down) the kernel's own class
    // serves: a check must always be able to say why it failed.
    if (!lastError_) lastError_ = makeCom<TErrorInfo>();
}

// Agent and error object come from the seed, so a failed check on this row is reported in the
// object the seed's maker supplied. Only a seed without one makes the row create its own.
TYKYJCalcItem::TYKYJCalcItem(const CalcRowSeed& seed)
    : BusinessObjectOn<TYKYJCalcBase, IYKYJCalcItem>(seed.agent), lastError_(seed.error) {
    sdxm_ = seed.code;
    if (!lastError_) lastError_ = makeCom<TErrorInfo>();
}

bool TYKYJCalcItem::CheckIncome() {
    if (sre_ < Currency()) {
        lastError_->SetError(1, Format("【%s】不能小于%s。", "收入", "0"));
        return false;
    }
    // For the 0109 item the exempt income is measured against sre_ plus ljsre_. With sre_ 100,
    // ljsre_ 50 and mssr_ 120 the row passes under that code (120 against 150) but fails under
    // another (120 against 100).
    Currency income = sre_;
    if (IsItemCode(sdxm_, {&ISDXMCodeDict::Get0109DM})) income = sre_ + ljsre_;
    if (mssr_ > income) {
        lastError_->SetError(1, Format("【%s】不能大于%s。", "免税收入", "收入"));
        return false;
    }
    return true;
}

// ---- TYKYJCalcItems --------------------------------------------------------------------------

TYKYJCalcItems::TYKYJCalcItems() {
    // The sorter gets a plain pointer to this list; a counted reference here would form a cycle
    // and keep the list alive for good.
    sorter_ = NewSorter(static_cast<IItems*>(this));
    sorter_->SetValueFunc(SortValueFunc{&TYKYJCalcItems::GetDataFunc, this});
}

// The sorter goes first: it must never outlive the list it points into.
TYKYJCalcItems::~TYKYJCalcItems() { sorter_ = nullptr; }

HResult TYKYJCalcItems::QueryInterface(const Guid& iid, void** out) {
    // Answered before the base class so that callers get a wrapper holding the list, not the bare
    // sorter. Each query makes a new wrapper, so two returned pointers differ; detach passes its
    // reference to the caller.
    if (out && iid == ISortIntf::IID && sorter_) {
        auto view = makeCom<CalcItemsSorter>(ComPtr<IYKYJCalcItems>(static_cast<IYKYJCalcItems*>(this)), sorter_);
        *out = static_cast<ISortIntf*>(view.detach());
        return S_OK;
    }
    return ComImplements<TItems, IYKYJCalcItems>::QueryInterface(iid, out);
}

void TYKYJCalcItems::GetItem(int index, ComPtr<IYKYJCalcItem>& out) { out = queryAs<IYKYJCalcItem>(item(index)); }

void TYKYJCalcItems::SetItem(int index, IYKYJCalcItem* value) {
    TItems::SetItem(index, static_cast<IInterface*>(value));
}

int TYKYJCalcItems::Add(IYKYJCalcItem* value) { return TItems::Add(static_cast<IInterface*>(value)); }

// Keeps the rows that meet all the criteria given; an empty criterion is skipped. Name, document
// number and GH match on any part of the text, while the document type must match as a whole. A
// null filter gives a null list.
void TYKYJCalcItems::Filte(IYKYJCalcFilter* filter, ComPtr<IYKYJCalcItems>& out) {
    TraceScope trace("TYKYJCalcItems.Filte");
    out = nullptr;
    if (!filter) return;
    auto result = makeCom<TYKYJCalcItems>();
    // Set before the loop, so after an exception the caller still gets the rows matched up to
    // then.
    out = ComPtr<IYKYJCalcItems>(static_cast<IYKYJCalcItems*>(result.get()));
    try {
        std::string xm, zzlx, zzhm, gh;
        filter->GetXM(xm);
        filter->GetZZLX(zzlx);
        filter->GetZZHM(zzhm);
        filter->GetGH(gh);
        const int n = count();
        for (int i = 0; i < n; ++i) {
            auto row = queryAs<IYKYJCalcItem>(item(i));
            if (!row) continue;
            std::string text;
            if (!xm.empty()) {
                row->GetXM(text);
                if (!contains(text, xm)) continue;
            }
            if (!gh.empty()) {
                // A row without a payee yields an empty GH, which cannot contain the text sought,
                // so it drops out once GH is a criterion.
                ComPtr<INsrItem> payee;
                row->GetNsrItem(payee);
                if (!contains(payeeText(payee.get(), &INsrItem::GetGH), gh)) continue;
            }
            if (!zzlx.empty()) {
                row->GetZZLX(text);
                if (!sameText(text, zzlx)) continue;
            }
            if (!zzhm.empty()) {
                row->GetZZHM(text);
                if (!contains(text, zzhm)) continue;
            }
            result->Add(row.get());
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItems.Filte]") + e.what());
    }
}

// Pages count from 1. With 25 rows and a size of 10 there are (25 + 9) / 10 = 3 pages; page 3
// covers indexes 20 to 24, and page 4 leaves the result null.
void TYKYJCalcItems::PageItems(int pageSize, int page, ComPtr<IYKYJCalcItems>& out) {
    TraceScope trace("TYKYJCalcItems.PageItems");
    out = nullptr;
    try {
        const int n = count();
        // A negative size or page would index before the list: they count as 0 and 1.
        if (pageSize <= 0 || pageSize >= n) {
            // When everything fits on one page the caller gets this very list, whatever page was
            // asked for, so changes made through the result change the original.
            out = ComPtr<IYKYJCalcItems>(static_cast<IYKYJCalcItems*>(this));
            return;
        }
        if (page < 1) page = 1;
        const int pages = (n + pageSize - 1) / pageSize;
        if (page > pages) return;
        auto result = makeCom<TYKYJCalcItems>();
        const int from = (page - 1) * pageSize;
        // The last page may be short, so its end is cut to the row count.
        const int to = std::min(page * pageSize, n);
        for (int i = from; i < to; ++i) result->TItems::Add(item(i));
        out = ComPtr<IYKYJCalcItems>(static_cast<IYKYJCalcItems*>(result.get()));
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItems.PageItems]") + e.what());
    }
}

// Gives the sorter the text of one property of a row. Kind stays 1 for texts worked out here and
// becomes 2 when the row itself supplies the value; an item that is not a calculation row gives an
// empty text.
void TYKYJCalcItems::GetDataFunc(void*, IInterface* item, const std::string& propName, std::string& value,
                                 int& kind) {
    value.clear();
    kind = 1;
    try {
        auto row = queryAs<IYKYJCalcItem>(item);
        if (!row) return;
        ComPtr<INsrItem> payee;
        row->GetNsrItem(payee);
        // A row with no payee of its own is looked up again by its id for this call only; the row
        // is not changed.
        if (!payee) {
            std::string nsrid;
            row->GetNSRID(nsrid);
            ComPtr<ITaxNsrManager> payees;
            if (!nsrid.empty()) payees = TryGetTaxNsrManager();
            if (payees) payees->GetNsrItemByNsrid(nsrid, payee);
        }
        if (sameText(propName, "SDXM")) {
            std::string sdzm, sdxm;
            row->GetSDZM(sdzm);
            row->GetSDXM(sdxm);
            // The more specific sdzm names the item when present. Otherwise sdxm does, except for
            // the 0100 code, which takes the wage manager's caption instead of a dictionary name.
            if (!sdzm.empty())
                value = incomeItemName(sdzm);
            else if (!IsItemCode(sdxm, {&ISDXMCodeDict::Get0100DM}))
                value = incomeItemName(sdxm);
            else
                value = wageGroupCaption();
        } else if (sameText(propName, "GH")) {
            value = payeeText(payee.get(), &INsrItem::GetGH);
        } else if (sameText(propName, "XM")) {
            value = payeeText(payee.get(), &INsrItem::GetXM);
        } else if (sameText(propName, "ZZHM")) {
            value = payeeText(payee.get(), &INsrItem::GetZZHM);
        } else if (sameText(propName, "ZZLX")) {
            if (payee) value = documentTypeName(payeeText(payee.get(), &INsrItem::GetZZLX));
        } else {
            row->GetPropValueByName(propName, value);
            kind = 2;
        }
    } catch (const std::exception& e) {
        // A half-read value is dropped, so the row sorts as empty text and the sort can go on.
        value.clear();
        LogError(std::string("[TYKYJCalcItems.GetDataFunc]") + e.what());
    }
}

}  // namespace qwt::wagetax
