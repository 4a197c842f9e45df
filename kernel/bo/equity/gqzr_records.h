/*
 * Holds the data of an equity-transfer schedule in memory: a record describes the transfer and the
 * company, and its detail lines each join one transferor side with one transferee side. The
 * classes publish their fields by name, and comparison works on those names, so a field left out
 * of a property table is not compared. Lists come in two kinds, one that tracks the identity of
 * its entries and a template for the side records. Virtual factories let a family substitute its
 * own classes, and a record's constructor must run them through MakeLists before its lists are
 * used.
 */
#pragma once
// The records of the equity-transfer schedule both income families carry: detail lines, the two
// side records, schedule records and their lists. A family makes its own classes on these, adding
// its interfaces (and, for the side records, the stamp duty) and its class names.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/equitysched.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// The "CHECK" value of a check's key-value text: "ALL" runs every rule.
bool GQZRCheckAll(const std::string& params);

// True when every published property of a and b reads the same text, ignoring letter case.
bool GQZRSameProperties(IBusinessObject* a, IBusinessObject* b);

// One detail line, with the CRF_ properties for the transferor's side and the SRF_ properties for
// the transferee's. Verify checks both sides in one chain, the transferor's first, using the same
// rules as the separate transferor record. The setters store what they are given without a check,
// so a line can hold values out of range until Verify is called.
class TGQZR_MXItem : public BusinessObject<IGQZR_MXItem> {
    // This table drives IsEqual through GQZRSameProperties. A new field has to be added here as
    // well as to the accessors, or two lines that differ only in it would compare as equal.
    QWT_PROPERTIES(TGQZR_MXItem, TBusinessObject,
        prop("KJYWRID", &TGQZR_MXItem::kjywrid_),
        prop("SDYF", &TGQZR_MXItem::sdyf_),
        prop("NSRID", &TGQZR_MXItem::nsrid_),
        prop("GQZRWYID", &TGQZR_MXItem::gqzrwyid_),
        prop("CRF_ZRHTBH", &TGQZR_MXItem::zrhtbh_),
        prop("CRF_GQZRFE", &TGQZR_MXItem::gqzrfe_),
        prop("CRF_ZRGQZQYZGFBZ", &TGQZR_MXItem::bz_),
        prop("CRF_GQZRHTXYJG", &TGQZR_MXItem::htxyjg_),
        prop("CRF_GQYZ", &TGQZR_MXItem::gqyz_),
        prop("CRF_XGHLSF", &TGQZR_MXItem::xghlsf_),
        prop("CRF_SFFQDYNS", &TGQZR_MXItem::sffqdyns_),
        prop("CRF_BABH", &TGQZR_MXItem::babh_),
        prop("CRF_BZ", &TGQZR_MXItem::crfBz_),
        prop("SRF_SRFLX", &TGQZR_MXItem::srflx_),
        prop("SRF_KJYWRBM", &TGQZR_MXItem::srfBm_),
        prop("SRF_KJYWRMC", &TGQZR_MXItem::srfMc_),
        prop("SRF_YGQCRFGX", &TGQZR_MXItem::ygqcrfgx_),
        prop("SRF_BZ", &TGQZR_MXItem::srfBz_),
        prop("SRF_SZSF", &TGQZR_MXItem::szsf_))

public:
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetGQZRWYID(std::string& out) override { out = gqzrwyid_; }
    void GetCRF_ZRHTBH(std::string& out) override { out = zrhtbh_; }
    Currency GetCRF_GQZRFE() override { return gqzrfe_; }
    Currency GetCRF_ZRGQZQYZGFBZ() override { return bz_; }
    Currency GetCRF_GQZRHTXYJG() override { return htxyjg_; }
    Currency GetCRF_GQYZ() override { return gqyz_; }
    Currency GetCRF_XGHLSF() override { return xghlsf_; }
    bool GetCRF_SFFQDYNS() override { return sffqdyns_; }
    void GetCRF_BABH(std::string& out) override { out = babh_; }
    void GetCRF_BZ(std::string& out) override { out = crfBz_; }
    void GetSRF_KJYWRBM(std::string& out) override { out = srfBm_; }
    void GetSRF_KJYWRMC(std::string& out) override { out = srfMc_; }
    void GetSRF_BZ(std::string& out) override { out = srfBz_; }
    std::int32_t GetSRF_SRFLX() override { return srflx_; }
    std::int32_t GetSRF_YGQCRFGX() override { return ygqcrfgx_; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetNSRID(const std::string& v) override { nsrid_ = v; }
    void SetGQZRWYID(const std::string& v) override { gqzrwyid_ = v; }
    void SetCRF_ZRHTBH(const std::string& v) override { zrhtbh_ = v; }
    void SetCRF_GQZRFE(Currency v) override { gqzrfe_ = v; }
    void SetCRF_ZRGQZQYZGFBZ(Currency v) override { bz_ = v; }
    void SetCRF_GQZRHTXYJG(Currency v) override { htxyjg_ = v; }
    void SetCRF_GQYZ(Currency v) override { gqyz_ = v; }
    void SetCRF_XGHLSF(Currency v) override { xghlsf_ = v; }
    void SetCRF_SFFQDYNS(bool v) override { sffqdyns_ = v; }
    void SetCRF_BABH(const std::string& v) override { babh_ = v; }
    void SetCRF_BZ(const std::string& v) override { crfBz_ = v; }
    void SetSRF_KJYWRBM(const std::string& v) override { srfBm_ = v; }
    void SetSRF_KJYWRMC(const std::string& v) override { srfMc_ = v; }
    void SetSRF_BZ(const std::string& v) override { srfBz_ = v; }
    void SetSRF_SRFLX(std::int32_t v) override { srflx_ = v; }
    void SetSRF_YGQCRFGX(std::int32_t v) override { ygqcrfgx_ = v; }
    // Empties message, fills it with the texts of the failed rules and returns true when none was
    // added.
    bool Verify(const std::string& params, std::string& message) override;
    bool IsEqual(IGQZR_MXItem* other) override;
    void GetSRF_SZSF(std::string& out) override { out = szsf_; }
    void SetSRF_SZSF(const std::string& v) override { szsf_ = v; }

    // The key two lines of one record must not share: contract, transferee type, id, name, relation.
    std::string DuplicateKey() const;

private:
    std::int32_t kjywrid_ = 0;
    std::string sdyf_, nsrid_, gqzrwyid_, zrhtbh_;
    // bz_ is the ratio published as CRF_ZRGQZQYZGFBZ, in percent, above 0 and up to 100. It is not
    // the CRF_BZ text, which is kept in crfBz_.
    Currency gqzrfe_, bz_, htxyjg_, gqyz_, xghlsf_;
    // When true, Verify demands a value in babh_; when false, babh_ may be empty.
    bool sffqdyns_ = false;
    std::string babh_, crfBz_;
    // Type 2 is the one Verify's text calls an organisation, and it makes szsf_ compulsory. As it
    // is the default, a new line needs a province until another type is set.
    std::int32_t srflx_ = 2;
    std::string srfBm_, srfMc_;
    // Part of the duplicate key, so two lines alike in contract, type, id and name are still
    // distinct when this value differs.
    std::int32_t ygqcrfgx_ = 1;
    std::string srfBz_, szsf_;
};

// A detail list keeps a second list of the same entries in the same order, by which IndexOf
// finds an entry by identity.
class TGQZR_MXItems : public ComImplements<TItems, IGQZR_MXItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<IGQZR_MXItem>& out) override;
    // An index outside the list is ignored, so the call cannot be used to append.
    void SetItem(int index, IGQZR_MXItem* item) override;
    // Returns the new entry's index, or -1 when adding threw; the exception is logged and does not
    // reach the caller.
    int Add(IGQZR_MXItem* item) override;
    int Add(IInterface* item) override;
    // Finds the very same object, not one with equal values: a copy of a listed line gives -1.
    int IndexOf(IGQZR_MXItem* item) override;
    void SelectByWYID(const std::string& wyid, ComPtr<IGQZR_MXItems>& out) override;
    // Lines are compared pair by pair, so the same lines in another order make the lists unequal.
    bool IsEqual(IGQZR_MXItems* other) override;
    // Replaces the content with fresh copies made by NewLine, so later edits to them do not touch
    // the source's lines. SelectByWYID, in contrast, shares its lines.
    void Assign(IGQZR_MXItems* source) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;

protected:
    // A new line and a new list of the family's classes.
    virtual ComPtr<IGQZR_MXItem> NewLine();
    // SelectByWYID returns a list made here, so a family that overrides NewLine but not this one
    // would get selections in the base list class.
    virtual ComPtr<IGQZR_MXItems> NewList();
    // The log tag's class, e.g. "TFJM_GQZR_MXItems".
    virtual const char* LogClass() const { return "TGQZR_MXItems"; }

private:
    // Entry i here must be entry i of the list. Each override above that adds, replaces, removes
    // or moves an entry repeats the step on this vector, and a further method that changes the
    // list has to do the same. The pointers hold no reference, so they are good only while the
    // list keeps the line.
    std::vector<IGQZR_MXItem*> identities_;  // the same entries as the list, uncounted
};

// The transferor's side as a record of its own, under the detail line's property names without the
// CRF_ prefix. It passes the same six rules as a detail line, then the stamp duty and the BABH
// rule. A family that keeps the duty overrides StampDuty and leaves Verify as it is.
class TGQZR_TransferorItem : public BusinessObject<IGQZR_TransferorItem> {
    // The ratio is listed like the other amounts, but both property readers below replace its text
    // with four decimals, so 12.5 reads as 12.5000.
    QWT_PROPERTIES(TGQZR_TransferorItem, TBusinessObject,
        prop("KJYWRID", &TGQZR_TransferorItem::kjywrid_),
        prop("SDYF", &TGQZR_TransferorItem::sdyf_),
        prop("NSRID", &TGQZR_TransferorItem::nsrid_),
        prop("GQZRWYID", &TGQZR_TransferorItem::gqzrwyid_),
        prop("ZRHTBH", &TGQZR_TransferorItem::zrhtbh_),
        prop("GQZRFE", &TGQZR_TransferorItem::gqzrfe_),
        prop("ZRGQZQYZGFBZ", &TGQZR_TransferorItem::ratio_),
        prop("GQZRHTXYJG", &TGQZR_TransferorItem::htxyjg_),
        prop("GQYZ", &TGQZR_TransferorItem::gqyz_),
        prop("XGHLSF", &TGQZR_TransferorItem::xghlsf_),
        prop("SFFQDYNS", &TGQZR_TransferorItem::sffqdyns_),
        prop("BABH", &TGQZR_TransferorItem::babh_),
        prop("BZ", &TGQZR_TransferorItem::bzText_))

public:
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetGQZRWYID(std::string& out) override { out = gqzrwyid_; }
    void GetZRHTBH(std::string& out) override { out = zrhtbh_; }
    Currency GetGQZRFE() override { return gqzrfe_; }
    Currency GetZRGQZQYZGFBZ() override { return ratio_; }
    Currency GetGQZRHTXYJG() override { return htxyjg_; }
    Currency GetGQYZ() override { return gqyz_; }
    Currency GetXGHLSF() override { return xghlsf_; }
    bool GetSFFQDYNS() override { return sffqdyns_; }
    void GetBABH(std::string& out) override { out = babh_; }
    void GetBZ(std::string& out) override { out = bzText_; }
    bool Verify(const std::string& params, std::string& message) override;
    // Compares through the readers below, so ratios are matched by their four-decimal text.
    bool IsEqual(IGQZR_TransferorItem* other) override { return GQZRSameProperties(this, other); }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetNSRID(const std::string& v) override { nsrid_ = v; }
    void SetGQZRWYID(const std::string& v) override { gqzrwyid_ = v; }
    void SetZRHTBH(const std::string& v) override { zrhtbh_ = v; }
    void SetGQZRFE(Currency v) override { gqzrfe_ = v; }
    void SetZRGQZQYZGFBZ(Currency v) override { ratio_ = v; }
    void SetGQZRHTXYJG(Currency v) override { htxyjg_ = v; }
    void SetGQYZ(Currency v) override { gqyz_ = v; }
    void SetXGHLSF(Currency v) override { xghlsf_ = v; }
    void SetSFFQDYNS(bool v) override { sffqdyns_ = v; }
    void SetBABH(const std::string& v) override { babh_ = v; }
    void SetBZ(const std::string& v) override { bzText_ = v; }
    // The ratio's text is "#0.0000"; every other property reads as the base gives it.
    void GetPropValue(int index, std::string& out) override;
    // Has to stay in step with GetPropValue, since a comparison reads one record by index and the
    // other by name.
    void GetPropValueByName(const std::string& name, std::string& out) override;

protected:
    // The stamp duty, in the families that keep it; zero otherwise, so its rule always passes.
    virtual Currency StampDuty() { return Currency(); }

private:
    std::int32_t kjywrid_ = 0;
    std::string sdyf_, nsrid_, gqzrwyid_, zrhtbh_;
    // gqzrfe_ and ratio_ start at zero and fail Verify until filled; htxyjg_, gqyz_ and xghlsf_
    // pass at zero and fail only below it.
    Currency gqzrfe_, ratio_, htxyjg_, gqyz_, xghlsf_;
    // Set to true, it makes babh_ compulsory in Verify.
    bool sffqdyns_ = false;
    std::string babh_, bzText_;
};

// The transferee's side as a record of its own. Verify asks for the contract number, the id and
// the name, and refuses a negative stamp duty; unlike the detail line, it has no province field
// and so no rule that depends on the type.
class TGQZR_TransfereeItem : public BusinessObject<IGQZR_TransfereeItem> {
    // The same facts appear in a detail line with the prefix SRF_, except for ZRHTBH, which the
    // line carries once, as CRF_ZRHTBH, for both sides.
    QWT_PROPERTIES(TGQZR_TransfereeItem, TBusinessObject,
        prop("KJYWRID", &TGQZR_TransfereeItem::kjywrid_),
        prop("SDYF", &TGQZR_TransfereeItem::sdyf_),
        prop("NSRID", &TGQZR_TransfereeItem::nsrid_),
        prop("GQZRWYID", &TGQZR_TransfereeItem::gqzrwyid_),
        prop("ZRHTBH", &TGQZR_TransfereeItem::zrhtbh_),
        prop("SRFLX", &TGQZR_TransfereeItem::srflx_),
        prop("KJYWRBM", &TGQZR_TransfereeItem::kjywrbm_),
        prop("KJYWRMC", &TGQZR_TransfereeItem::kjywrmc_),
        prop("YGQCRFGX", &TGQZR_TransfereeItem::ygqcrfgx_),
        prop("BZ", &TGQZR_TransfereeItem::bz_))

public:
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetGQZRWYID(std::string& out) override { out = gqzrwyid_; }
    void GetZRHTBH(std::string& out) override { out = zrhtbh_; }
    std::int32_t GetSRFLX() override { return srflx_; }
    void GetKJYWRBM(std::string& out) override { out = kjywrbm_; }
    void GetKJYWRMC(std::string& out) override { out = kjywrmc_; }
    std::int32_t GetYGQCRFGX() override { return ygqcrfgx_; }
    void GetBZ(std::string& out) override { out = bz_; }
    bool Verify(const std::string& params, std::string& message) override;
    bool IsEqual(IGQZR_TransfereeItem* other) override { return GQZRSameProperties(this, other); }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetNSRID(const std::string& v) override { nsrid_ = v; }
    void SetGQZRWYID(const std::string& v) override { gqzrwyid_ = v; }
    void SetZRHTBH(const std::string& v) override { zrhtbh_ = v; }
    void SetSRFLX(std::int32_t v) override { srflx_ = v; }
    void SetKJYWRBM(const std::string& v) override { kjywrbm_ = v; }
    void SetKJYWRMC(const std::string& v) override { kjywrmc_ = v; }
    void SetYGQCRFGX(std::int32_t v) override { ygqcrfgx_ = v; }
    void SetBZ(const std::string& v) override { bz_ = v; }

protected:
    // Zero here, so the rule in Verify passes; a family that stores the duty returns it from its
    // override and gets the check that way.
    virtual Currency StampDuty() { return Currency(); }

private:
    std::int32_t kjywrid_ = 0;
    std::string sdyf_, nsrid_, gqzrwyid_, zrhtbh_;
    // Starts at the same type as a detail line, the one that line's check calls an organisation.
    std::int32_t srflx_ = 2;
    std::string kjywrbm_, kjywrmc_;
    std::int32_t ygqcrfgx_ = 1;
    std::string bz_;
};

// The side lists: entries of the list's own class. Side is the record's interface, Base the list's.
template <class Side, class Base>
class TGQZR_SideItems : public ComImplements<TItems, Base> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    using TItems::Add;
    // Gives null when the entry does not offer the Side interface. The this-> is needed because
    // the base class depends on a template parameter, so a plain item(...) would not be looked up
    // there.
    void GetItem(int index, ComPtr<Side>& out) override { out = queryAs<Side>(this->item(index)); }
    // The qualified name picks the base's Add; an unqualified call with a Side pointer would
    // choose this overload again and never end.
    int Add(Side* item) override { return TItems::Add(item); }
    void SetItem(int index, Side* item) override { TItems::SetItem(index, item); }
    // Returns a new list that shares the matching entries and keeps their order. Without a match
    // it is empty, not null, and ids are compared with letter case.
    void SelectByWYID(const std::string& wyid, ComPtr<Base>& out) override {
        out = NewList();
        for (int i = 0; i < this->count(); ++i) {
            auto entry = queryAs<Side>(this->item(i));
            std::string id;
            if (entry) entry->GetGQZRWYID(id);
            if (entry && id == wyid) out->Add(entry.get());
        }
    }
    // Needs equal counts and equal entries at each index. An entry of this list that is not a Side
    // makes the lists unequal.
    bool IsEqual(Base* other) override {
        if (other == static_cast<Base*>(this)) return true;
        if (!other || other->GetCount() != this->count()) return false;
        for (int i = 0; i < this->count(); ++i) {
            auto mine = queryAs<Side>(this->item(i));
            ComPtr<Side> theirs;
            other->GetItem(i, theirs);
            if (!mine || !mine->IsEqual(theirs.get())) return false;
        }
        return true;
    }
    void Assign(Base* source) override {
        // Without this test, Clear would empty the list before it is read as its own source.
        if (source == static_cast<Base*>(this)) return;
        this->Clear();
        // A null source just leaves the list empty, and null entries are left out of the copy.
        for (int i = 0; source && i < source->GetCount(); ++i) {
            ComPtr<Side> from;
            source->GetItem(i, from);
            if (!from) continue;
            // The entry comes from the virtual factory, so the copy has the class this list
            // produces even when the source holds entries of another class.
            ComPtr<Side> copy = NewEntry();
            copy->CopyFrom(from.get());
            TItems::Add(copy.get());
        }
    }

protected:
    // Must return a new, unlisted entry at each call, because Assign fills it with CopyFrom and
    // then adds it.
    virtual ComPtr<Side> NewEntry() = 0;
    // Must return a new empty list, because SelectByWYID adds its matches straight to it.
    virtual ComPtr<Base> NewList() = 0;
};

// Makes entries and lists of the base classes. A family overrides both methods to have Assign and
// SelectByWYID yield its own.
class TGQZR_TransferorItems : public TGQZR_SideItems<IGQZR_TransferorItem, IGQZR_TransferorItems> {
protected:
    ComPtr<IGQZR_TransferorItem> NewEntry() override;
    ComPtr<IGQZR_TransferorItems> NewList() override;
};

class TGQZR_TransfereeItems : public TGQZR_SideItems<IGQZR_TransfereeItem, IGQZR_TransfereeItems> {
protected:
    ComPtr<IGQZR_TransfereeItem> NewEntry() override;
    ComPtr<IGQZR_TransfereeItems> NewList() override;
};

// A schedule record. NSRID is the link to the staff register's payee: the id is not kept as text,
// so a payee the register lacks reads back as an empty NSRID.
class TGQZR_Item : public BusinessObject<IGQZR_Item> {
    // NSRID goes through methods and not a field: reading asks the linked payee, writing looks the
    // id up in the staff register. The readonly entries read from that same payee, so they change
    // with the link. Neither tag_ nor the lists are published, so a property comparison passes
    // over them, and IsEqual adds the detail lines itself.
    QWT_PROPERTIES(TGQZR_Item, TBusinessObject,
        prop("GQZRWYID", &TGQZR_Item::gqzrwyid_),
        prop("KJYWRID", &TGQZR_Item::kjywrid_),
        prop("SDYF", &TGQZR_Item::sdyf_),
        prop("NSRID", &TGQZR_Item::nsridText, &TGQZR_Item::linkNsrid),
        readonlyProp("GH", &TGQZR_Item::payeeGH),
        readonlyProp("XM", &TGQZR_Item::payeeXM),
        readonlyProp("ZZLX", &TGQZR_Item::payeeZZLX),
        readonlyProp("ZZHM", &TGQZR_Item::payeeZZHM),
        readonlyProp("NSRSBH", &TGQZR_Item::payeeNSRSBH),
        prop("GQZRGRSDSSBLX", &TGQZR_Item::sblx_),
        prop("BTZQYKJYWRBM", &TGQZR_Item::qybm_),
        prop("BTZQYMC", &TGQZR_Item::qymc_),
        prop("BTZQYDJXH", &TGQZR_Item::qydjxh_),
        prop("BTZQYZCZB", &TGQZR_Item::zczb_),
        prop("GQZRSJ", &TGQZR_Item::gqzrsj_),
        prop("ZRSQYZMJZCJE", &TGQZR_Item::jzcje_),
        prop("SSZB", &TGQZR_Item::sszb_),
        prop("ZBGJ", &TGQZR_Item::zbgj_),
        prop("YYGJ", &TGQZR_Item::yygj_),
        prop("WFPLR", &TGQZR_Item::wfplr_),
        prop("QTZCJE", &TGQZR_Item::qtzcje_),
        prop("YYGDZCDQYZRSJZCGYJZ", &TGQZR_Item::gyjz_))

public:
    // Makes the lists at once, so a new record has three empty lists. At this point the virtual
    // factories still resolve to this class, even when a derived record is being built.
    TGQZR_Item();
    using IBusinessObject::CopyFrom;

    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetNSRID(std::string& out) override { out = nsridText(); }
    void GetGQZRWYID(std::string& out) override { out = gqzrwyid_; }
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee_; }
    void GetGH(std::string& out) override { out = payeeGH(); }
    void GetXM(std::string& out) override { out = payeeXM(); }
    void GetZZLX(std::string& out) override { out = payeeZZLX(); }
    void GetZZHM(std::string& out) override { out = payeeZZHM(); }
    void GetNSRSBH(std::string& out) override { out = payeeNSRSBH(); }
    std::int32_t GetGQZRGRSDSSBLX() override { return sblx_; }
    void GetBTZQYKJYWRBM(std::string& out) override { out = qybm_; }
    void GetBTZQYMC(std::string& out) override { out = qymc_; }
    void GetBTZQYDJXH(std::string& out) override { out = qydjxh_; }
    Currency GetBTZQYZCZB() override { return zczb_; }
    TDateTime GetGQZRSJ() override { return gqzrsj_; }
    Currency GetZRSQYZMJZCJE() override { return jzcje_; }
    Currency GetSSZB() override { return sszb_; }
    Currency GetZBGJ() override { return zbgj_; }
    Currency GetYYGJ() override { return yygj_; }
    Currency GetWFPLR() override { return wfplr_; }
    Currency GetQTZCJE() override { return qtzcje_; }
    Currency GetYYGDZCDQYZRSJZCGYJZ() override { return gyjz_; }
    std::int32_t GetTag() override { return tag_; }
    void GetTransferors(ComPtr<IGQZR_TransferorItems>& out) override { out = transferors_; }
    void GetTransferees(ComPtr<IGQZR_TransfereeItems>& out) override { out = transferees_; }
    // Adds one row per problem found in the detail lines, each opening with the line's number,
    // after the texts about the record itself.
    bool Verify(const std::string& params, std::string& message) override;
    // The clone gets its own copies of the detail lines, so editing it leaves this record's lines
    // alone.
    void Clone(ComPtr<IGQZR_Item>& out) override;
    // Compares properties and detail lines. Differences in the side lists or the tag do not count.
    bool IsEqual(IGQZR_Item* other) override;
    void CopyFrom(IGQZR_Item* source) override;
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetNSRID(const std::string& v) override { linkNsrid(v); }
    void SetGQZRWYID(const std::string& v) override { gqzrwyid_ = v; }
    // Links the payee directly, with no look-up in the register; NSRID and the other payee texts
    // then read from this object. Null removes the link and makes them read as empty.
    void SetNsrItem(INsrItem* item) override { payee_ = item; }
    void SetGQZRGRSDSSBLX(std::int32_t v) override { sblx_ = v; }
    void SetBTZQYKJYWRBM(const std::string& v) override { qybm_ = v; }
    void SetBTZQYMC(const std::string& v) override { qymc_ = v; }
    void SetBTZQYDJXH(const std::string& v) override { qydjxh_ = v; }
    void SetBTZQYZCZB(Currency v) override { zczb_ = v; }
    void SetGQZRSJ(TDateTime v) override { gqzrsj_ = v; }
    void SetZRSQYZMJZCJE(Currency v) override { jzcje_ = v; }
    void SetSSZB(Currency v) override { sszb_ = v; }
    void SetZBGJ(Currency v) override { zbgj_ = v; }
    void SetYYGJ(Currency v) override { yygj_ = v; }
    void SetWFPLR(Currency v) override { wfplr_ = v; }
    void SetQTZCJE(Currency v) override { qtzcje_ = v; }
    void SetYYGDZCDQYZRSJZCGYJZ(Currency v) override { gyjz_ = v; }
    void SetTag(std::int32_t v) override { tag_ = v; }
    // The record keeps the list it is given and makes no copy, so entries later added through the
    // caller's pointer appear here too.
    void SetTransferors(IGQZR_TransferorItems* v) override { transferors_ = v; }
    void SetTransferees(IGQZR_TransfereeItems* v) override { transferees_ = v; }
    void GetMXItems(ComPtr<IGQZR_MXItems>& out) override { out = details_; }
    // Keeps the caller's list as SetTransferors does. Null is accepted: Verify then reports
    // missing details, and CopyFrom makes a new list before filling it.
    void SetMXItems(IGQZR_MXItems* v) override { details_ = v; }

protected:
    // The family's classes for the lists a record holds and for a clone.
    virtual ComPtr<IGQZR_MXItems> NewDetails();
    virtual ComPtr<IGQZR_TransferorItems> NewTransferors();
    virtual ComPtr<IGQZR_TransfereeItems> NewTransferees();
    // Clone fills the record made here. A family that does not override it gets clones of the base
    // class.
    virtual ComPtr<IGQZR_Item> NewRecord();
    // The lists are made by the family's constructor through the hooks above.
    void MakeLists();

private:
    std::string nsridText() const;
    void linkNsrid(const std::string& nsrid);
    // Calls the given getter on the linked payee and returns an empty text when there is none, so
    // the readers below need no test of their own.
    std::string payeeField(void (INsrItem::*reader)(std::string&)) const;
    std::string payeeGH() const { return payeeField(&INsrItem::GetGH); }
    std::string payeeXM() const { return payeeField(&INsrItem::GetXM); }
    std::string payeeZZLX() const { return payeeField(&INsrItem::GetZZLX); }
    std::string payeeZZHM() const { return payeeField(&INsrItem::GetZZHM); }
    std::string payeeNSRSBH() const { return payeeField(&INsrItem::GetNSRSBH); }

    std::string gqzrwyid_;
    std::int32_t kjywrid_ = 0;
    std::string sdyf_;
    std::int32_t sblx_ = 0;
    std::string qybm_, qymc_, qydjxh_;
    Currency zczb_;
    // Verify takes a value of 0.0, like MinDateTime, as a date not filled in.
    TDateTime gqzrsj_{};
    Currency jzcje_, sszb_, zbgj_, yygj_, wfplr_, qtzcje_, gyjz_;
    // Set and read by callers only; no method of this class acts on it.
    std::int32_t tag_ = 0;
    ComPtr<INsrItem> payee_;                     // shared with the staff register; none when unknown
    ComPtr<IGQZR_MXItems> details_;              // owned
    ComPtr<IGQZR_TransferorItems> transferors_;  // owned
    ComPtr<IGQZR_TransfereeItems> transferees_;  // owned
};

// The list of schedule records. Records are found by GQZRWYID with a search from the front, so the
// first of two with the same id wins. The fill state is worked out at each call, while the number
// of persons is kept between calls.
class TGQZR_Items : public ComImplements<TItems, IGQZR_Items> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<IGQZR_Item>& out) override;
    std::int32_t GetFillState() override;
    int Add(IGQZR_Item* item) override;
    int Add(IInterface* item) override;
    // Sets out to null when no record has the id.
    void FindByWYID(const std::string& wyid, ComPtr<IGQZR_Item>& out) override;
    int IndexOfWYID(const std::string& wyid) override;
    std::int32_t GetPersonCount() override;
    void SetItem(int index, IGQZR_Item* item) override;
    void Clear() override;
    void Delete(int index) override;

private:
    // True while persons_ may be out of date. Adding, replacing, deleting and clearing set it, and
    // GetPersonCount resets it after counting; a new method that alters which records are listed
    // must set it too. Starting at true makes the first call count.
    bool changed_ = true;
    // The result of the last count, returned as it is while changed_ is false.
    std::int32_t persons_ = 0;
};

}  // namespace qwt
