/*
 * Declares plain value holders for a policy and for a loading filter, plus the list that finds a
 * policy by document type and number. Their values are reachable through interface getters and
 * setters and, by name, through the property tables; both ways share the same private fields.
 * Setters store what they are given without checking it, so a policy is judged only when Verify is
 * called with the income records.
 */
#pragma once
// The insurance platform's health insurance policies: one policy of a payee for an income month,
// the list of them and the filter of their loading.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/schedzbx.h"

namespace qwt::wagetax {

// Policy state "01" "有效", "02" "中止", "03" "终止", "00" "全部"; anything else an empty text.
std::string ZbxBDZTCaption(const std::string& code);
// Inverse of ZbxBDZTCaption for the four known captions, and likewise an empty text for others.
std::string ZbxBDZTCode(const std::string& caption);

// One policy with its payee, amounts and states. Setting a field does not touch related ones: a
// new NDBF leaves YDBF as it was, and the two are compared only in Verify.
class TQWT_YKYK_ZBXSYJKBXItem : public BusinessObject<IQWT_YKYJ_ZBXSYJKBXItem> {
    // Binds property names to the fields for access by name. The two captions are read-only
    // because they are derived from BDZT and DKZT. A new field needs an entry here as well as its
    // getter and setter if it is to be reached by name.
    QWT_PROPERTIES(TQWT_YKYK_ZBXSYJKBXItem, TBusinessObject,
        prop("PushtotaxID", &TQWT_YKYK_ZBXSYJKBXItem::pushtotaxId_),
        prop("NsrID", &TQWT_YKYK_ZBXSYJKBXItem::nsrid_),
        prop("GJ", &TQWT_YKYK_ZBXSYJKBXItem::gj_),
        prop("XM", &TQWT_YKYK_ZBXSYJKBXItem::xm_),
        prop("ZZLX", &TQWT_YKYK_ZBXSYJKBXItem::zzlx_),
        prop("ZZHM", &TQWT_YKYK_ZBXSYJKBXItem::zzhm_),
        prop("SYSBM", &TQWT_YKYK_ZBXSYJKBXItem::sysbm_),
        prop("NDBF", &TQWT_YKYK_ZBXSYJKBXItem::ndbf_),
        prop("NDKDKBF", &TQWT_YKYK_ZBXSYJKBXItem::ndkdkbf_),
        prop("YDBF", &TQWT_YKYK_ZBXSYJKBXItem::ydbf_),
        prop("YDKDKBF", &TQWT_YKYK_ZBXSYJKBXItem::ydkdkbf_),
        prop("BQKCJE", &TQWT_YKYK_ZBXSYJKBXItem::bqkcje_),
        prop("SJXGSJ", &TQWT_YKYK_ZBXSYJKBXItem::sjxgsj_),
        prop("BDSXRQ", &TQWT_YKYK_ZBXSYJKBXItem::bdsxrq_),
        prop("BDZT", &TQWT_YKYK_ZBXSYJKBXItem::bdzt_),
        readonlyProp("BDZTCaption", &TQWT_YKYK_ZBXSYJKBXItem::bdztCaption),
        prop("DKZT", &TQWT_YKYK_ZBXSYJKBXItem::dkzt_),
        readonlyProp("DKZTCaption", &TQWT_YKYK_ZBXSYJKBXItem::dkztCaption),
        prop("GH", &TQWT_YKYK_ZBXSYJKBXItem::gh_))

public:
    void GetBDSXRQ(std::string& out) override { out = bdsxrq_; }
    // Reserve has no entry in the property table, so this getter and its setter are the way to it.
    void GetReserve(std::string& out) override { out = reserve_; }
    void GetBDZT(std::string& out) override { out = bdzt_; }
    Currency GetBQKCJE() override { return bqkcje_; }
    void GetDKZT(std::string& out) override { out = dkzt_; }
    Currency GetNDBF() override { return ndbf_; }
    void GetPushtotaxID(std::string& out) override { out = pushtotaxId_; }
    void GetSYSBM(std::string& out) override { out = sysbm_; }
    void GetXM(std::string& out) override { out = xm_; }
    Currency GetYDBF() override { return ydbf_; }
    void GetZZHM(std::string& out) override { out = zzhm_; }
    void GetZZLX(std::string& out) override { out = zzlx_; }
    // Worked out from the code on each call, so it follows SetBDZT at once: after "03" it gives
    // "终止", and after an unknown code an empty text.
    void GetBDZTCaption(std::string& out) override { out = bdztCaption(); }
    void GetDKZTCaption(std::string& out) override { out = dkztCaption(); }
    void GetNsrID(std::string& out) override { out = nsrid_; }
    void GetGJ(std::string& out) override { out = gj_; }
    Currency GetNDKDKBF() override { return ndkdkbf_; }
    void GetSJXGSJ(std::string& out) override { out = sjxgsj_; }
    Currency GetYDKDKBF() override { return ydkdkbf_; }
    void SetNDKDKBF(Currency v) override { ndkdkbf_ = v; }
    void SetSJXGSJ(const std::string& v) override { sjxgsj_ = v; }
    void SetYDKDKBF(Currency v) override { ydkdkbf_ = v; }
    void SetGJ(const std::string& v) override { gj_ = v; }
    void SetBDSXRQ(const std::string& v) override { bdsxrq_ = v; }
    void SetReserve(const std::string& v) override { reserve_ = v; }
    void SetBDZT(const std::string& v) override { bdzt_ = v; }
    // This amount is what Verify writes into the matching income records, so it has to be set
    // before that call.
    void SetBQKCJE(Currency v) override { bqkcje_ = v; }
    void SetDKZT(const std::string& v) override { dkzt_ = v; }
    void SetNDBF(Currency v) override { ndbf_ = v; }
    void SetPushtotaxID(const std::string& v) override { pushtotaxId_ = v; }
    void SetSYSBM(const std::string& v) override { sysbm_ = v; }
    void SetXM(const std::string& v) override { xm_ = v; }
    void SetYDBF(Currency v) override { ydbf_ = v; }
    void SetZZHM(const std::string& v) override { zzhm_ = v; }
    void SetZZLX(const std::string& v) override { zzlx_ = v; }
    void SetNsrID(const std::string& v) override { nsrid_ = v; }
    // Gives 0 when the policy passes and -1 otherwise, with fieldName and message naming the first
    // failed check. It is not a pure check: it changes and recalculates the matching records in
    // taxItems. The params text carries the SDXM value that selects which kind of record is looked
    // for.
    std::int32_t Verify(IQWT_YKYJ_TaxItems* taxItems, std::string& fieldName, const std::string& params,
                        std::string& message) override;
    void GetGH(std::string& out) override { out = gh_; }
    void SetGH(const std::string& v) override { gh_ = v; }

private:
    std::string bdztCaption() const { return ZbxBDZTCaption(bdzt_); }
    std::string dkztCaption() const;
    // The policy's own checks, after its deduction reached the income records.
    bool policyFails(std::string& fieldName, std::string& message) const;

    // ZZLX and ZZHM together identify the payee, both in Verify's matching and in the list's
    // search.
    std::string pushtotaxId_, nsrid_, gj_, xm_, zzlx_, zzhm_, sysbm_;
    Currency ndbf_, ndkdkbf_, ydbf_, ydkdkbf_, bqkcje_;
    std::string sjxgsj_, bdsxrq_, bdzt_, dkzt_, gh_, reserve_;
};

// List of policies, with storage and count inherited from TItems. The using line is needed because
// the GetItem declared here would otherwise hide the base's overloads of that name.
class TQWT_YKYK_ZBXSYJKBXItems : public ComImplements<TItems, IQWT_YKYJ_ZBXSYJKBXItems> {
public:
    using TItems::GetItem;
    void GetItem(int index, ComPtr<IQWT_YKYJ_ZBXSYJKBXItem>& out) override;
    // Both texts must match exactly, with no trimming or change of case; gives the position, or
    // -1.
    int IndexOfZZLXZZHM(const std::string& zzlx, const std::string& zzhm) override;
};

// Filter values for loading policies. It has neither captions nor a Verify, and a newly made one
// has all its texts empty.
class TQWT_YKYJ_ZBXSYJKBXQueryCondition : public BusinessObject<IQWT_YKYJ_ZBXSYJKBXQueryCondition> {
    QWT_PROPERTIES(TQWT_YKYJ_ZBXSYJKBXQueryCondition, TBusinessObject,
        prop("XM", &TQWT_YKYJ_ZBXSYJKBXQueryCondition::xm_),
        prop("BDZT", &TQWT_YKYJ_ZBXSYJKBXQueryCondition::bdzt_),
        prop("SYSBM", &TQWT_YKYJ_ZBXSYJKBXQueryCondition::sysbm_),
        prop("DKZT", &TQWT_YKYJ_ZBXSYJKBXQueryCondition::dkzt_))

public:
    // Returns the stored text as it is, with no translation between code and caption.
    void GetBDZT(std::string& out) override { out = bdzt_; }
    void GetDKZT(std::string& out) override { out = dkzt_; }
    void GetSYSBM(std::string& out) override { out = sysbm_; }
    void GetXM(std::string& out) override { out = xm_; }
    void SetBDZT(const std::string& v) override { bdzt_ = v; }
    void SetDKZT(const std::string& v) override { dkzt_ = v; }
    void SetSYSBM(const std::string& v) override { sysbm_ = v; }
    void SetXM(const std::string& v) override { xm_ = v; }

private:
    std::string xm_, bdzt_, sysbm_, dkzt_;
};

}  // namespace qwt::wagetax
