/*
 * Checks, compares, copies and searches the records and lists of the equity-transfer schedule. A
 * record's Verify applies its own rules, then those of its detail lines, and gathers the texts in
 * one message whose emptiness is the verdict. Equality rests on the published properties read as
 * text, followed by the detail lines in order. Lists make their copies and selections through
 * virtual factories, so a family's classes come out of this shared code. Payee data is read
 * through a link to the staff register, which must hold the payee before a record's NSRID is set.
 */
#include "kernel/bo/equity/gqzr_records.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// Collects the messages of one check: in "ALL" mode every failing rule adds its text, otherwise
// the first failure ends the check.
class Rules {
public:
    // The caller's message is held by reference and emptied here, so it must outlive this object.
    Rules(const std::string& params, std::string& message) : all_(GQZRCheckAll(params)), message_(message) {
        message_.clear();
    }
    // False when the check must stop.
    bool fail(bool failed, const char* text) {
        // Callers chain rules with &&, so returning all_ after a failure either lets the chain run
        // on or short-circuits the rest.
        if (!failed) return true;
        message_ += text;
        failed_ = true;
        return all_;
    }
    bool all() const { return all_; }
    bool failed() const { return failed_; }

private:
    bool all_;
    std::string& message_;
    bool failed_ = false;
};

// The ratio is held in percent: 100 passes, 100.01 fails.
const Currency kHundred = Currency::fromInt(100);

// Rules 1 to 6 of a transferor's side, shared by the detail line and the transferor record.
bool transferorRules(Rules& r, const std::string& contract, Currency share, Currency ratio, Currency price,
                     Currency cost, Currency fees) {
    // Share and ratio must be above zero, so an unfilled one is refused; price, cost and fees may
    // stay at zero.
    return r.fail(contract.empty(), "转让合同编号不能为空。") &&
           r.fail(!(share > Currency()), "股权转让份额不能为空。") &&
           r.fail(!(ratio > Currency()) || ratio > kHundred, "转让股权占企业总股份比重需介于0和100%。") &&
           r.fail(price < Currency(), "股权转让合同（协议）价格需大于等于0。") &&
           r.fail(cost < Currency(), "股权原值需大于等于0。") && r.fail(fees < Currency(), "相关合理税费需大于等于0。");
}

}  // namespace

// The match is exact: a value other than ALL makes the check end at its first failure.
bool GQZRCheckAll(const std::string& params) { return ParamOf(params, "CHECK") == "ALL"; }

// Walks the properties of a and fetches each from b by name, so their order may differ, but a
// property only b has goes unnoticed. A null on either side, even on both, counts as different.
// Lists and unpublished fields take no part; a caller that cares about them compares them itself.
bool GQZRSameProperties(IBusinessObject* a, IBusinessObject* b) {
    if (!a || !b) return false;
    if (a->GetObject() == b->GetObject()) return true;
    const int count = a->GetPropCount();
    for (int i = 0; i < count; ++i) {
        std::string name, mine, theirs;
        a->GetPropName(i, name);
        a->GetPropValue(i, mine);
        b->GetPropValueByName(name, theirs);
        if (!sameText(mine, theirs)) return false;
    }
    return true;
}

// ---- detail lines --------------------------------------------------------------------------------

bool TGQZR_MXItem::Verify(const std::string& params, std::string& message) {
    // The chain's own result is dropped, since the message already tells the outcome. An untouched
    // new line gives six texts in ALL mode (contract, share, ratio, transferee id, name and
    // province) and otherwise only the one about the contract.
    Rules r(params, message);
    transferorRules(r, zrhtbh_, gqzrfe_, bz_, htxyjg_, gqyz_, xghlsf_) &&
        r.fail(sffqdyns_ && babh_.empty(), "备案编号不能为空。") &&
        r.fail(srfBm_.empty(), "纳税人识别号/社会信用代码不能为空。") &&
        r.fail(srfMc_.empty(), "纳税人姓名/企业名称不能为空。") &&
        r.fail(srflx_ == 2 && szsf_.empty(), "[受让方类型]为[组织]时，[受让方所在省份]不能为空。");
    return message.empty();
}

bool TGQZR_MXItem::IsEqual(IGQZR_MXItem* other) { return GQZRSameProperties(this, other); }

// Holds the same fields, order and separator as the key TGQZR_Item::Verify builds, so a change to
// one belongs in the other. Contract C1, type 2, id 91, name N and relation 1 give C1_2_91_N_1.
std::string TGQZR_MXItem::DuplicateKey() const {
    return zrhtbh_ + "_" + std::to_string(srflx_) + "_" + srfBm_ + "_" + srfMc_ + "_" + std::to_string(ygqcrfgx_);
}

void TGQZR_MXItems::GetItem(int index, ComPtr<IGQZR_MXItem>& out) { out = queryAs<IGQZR_MXItem>(item(index)); }

void TGQZR_MXItems::SetItem(int index, IGQZR_MXItem* line) {
    if (index < 0 || index >= count()) return;
    TItems::SetItem(index, line);
    // Without this, IndexOf would still find the replaced line here and miss the new one.
    identities_[static_cast<std::size_t>(index)] = line;
}

int TGQZR_MXItems::Add(IGQZR_MXItem* line) {
    try {
        const int at = TItems::Add(line);
        identities_.push_back(line);
        return at;
    } catch (const std::exception& e) {
        LogError(std::string("[") + LogClass() + ".Add]" + e.what());
        return -1;
    }
}

int TGQZR_MXItems::Add(IInterface* entry) {
    // identities_ holds pointers of the line interface, so that interface is fetched first; an
    // entry without it is refused with -1.
    auto line = queryAs<IGQZR_MXItem>(entry);
    return line ? Add(line.get()) : -1;
}

int TGQZR_MXItems::IndexOf(IGQZR_MXItem* line) {
    const auto at = std::find(identities_.begin(), identities_.end(), line);
    return at == identities_.end() ? -1 : static_cast<int>(at - identities_.begin());
}

void TGQZR_MXItems::SelectByWYID(const std::string& wyid, ComPtr<IGQZR_MXItems>& out) {
    // The new list shares the matching lines with this one, so an edit through either shows in
    // both. No match gives an empty list, not null, and the id must match in letter case too.
    out = NewList();
    for (int i = 0; i < count(); ++i) {
        auto line = queryAs<IGQZR_MXItem>(item(i));
        std::string id;
        if (line) line->GetGQZRWYID(id);
        if (line && id == wyid) out->Add(line.get());
    }
}

bool TGQZR_MXItems::IsEqual(IGQZR_MXItems* other) {
    if (other == static_cast<IGQZR_MXItems*>(this)) return true;
    if (!other || other->GetCount() != count()) return false;
    for (int i = 0; i < count(); ++i) {
        auto mine = queryAs<IGQZR_MXItem>(item(i));
        ComPtr<IGQZR_MXItem> theirs;
        other->GetItem(i, theirs);
        if (!mine || !mine->IsEqual(theirs.get())) return false;
    }
    return true;
}

void TGQZR_MXItems::Assign(IGQZR_MXItems* source) {
    // A list assigned to itself must stop here, because the Clear below would empty the source
    // before it is read.
    if (source == static_cast<IGQZR_MXItems*>(this)) return;
    Clear();
    // A null source leaves the list empty. Null entries are passed over, so the result can be
    // shorter than the source.
    for (int i = 0; source && i < source->GetCount(); ++i) {
        ComPtr<IGQZR_MXItem> from;
        source->GetItem(i, from);
        if (!from) continue;
        ComPtr<IGQZR_MXItem> copy = NewLine();
        copy->CopyFrom(from.get());
        Add(copy.get());
    }
}

void TGQZR_MXItems::Clear() {
    try {
        TItems::Clear();
        // The pointers must go together with the entries, or IndexOf could match the address of a
        // line that no longer exists.
        identities_.clear();
    } catch (const std::exception& e) {
        LogError(std::string("[") + LogClass() + ".Clear]" + e.what());
    }
}

void TGQZR_MXItems::Delete(int index) {
    try {
        if (index < 0 || index >= count()) return;
        TItems::Delete(index);
        identities_.erase(identities_.begin() + index);
    } catch (const std::exception& e) {
        LogError(std::string("[") + LogClass() + ".Delete]" + e.what());
    }
}

void TGQZR_MXItems::Exchange(int index1, int index2) {
    if (index1 < 0 || index2 < 0 || index1 >= count() || index2 >= count()) return;
    TItems::Exchange(index1, index2);
    std::swap(identities_[static_cast<std::size_t>(index1)], identities_[static_cast<std::size_t>(index2)]);
}

ComPtr<IGQZR_MXItem> TGQZR_MXItems::NewLine() {
    auto line = makeCom<TGQZR_MXItem>();
    return ComPtr<IGQZR_MXItem>(static_cast<IGQZR_MXItem*>(line.get()));
}

ComPtr<IGQZR_MXItems> TGQZR_MXItems::NewList() {
    auto list = makeCom<TGQZR_MXItems>();
    return ComPtr<IGQZR_MXItems>(static_cast<IGQZR_MXItems*>(list.get()));
}

// ---- the side records ----------------------------------------------------------------------------

bool TGQZR_TransferorItem::Verify(const std::string& params, std::string& message) {
    Rules r(params, message);
    // The duty comes from the virtual StampDuty, so a family that keeps one gets it checked
    // without its own Verify.
    transferorRules(r, zrhtbh_, gqzrfe_, ratio_, htxyjg_, gqyz_, xghlsf_) &&
        r.fail(StampDuty() < Currency(), "印花税需大于等于0。") &&
        r.fail(sffqdyns_ && babh_.empty(), "备案编号不能为空。");
    return message.empty();
}

void TGQZR_TransferorItem::GetPropValue(int index, std::string& out) {
    std::string name;
    GetPropName(index, name);
    if (sameText(name, "ZRGQZQYZGFBZ")) {
        out = ratio_.toString(4);
        return;
    }
    TBusinessObject::GetPropValue(index, out);
}

// Must give the same text as the read by index: GQZRSameProperties reads one side by index and the
// other by name, and 12.5 against 12.5000 would make equal records differ.
void TGQZR_TransferorItem::GetPropValueByName(const std::string& name, std::string& out) {
    if (sameText(name, "ZRGQZQYZGFBZ")) {
        out = ratio_.toString(4);
        return;
    }
    TBusinessObject::GetPropValueByName(name, out);
}

bool TGQZR_TransfereeItem::Verify(const std::string& params, std::string& message) {
    Rules r(params, message);
    r.fail(zrhtbh_.empty(), "转让合同编号不能为空。") &&
        r.fail(kjywrbm_.empty(), "纳税人识别号/社会信用代码不能为空。") &&
        r.fail(kjywrmc_.empty(), "纳税人姓名/企业名称不能为空。") &&
        r.fail(StampDuty() < Currency(), "印花税不能小于0。");
    return message.empty();
}

ComPtr<IGQZR_TransferorItem> TGQZR_TransferorItems::NewEntry() {
    auto entry = makeCom<TGQZR_TransferorItem>();
    return ComPtr<IGQZR_TransferorItem>(static_cast<IGQZR_TransferorItem*>(entry.get()));
}

ComPtr<IGQZR_TransferorItems> TGQZR_TransferorItems::NewList() {
    auto list = makeCom<TGQZR_TransferorItems>();
    return ComPtr<IGQZR_TransferorItems>(static_cast<IGQZR_TransferorItems*>(list.get()));
}

ComPtr<IGQZR_TransfereeItem> TGQZR_TransfereeItems::NewEntry() {
    auto entry = makeCom<TGQZR_TransfereeItem>();
    return ComPtr<IGQZR_TransfereeItem>(static_cast<IGQZR_TransfereeItem*>(entry.get()));
}

ComPtr<IGQZR_TransfereeItems> TGQZR_TransfereeItems::NewList() {
    auto list = makeCom<TGQZR_TransfereeItems>();
    return ComPtr<IGQZR_TransfereeItems>(static_cast<IGQZR_TransfereeItems*>(list.get()));
}

// ---- schedule records ----------------------------------------------------------------------------

TGQZR_Item::TGQZR_Item() { MakeLists(); }

// While the base constructor runs, C++ calls this class's own factories, not a family's overrides.
// A family with its own list classes therefore calls this again from its constructor, which
// replaces the lists made first.
void TGQZR_Item::MakeLists() {
    details_ = NewDetails();
    transferors_ = NewTransferors();
    transferees_ = NewTransferees();
}

ComPtr<IGQZR_MXItems> TGQZR_Item::NewDetails() {
    auto list = makeCom<TGQZR_MXItems>();
    return ComPtr<IGQZR_MXItems>(static_cast<IGQZR_MXItems*>(list.get()));
}

ComPtr<IGQZR_TransferorItems> TGQZR_Item::NewTransferors() {
    auto list = makeCom<TGQZR_TransferorItems>();
    return ComPtr<IGQZR_TransferorItems>(static_cast<IGQZR_TransferorItems*>(list.get()));
}

ComPtr<IGQZR_TransfereeItems> TGQZR_Item::NewTransferees() {
    auto list = makeCom<TGQZR_TransfereeItems>();
    return ComPtr<IGQZR_TransfereeItems>(static_cast<IGQZR_TransfereeItems*>(list.get()));
}

ComPtr<IGQZR_Item> TGQZR_Item::NewRecord() {
    auto record = makeCom<TGQZR_Item>();
    return ComPtr<IGQZR_Item>(static_cast<IGQZR_Item*>(record.get()));
}

std::string TGQZR_Item::nsridText() const { return payeeField(&INsrItem::GetNSRID); }

std::string TGQZR_Item::payeeField(void (INsrItem::*reader)(std::string&)) const {
    std::string out;
    if (payee_) (payee_.get()->*reader)(out);
    return out;
}

// The old link is dropped first, so a missing register, a missing list or an unknown id leaves the
// record without a payee. The id is not remembered, so filling the register later does not restore
// the link.
void TGQZR_Item::linkNsrid(const std::string& nsrid) {
    payee_ = nullptr;
    ComPtr<ITaxNsrManager> staff = GetTaxNsrManager();
    ComPtr<INsrItems> payees;
    if (staff) staff->GetNsrItems(payees);
    if (!payees) return;
    const int at = payees->IndexOfNSRID(nsrid);
    if (at >= 0) payees->GetItem(at, payee_);
}

bool TGQZR_Item::Verify(const std::string& params, std::string& message) {
    Rules r(params, message);
    const bool goOn = r.fail(qybm_.empty(), "被投资企业统一社会信用代码不能为空。") &&
                      r.fail(zczb_ < Currency(), "被投资企业注册资本（投资额）不能为空。") &&
                      r.fail(gqzrsj_.value == 0.0 || gqzrsj_ == MinDateTime, "股权转让时间不能为空。") &&
                      r.fail(!details_ || details_->GetCount() == 0, "明细信息未填写。");
    // In ALL mode a missing list does not end the chain above, so it is tested again before the
    // loop uses it.
    if (!goOn || !details_) return message.empty();
    std::vector<std::string> rows;
    std::unordered_set<std::string> seen;
    seen.reserve(256);
    // n is the line's number as shown in the messages, from 1, while the list counts from 0. A
    // null line is skipped but keeps its number.
    for (int n = 1; n <= details_->GetCount(); ++n) {
        ComPtr<IGQZR_MXItem> line;
        details_->GetItem(n - 1, line);
        if (!line) continue;
        std::string lineMessage;
        if (!line->Verify(params, lineMessage)) {
            rows.push_back(Format("【行%d】%s", n, lineMessage));
            if (!r.all()) break;
        }
        std::string contract, code, name;
        line->GetCRF_ZRHTBH(contract);
        line->GetSRF_KJYWRBM(code);
        line->GetSRF_KJYWRMC(name);
        const std::string key = contract + "_" + std::to_string(line->GetSRF_SRFLX()) + "_" + code + "_" + name + "_" +
                                std::to_string(line->GetSRF_YGQCRFGX());
        if (!seen.insert(key).second) {
            rows.push_back(Format("【行%d】%s", n, "填写的明细数据重复，请修改。"));
            if (!r.all()) break;
        }
    }
    if (!rows.empty()) message += (message.empty() ? "" : "\r\n") + join(rows, "\r\n");
    return message.empty();
}

void TGQZR_Item::Clone(ComPtr<IGQZR_Item>& out) {
    out = NewRecord();
    out->CopyFrom(static_cast<IGQZR_Item*>(this));
}

bool TGQZR_Item::IsEqual(IGQZR_Item* other) {
    if (other == static_cast<IGQZR_Item*>(this)) return true;
    // This also turns away a null other, which the calls below rely on.
    if (!GQZRSameProperties(this, other)) return false;
    ComPtr<IGQZR_MXItems> theirs;
    other->GetMXItems(theirs);
    if (details_) return details_->IsEqual(theirs.get());
    return !theirs || theirs->GetCount() == 0;
}

void TGQZR_Item::CopyFrom(IGQZR_Item* source) {
    if (!source || source == static_cast<IGQZR_Item*>(this)) return;
    TBusinessObject::CopyFrom(source);
    ComPtr<IGQZR_MXItems> from;
    source->GetMXItems(from);
    // SetMXItems can leave the record without a list, and Assign needs one to fill. The side lists
    // and the tag are not assigned in this method.
    if (!details_) details_ = NewDetails();
    details_->Assign(from.get());
}

// ---- the record list -----------------------------------------------------------------------------

void TGQZR_Items::GetItem(int index, ComPtr<IGQZR_Item>& out) { out = queryAs<IGQZR_Item>(item(index)); }

// A record counts as filled once it has one detail line, whether or not that line passes its
// check. Of 3 records, 2 with lines give incomplete, 3 give filled and 0 give unfilled.
std::int32_t TGQZR_Items::GetFillState() {
    if (count() == 0) return kGQZRStateEmpty;
    int withLines = 0;
    for (int i = 0; i < count(); ++i) {
        auto record = queryAs<IGQZR_Item>(item(i));
        ComPtr<IGQZR_MXItems> lines;
        if (record) record->GetMXItems(lines);
        if (lines && lines->GetCount() > 0) ++withLines;
    }
    if (withLines == 0) return kGQZRStateUnfilled;
    return withLines == count() ? kGQZRStateFilled : kGQZRStateIncomplete;
}

int TGQZR_Items::Add(IGQZR_Item* record) {
    // Set before the base call, so GetPersonCount counts anew even if that call throws.
    changed_ = true;
    return TItems::Add(record);
}

int TGQZR_Items::Add(IInterface* entry) {
    auto record = queryAs<IGQZR_Item>(entry);
    return record ? Add(record.get()) : -1;
}

void TGQZR_Items::FindByWYID(const std::string& wyid, ComPtr<IGQZR_Item>& out) {
    out = nullptr;
    const int at = IndexOfWYID(wyid);
    if (at >= 0) GetItem(at, out);
}

int TGQZR_Items::IndexOfWYID(const std::string& wyid) {
    for (int i = 0; i < count(); ++i) {
        auto record = queryAs<IGQZR_Item>(item(i));
        std::string id;
        if (record) record->GetGQZRWYID(id);
        if (record && id == wyid) return i;
    }
    return -1;
}

// Counts distinct payees, not records. Ids are folded to upper case, and records without a payee
// share the empty id: a1, A1, B2 and two unlinked records give 3.
std::int32_t TGQZR_Items::GetPersonCount() {
    if (!changed_) return persons_;
    std::unordered_set<std::string> ids;
    for (int i = 0; i < count(); ++i) {
        auto record = queryAs<IGQZR_Item>(item(i));
        std::string id;
        if (record) record->GetNSRID(id);
        ids.insert(upperCase(id));
    }
    persons_ = static_cast<std::int32_t>(ids.size());
    changed_ = false;
    return persons_;
}

void TGQZR_Items::SetItem(int index, IGQZR_Item* record) {
    changed_ = true;
    TItems::SetItem(index, record);
}

void TGQZR_Items::Clear() {
    changed_ = true;
    TItems::Clear();
}

void TGQZR_Items::Delete(int index) {
    changed_ = true;
    TItems::Delete(index);
}

}  // namespace qwt
