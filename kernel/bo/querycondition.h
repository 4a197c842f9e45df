#pragma once
// TQueryCondition: the filter managers take. Subclasses (the staff register's condition, the
// income-item conditions) derive from it and list it as the parent of their property table:
//
//   class TFooCondition : public BusinessObjectOn<TQueryCondition, IFooCondition> {
//       QWT_PROPERTIES(TFooCondition, TQueryCondition, qwt::prop("SDYF", &TFooCondition::sdyf_))
//   };
//
// A subclass that overrides InitDefaults calls it from its own constructor as well: the base
// constructor can only reach its own version.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"

namespace qwt {

class TQueryCondition : public BusinessObject<IQueryCondition> {
    QWT_PROPERTIES(TQueryCondition, TBusinessObject,
        qwt::prop("GH", &TQueryCondition::gh_),
        qwt::prop("GH_Q", &TQueryCondition::ghQ_),
        qwt::prop("GH_Z", &TQueryCondition::ghZ_),
        qwt::prop("XM", &TQueryCondition::xm_),
        qwt::prop("ZZLX", &TQueryCondition::zzlx_),
        qwt::prop("ZZHM", &TQueryCondition::zzhm_),
        qwt::prop("GJ", &TQueryCondition::gj_),
        qwt::prop("PreciseQuery", &TQueryCondition::preciseQuery_),
        qwt::prop("NSRZT", &TQueryCondition::nsrzt_),
        qwt::prop("SFGY", &TQueryCondition::sfgy_),
        qwt::prop("XB", &TQueryCondition::xb_),
        qwt::prop("AGE_Q", &TQueryCondition::ageQ_),
        qwt::prop("AGE_Z", &TQueryCondition::ageZ_),
        qwt::prop("Tag", &TQueryCondition::tag_),
        qwt::prop("LBBH", &TQueryCondition::lbbh_),
        qwt::prop("GXSJ_Q", &TQueryCondition::gxsjQ_),
        qwt::prop("GXSJ_Z", &TQueryCondition::gxsjZ_),
        qwt::prop("NSRSBH", &TQueryCondition::nsrsbh_),
        qwt::prop("RZZT", &TQueryCondition::rzzt_),
        qwt::prop("SBZT", &TQueryCondition::sbzt_),
        qwt::prop("SBFS", &TQueryCondition::sbfs_))

public:
    static constexpr std::uint8_t AnyTriState = 255;  // a tristate filter that filters nothing

    TQueryCondition() { TQueryCondition::InitDefaults(); }

    void GetGH(std::string& out) override { out = gh_; }
    void GetXM(std::string& out) override { out = xm_; }
    void GetZZLX(std::string& out) override { out = zzlx_; }
    void GetZZHM(std::string& out) override { out = zzhm_; }
    void GetGJ(std::string& out) override { out = gj_; }
    void GetTag(std::string& out) override { out = tag_; }
    bool GetPreciseQuery() override { return preciseQuery_; }
    std::int32_t GetNSRZT() override { return nsrzt_; }
    std::uint8_t GetTriFilter1() override { return triFilter1_; }
    std::uint8_t GetTriFilter2() override { return triFilter2_; }
    std::int32_t GetSFGY() override { return sfgy_; }
    std::uint8_t GetTriFilter3() override { return triFilter3_; }
    std::uint8_t GetTriFilter4() override { return triFilter4_; }
    std::int32_t GetXB() override { return xb_; }
    std::int32_t GetAGE_Q() override { return ageQ_; }
    std::int32_t GetAGE_Z() override { return ageZ_; }
    void GetGH_Q(std::string& out) override { out = ghQ_; }
    void GetGH_Z(std::string& out) override { out = ghZ_; }
    void SetGH(const std::string& v) override { gh_ = v; }
    void SetXM(const std::string& v) override { xm_ = v; }
    void SetZZLX(const std::string& v) override { zzlx_ = v; }
    void SetZZHM(const std::string& v) override { zzhm_ = v; }
    void SetGJ(const std::string& v) override { gj_ = v; }
    void SetTag(const std::string& v) override { tag_ = v; }
    void SetPreciseQuery(bool v) override { preciseQuery_ = v; }
    void SetNSRZT(std::int32_t v) override { nsrzt_ = v; }
    void SetTriFilter1(std::uint8_t v) override { triFilter1_ = v; }
    void SetTriFilter2(std::uint8_t v) override { triFilter2_ = v; }
    void SetSFGY(std::int32_t v) override { sfgy_ = v; }
    void SetTriFilter3(std::uint8_t v) override { triFilter3_ = v; }
    void SetTriFilter4(std::uint8_t v) override { triFilter4_ = v; }
    void SetXB(std::int32_t v) override { xb_ = v; }
    void SetAGE_Q(std::int32_t v) override { ageQ_ = v; }
    void SetAGE_Z(std::int32_t v) override { ageZ_ = v; }
    void SetGH_Q(const std::string& v) override { ghQ_ = v; }
    void SetGH_Z(const std::string& v) override { ghZ_ = v; }
    // Every condition back to "any"; the category number stays, since a view filters within one
    // category for its whole life.
    void InitDefaults() override;
    void GetLBBH(std::string& out) override { out = lbbh_; }
    void SetLBBH(const std::string& v) override { lbbh_ = v; }
    void GetGXSJ_Q(std::string& out) override { out = gxsjQ_; }
    void SetGXSJ_Q(const std::string& v) override { gxsjQ_ = v; }
    void GetGXSJ_Z(std::string& out) override { out = gxsjZ_; }
    void SetGXSJ_Z(const std::string& v) override { gxsjZ_ = v; }
    void GetRZZT(std::string& out) override { out = rzzt_; }
    void GetSBZT(std::string& out) override { out = sbzt_; }
    void GetNSRSBH(std::string& out) override { out = nsrsbh_; }
    std::int32_t GetSBFS() override { return sbfs_; }
    void SetNSRSBH(const std::string& v) override { nsrsbh_ = v; }
    void SetRZZT(const std::string& v) override { rzzt_ = v; }
    void SetSBZT(const std::string& v) override { sbzt_ = v; }
    void SetSBFS(std::int32_t v) override { sbfs_ = v; }

private:
    std::string gh_, ghQ_, ghZ_, xm_, zzlx_, zzhm_;
    bool preciseQuery_ = false;
    std::string gj_, tag_, lbbh_;
    std::int32_t nsrzt_ = -1;
    std::uint8_t triFilter1_ = AnyTriState, triFilter2_ = AnyTriState;
    std::int32_t sfgy_ = -1;
    std::uint8_t triFilter3_ = AnyTriState, triFilter4_ = AnyTriState;
    std::int32_t xb_ = -1;
    std::int32_t ageQ_ = 0, ageZ_ = 300;
    std::string gxsjQ_, gxsjZ_;
    std::string rzzt_ = "-1", sbzt_ = "-1";
    std::string nsrsbh_;
    std::int32_t sbfs_ = -1;
};

// Body of the export "NewQueryCondition": a new condition with its defaults, its one reference
// handed to the caller.
void NewQueryConditionImpl(IQueryCondition** out);

// The payee filters of a schedule's condition: staff number, name and document number as
// case-sensitive substrings, the document type equal (ignoring case when typeIgnoringCase). Without
// a payee only empty filters pass; without a condition everything does.
bool PayeeMatchesCondition(IQueryCondition* condition, INsrItem* payee, bool typeIgnoringCase = false);

}  // namespace qwt
