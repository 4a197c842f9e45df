/*
 * Declares the record classes that the schedule's summaries and treaty items are made of. The
 * exemption classes take their behaviour from the shared bases and override just the points where
 * new lines, detail lists or copied summaries are created. The treaty item holds its fields
 * directly, exposes them both by property name and by getters and setters, and computes its
 * country, treaty name and fill state when asked. Its list holds the items in order and offers
 * lookup, sums and a common state over them.
 */
#pragma once
// The non-resident exemption and treaty records: the withholding family's exemption lines and
// summaries (kernel/bo/relief/) under this family's identities, and the treaty item with its
// list, which only this family has.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/relief/jm_records.h"
#include "kernel/intf/nonressched.h"

namespace qwt::nonres {

// Adds no behaviour of its own; it gives the shared line this family's interface and class name.
class TQWT_FJM_JMItem : public ComImplements<TQWT_YKYJ_JMItem, IQWT_FJM_JMItem> {
    QWT_CLASS_NAME(TQWT_FJM_JMItem)
};

class TQWT_FJM_JMItems : public ComImplements<TQWT_YKYJ_JMItems, IQWT_FJM_JMItems> {
protected:
    // Called by the inherited list code when it needs a new line. Without the override the lines
    // would be of the shared class and lack IQWT_FJM_JMItem.
    ComPtr<IQWT_JMItem> NewLine() override;
};

class TQWT_FJM_JMSummary : public ComImplements<TQWT_YKYJ_JMSummary, IQWT_FJM_JMSummary> {
    QWT_CLASS_NAME(TQWT_FJM_JMSummary)
public:
    // The call stands in this constructor because a virtual call made from the base's constructor
    // would not reach this class's NewDetails.
    TQWT_FJM_JMSummary() { SetJMItems(nullptr); }

protected:
    // Supplies the detail list of this family, whose NewLine in turn makes this family's lines, so
    // the type holds at both levels.
    ComPtr<IQWT_JMItems> NewDetails() override;
};

class TQWT_FJM_JMSummarys : public ComImplements<TQWT_YKYJ_JMSummarys, IQWT_FJM_JMSummarys> {
public:
    // Overridden so that the copied summaries are created as TQWT_FJM_JMSummary.
    void CopyFrom(IQWT_JMSummarys* source) override;
};

// Uses the shared condition unchanged, under this family's interface.
class TQWT_FJM_JMQueryCondition : public ComImplements<TQWT_YKYJ_JMQueryCondition, IQWT_FJM_JMQueryCondition> {
    QWT_CLASS_NAME(TQWT_FJM_JMQueryCondition)
};

// New records of the family.
ComPtr<IQWT_FJM_JMItem> NewFJMJMItem();
// These factories return interfaces, so callers need not name the concrete classes.
ComPtr<IQWT_FJM_JMItems> NewFJMJMItems();
ComPtr<IQWT_FJM_JMSummary> NewFJMJMSummary();
ComPtr<IQWT_FJM_JMSummarys> NewFJMJMSummarys();
ComPtr<IQWT_FJM_SSXDItem> NewFJMSSXDItem();
ComPtr<IQWT_FJM_SSXDItems> NewFJMSSXDItems();

// One income record with a treaty reduction and the treaty details filled for it.
class TQWT_FJM_SSXDItem : public BusinessObject<IQWT_FJM_SSXDItem> {
    using T = TQWT_FJM_SSXDItem;
    // Binds property names to fields. XDGJDM and TXZT are read-only because they are computed, and
    // SSXDMCJTK is read through the dictionary lookup. The payee has no entry here, so CopyFrom
    // must handle it separately. A new field needs an entry as well as its getter and setter to be
    // reachable by name.
    QWT_PROPERTIES(TQWT_FJM_SSXDItem, TBusinessObject,
        prop("KJYWRID", &T::kjywrid_), prop("NSRID", &T::nsrid_), prop("FLDBID", &T::fldbid_),
        prop("SDXM", &T::sdxm_), prop("SDYF", &T::sdyf_), prop("XDNR", &T::xdnr_),
        readonlyProp("XDGJDM", &T::countryText), prop("SSXDMCJTK", &T::treatyNameText, &T::setTreatyName),
        prop("JMSE", &T::jmse_), prop("SSXDDM", &T::ssxddm_), prop("SSXDTK", &T::ssxdtk_),
        prop("SSXDJMSXDM", &T::ssxdjmsxdm_), prop("SSXDJMXZDM", &T::ssxdjmxzdm_), readonlyProp("TXZT", &T::fillState),
        prop("LXDZ_SHENG", &T::lxdzSheng_), prop("LXDZ_SHI", &T::lxdzShi_), prop("LXDZ_QX", &T::lxdzQx_),
        prop("LXDZ_JD", &T::lxdzJd_), prop("LXDZ_XXDZ", &T::lxdzXxdz_), prop("YZBM", &T::yzbm_),
        prop("JMG_MC", &T::jmgMc_), prop("JMG_NSRSBH", &T::jmgNsrsbh_), prop("JMG_LXDH", &T::jmgLxdh_),
        prop("JMG_YZBM", &T::jmgYzbm_), prop("JMG_LXDZ", &T::jmgLxdz_), prop("DZYX", &T::dzyx_), prop("SRE", &T::sre_),
        prop("SFQDZM", &T::sfqdzm_), prop("ZCBH", &T::zcbh_), prop("SM", &T::sm_), prop("JMG_DQ", &T::jmgDq_),
        prop("ZWMC", &T::zwmc_), prop("LXDH", &T::lxdh_))

public:
    using IBusinessObject::CopyFrom;
    // Copies the filled details; the amounts stay this item's (those of its income record).
    void CopyFrom(IBusinessObject* source) override;

    std::int32_t GetKJYWRID() override { return kjywrid_; }
    // May give a null payee; callers then fall back on NSRID, as SSXDKey does.
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetFLDBID(std::string& out) override { out = fldbid_; }
    void GetSDXM(std::string& out) override { out = sdxm_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetXDNR(std::string& out) override { out = xdnr_; }
    // There is no setter for this value: it changes only with the payee or the payee's own
    // country.
    void GetXDGJDM(std::string& out) override { out = countryText(); }
    void GetSSXDMCJTK(std::string& out) override { out = treatyNameText(); }
    Currency GetJMSE() override { return jmse_; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    // Leaves nsrid_ untouched, so a caller that attaches another payee must also set NSRID if the
    // two are to agree.
    void SetNsrItem(INsrItem* item) override { payee_ = item; }
    void SetNSRID(const std::string& v) override { nsrid_ = v; }
    // Part of SSXDKey, like KJYWRID, NSRID, SDXM and SDYF: changing one of them on a held item
    // changes what IndexOf finds.
    void SetFLDBID(const std::string& v) override { fldbid_ = v; }
    void SetSDXM(const std::string& v) override { sdxm_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetXDNR(const std::string& v) override { xdnr_ = v; }
    void SetSSXDMCJTK(const std::string& v) override { setTreatyName(v); }
    // Plain assignment; the sums in the list read the amount afresh at each call, so no total
    // needs updating.
    void SetJMSE(Currency v) override { jmse_ = v; }
    void GetSSXDDM(std::string& out) override { out = ssxddm_; }
    void GetSSXDTK(std::string& out) override { out = ssxdtk_; }
    void GetSSXDJMSXDM(std::string& out) override { out = ssxdjmsxdm_; }
    void GetSSXDJMXZDM(std::string& out) override { out = ssxdjmxzdm_; }
    // Setting the code also changes the treaty name that is read back and can change the fill
    // state.
    void SetSSXDDM(const std::string& v) override { ssxddm_ = v; }
    void SetSSXDTK(const std::string& v) override { ssxdtk_ = v; }
    void SetSSXDJMSXDM(const std::string& v) override { ssxdjmsxdm_ = v; }
    void SetSSXDJMXZDM(const std::string& v) override { ssxdjmxzdm_ = v; }
    // Computed at each call, so it is right straight after a setter without any refresh.
    std::int32_t GetTXZT() override { return fillState(); }
    void GetDZYX(std::string& out) override { out = dzyx_; }
    void GetJMG_LXDH(std::string& out) override { out = jmgLxdh_; }
    void GetJMG_LXDZ(std::string& out) override { out = jmgLxdz_; }
    void GetJMG_MC(std::string& out) override { out = jmgMc_; }
    void GetJMG_NSRSBH(std::string& out) override { out = jmgNsrsbh_; }
    void GetJMG_YZBM(std::string& out) override { out = jmgYzbm_; }
    void GetLXDZ_JD(std::string& out) override { out = lxdzJd_; }
    void GetLXDZ_QX(std::string& out) override { out = lxdzQx_; }
    void GetLXDZ_SHENG(std::string& out) override { out = lxdzSheng_; }
    void GetLXDZ_SHI(std::string& out) override { out = lxdzShi_; }
    void GetLXDZ_XXDZ(std::string& out) override { out = lxdzXxdz_; }
    void GetSFQDZM(std::string& out) override { out = sfqdzm_; }
    void GetSM(std::string& out) override { out = sm_; }
    Currency GetSRE() override { return sre_; }
    void GetYZBM(std::string& out) override { out = yzbm_; }
    void GetZCBH(std::string& out) override { out = zcbh_; }
    void SetZCBH(const std::string& v) override { zcbh_ = v; }
    void SetDZYX(const std::string& v) override { dzyx_ = v; }
    void SetJMG_LXDH(const std::string& v) override { jmgLxdh_ = v; }
    void SetJMG_LXDZ(const std::string& v) override { jmgLxdz_ = v; }
    void SetJMG_MC(const std::string& v) override { jmgMc_ = v; }
    void SetJMG_NSRSBH(const std::string& v) override { jmgNsrsbh_ = v; }
    void SetJMG_YZBM(const std::string& v) override { jmgYzbm_ = v; }
    void SetLXDZ_JD(const std::string& v) override { lxdzJd_ = v; }
    void SetLXDZ_QX(const std::string& v) override { lxdzQx_ = v; }
    void SetLXDZ_SHENG(const std::string& v) override { lxdzSheng_ = v; }
    void SetLXDZ_SHI(const std::string& v) override { lxdzShi_ = v; }
    void SetLXDZ_XXDZ(const std::string& v) override { lxdzXxdz_ = v; }
    void SetSFQDZM(const std::string& v) override { sfqdzm_ = v; }
    void SetSM(const std::string& v) override { sm_ = v; }
    // The amount set here survives a later CopyFrom, as JMSE does.
    void SetSRE(Currency v) override { sre_ = v; }
    void SetYZBM(const std::string& v) override { yzbm_ = v; }
    void GetJMG_DQ(std::string& out) override { out = jmgDq_; }
    void SetJMG_DQ(const std::string& v) override { jmgDq_ = v; }
    void GetZWMC(std::string& out) override { out = zwmc_; }
    void SetZWMC(const std::string& v) override { zwmc_ = v; }
    void GetLXDH(std::string& out) override { out = lxdh_; }
    void SetLXDH(const std::string& v) override { lxdh_ = v; }

private:
    // Both texts are derived at each read and kept nowhere, so there is no cached copy to go
    // stale.
    std::string countryText() const;
    std::string treatyNameText() const;
    void setTreatyName(const std::string& v) { ssxdmcjtk_ = v; }
    // Only XDNR and SSXDDM decide: both filled gives 2, either one empty gives 1, whatever the
    // other details hold. GetVerifyState compares this number with the kJMState constants, so the
    // two must stay in step.
    std::int32_t fillState() const { return !xdnr_.empty() && !ssxddm_.empty() ? 2 : 1; }

    // Together with payee, item, month and FLDBID this identifies the item, see SSXDKey.
    std::int32_t kjywrid_ = 0;
    std::string nsrid_, fldbid_, sdxm_, sdyf_, xdnr_, ssxdmcjtk_;
    // The reduction that SumByTreaty and SumByArticle add up; it belongs to the income record and
    // is not taken over by CopyFrom.
    Currency jmse_;
    // The four codes that SumByArticle filters on together with XDNR; the first also selects the
    // treaty name.
    std::string ssxddm_, ssxdtk_, ssxdjmsxdm_, ssxdjmxzdm_;
    std::string lxdzSheng_, lxdzShi_, lxdzQx_, lxdzJd_, lxdzXxdz_, yzbm_, jmgMc_, jmgNsrsbh_, jmgLxdh_, jmgYzbm_,
        jmgLxdz_, dzyx_;
    Currency sre_;
    std::string sfqdzm_, zcbh_, sm_, jmgDq_, zwmc_, lxdh_;
    // Can be null. It supplies the country and, when present, the payee id in the key.
    ComPtr<INsrItem> payee_;  // shared with the staff register
};

// An ordered list of shared items. It does not check for duplicates on adding, so a caller that
// wants one item per key must ask IndexOf first.
class TQWT_FJM_SSXDItems : public ComObject<IQWT_FJM_SSXDItems> {
public:
    void GetItem(int index, ComPtr<IQWT_FJM_SSXDItem>& out) override;
    // Replaces an existing place only; an index outside the list is ignored and the list does not
    // grow.
    void Put(int index, IQWT_FJM_SSXDItem* item) override;
    int Add(IQWT_FJM_SSXDItem* item) override;
    void AddAll(IQWT_FJM_SSXDItems* source) override;
    void Insert(IQWT_FJM_SSXDItem* item, int index) override;
    // Gives -1 for a null item or when no held item has its key.
    int IndexOf(IQWT_FJM_SSXDItem* item) override;
    // An index outside the list is ignored. Later items move down by one, so a loop that deletes
    // should run from the end.
    void Delete(int index) override;
    void Remove(IQWT_FJM_SSXDItem* item) override;
    // Drops this list's references; items that are also held elsewhere live on.
    void Clear() override { items_.clear(); }
    int Count() override { return static_cast<int>(items_.size()); }
    // An empty text argument means no restriction on that field. Both results are overwritten, not
    // added to.
    void SumByTreaty(const std::string& xdnr, const std::string& xdgjdm, const std::string& ssxdmcjtk, int& count,
                     Currency& total) override;
    void SumByArticle(const std::string& xdnr, const std::string& ssxddm, const std::string& ssxdtk,
                      const std::string& ssxdjmsxdm, const std::string& ssxdjmxzdm, int& count,
                      Currency& total) override;
    // Gives the empty state for a list without entries, and otherwise one state drawn from the
    // items' TXZT.
    std::int32_t GetVerifyState() override;

private:
    // Entries may be null, since Add, Put and Insert do not refuse them.
    std::vector<ComPtr<IQWT_FJM_SSXDItem>> items_;
};

// The key that identifies a treaty item among the held ones: payee, agent, item, month, FLDBID.
std::string SSXDKey(IQWT_FJM_SSXDItem* item);

}  // namespace qwt::nonres
