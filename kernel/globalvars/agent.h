/*
 * Declares the agent record and its list as COM-style objects that other code uses through
 * IKjywrInfo and IKjywrInfos. Each value of the record can be reached in up to two ways, by a
 * virtual interface method or by name through the property table, and both end in the same get_
 * accessor and the same setter. The list adds typed methods on top of the untyped TItems storage
 * and keeps both forms of the overlapping calls available. Adding a property therefore means
 * touching the field, the accessor, the setter, the table and, if it is to be public, the
 * interface.
 */
#pragma once
// TKjywrInfo: the in-memory record of one withholding agent, and TKjywrInfos, a list of them.
// Persisted properties go through the change protocol of TBaseGlobalVar unless the record is
// temporary; the rest are stored at once. The record does no database work (see kernel/agent).
#include <cstdint>
#include <string>

#include "kernel/globalvars/baseglobalvar.h"
#include "kernel/bo/items.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"

namespace qwt {

// The base supplies storeNow() and changeValue(), on which many of the setters depend; this class
// adds the fields, the defaults and the table of names.
class TKjywrInfo : public BusinessObjectOn<TBaseGlobalVar, IKjywrInfo> {
    // Ties each property name to a reader and a writer. Writing by name runs the same setter as a
    // call through the interface, so the change handling cannot be skipped that way. SpareFlag is
    // left out and can be reached only by its methods.
    QWT_PROPERTIES(TKjywrInfo, TBaseGlobalVar,
        qwt::prop("KJYWRID", &TKjywrInfo::get_KJYWRID, &TKjywrInfo::SetKJYWRID),
        qwt::prop("KJYWRBM", &TKjywrInfo::get_KJYWRBM, &TKjywrInfo::SetKJYWRBM),
        qwt::prop("KJYWRMC", &TKjywrInfo::get_KJYWRMC, &TKjywrInfo::SetKJYWRMC),
        qwt::prop("DZBSZH", &TKjywrInfo::get_DZBSZH, &TKjywrInfo::SetDZBSZH),
        qwt::prop("SWDJZH", &TKjywrInfo::get_SWDJZH, &TKjywrInfo::SetSWDJZH),
        qwt::prop("ZGSWJG", &TKjywrInfo::get_ZGSWJG, &TKjywrInfo::SetZGSWJG),
        qwt::prop("ZGSWJGMC", &TKjywrInfo::get_ZGSWJGMC, &TKjywrInfo::SetZGSWJGMC),
        qwt::prop("DJXH", &TKjywrInfo::get_DJXH, &TKjywrInfo::SetDJXH),
        qwt::prop("SFTDHY", &TKjywrInfo::get_SFTDHY, &TKjywrInfo::SetSFTDHY),
        qwt::prop("LXDZ", &TKjywrInfo::get_LXDZ, &TKjywrInfo::SetLXDZ),
        qwt::prop("LXDH", &TKjywrInfo::get_LXDH, &TKjywrInfo::SetLXDH),
        qwt::prop("YZBM", &TKjywrInfo::get_YZBM, &TKjywrInfo::SetYZBM),
        qwt::prop("DZXX", &TKjywrInfo::get_DZXX, &TKjywrInfo::SetDZXX),
        qwt::prop("CWFZR", &TKjywrInfo::get_CWFZR, &TKjywrInfo::SetCWFZR),
        qwt::prop("FRDB", &TKjywrInfo::get_FRDB, &TKjywrInfo::SetFRDB),
        qwt::prop("HYDM", &TKjywrInfo::get_HYDM, &TKjywrInfo::SetHYDM),
        qwt::prop("HYMC", &TKjywrInfo::get_HYMC, &TKjywrInfo::SetHYMC),
        qwt::prop("JJLX", &TKjywrInfo::get_JJLX, &TKjywrInfo::SetJJLX),
        qwt::prop("JJLXMC", &TKjywrInfo::get_JJLXMC, &TKjywrInfo::SetJJLXMC),
        qwt::prop("GSGBZE", &TKjywrInfo::get_GSGBZE, &TKjywrInfo::SetGSGBZE),
        qwt::prop("BSRXM", &TKjywrInfo::get_BSRXM, &TKjywrInfo::SetBSRXM),
        qwt::prop("XSJGDM", &TKjywrInfo::get_XSJGDM, &TKjywrInfo::SetXSJGDM),
        qwt::prop("DWLSGX_DM", &TKjywrInfo::get_DWLSGX_DM, &TKjywrInfo::SetDWLSGX_DM),
        qwt::prop("ZGSWSKFJ_DM", &TKjywrInfo::get_ZGSWSKFJ_DM, &TKjywrInfo::SetZGSWSKFJ_DM),
        qwt::prop("SSGLY_DM", &TKjywrInfo::get_SSGLY_DM, &TKjywrInfo::SetSSGLY_DM),
        qwt::prop("XJHZBZ", &TKjywrInfo::get_XJHZBZ, &TKjywrInfo::SetXJHZBZ),
        qwt::prop("SFSS", &TKjywrInfo::get_SFSS, &TKjywrInfo::SetSFSS),
        qwt::prop("XZQH", &TKjywrInfo::get_XZQH, &TKjywrInfo::SetXZQH),
        qwt::prop("NJBABZ", &TKjywrInfo::get_NJBABZ, &TKjywrInfo::SetNJBABZ),
        qwt::prop("GXBZ", &TKjywrInfo::get_GXBZ, &TKjywrInfo::SetGXBZ),
        qwt::prop("IsTemp", &TKjywrInfo::get_IsTemp, &TKjywrInfo::SetIsTemp),
        qwt::prop("SFZC", &TKjywrInfo::get_SFZC, &TKjywrInfo::SetSFZC),
        qwt::prop("LXR", &TKjywrInfo::get_LXR, &TKjywrInfo::SetLXR),
        qwt::prop("QQHM", &TKjywrInfo::get_QQHM, &TKjywrInfo::SetQQHM),
        qwt::prop("GSFWDQSJ", &TKjywrInfo::get_GSFWDQSJ, &TKjywrInfo::SetGSFWDQSJ),
        qwt::prop("DLFWDQSJ", &TKjywrInfo::get_DLFWDQSJ, &TKjywrInfo::SetDLFWDQSJ),
        qwt::prop("BZ", &TKjywrInfo::get_BZ, &TKjywrInfo::SetBZ),
        qwt::prop("DLMKDQSJ", &TKjywrInfo::get_DLMKDQSJ, &TKjywrInfo::SetDLMKDQSJ),
        qwt::prop("NJLQBABZ", &TKjywrInfo::get_NJLQBABZ, &TKjywrInfo::SetNJLQBABZ),
        qwt::prop("SFZDGS", &TKjywrInfo::get_SFZDGS, &TKjywrInfo::SetSFZDGS),
        qwt::prop("SBMS", &TKjywrInfo::get_SBMS, &TKjywrInfo::SetSBMS),
        qwt::prop("NeedDownLoad", &TKjywrInfo::get_NeedDownLoad, &TKjywrInfo::SetNeedDownLoad),
        qwt::prop("YXBZ", &TKjywrInfo::get_YXBZ, &TKjywrInfo::SetYXBZ),
        qwt::prop("DJXHGHBZ", &TKjywrInfo::get_DJXHGHBZ, &TKjywrInfo::SetDJXHGHBZ),
        qwt::prop("FBMSBBABZ", &TKjywrInfo::get_FBMSBBABZ, &TKjywrInfo::SetFBMSBBABZ),
        qwt::prop("BMBH", &TKjywrInfo::get_BMBH, &TKjywrInfo::SetBMBH),
        qwt::prop("BMMC", &TKjywrInfo::get_BMMC, &TKjywrInfo::SetBMMC),
        qwt::prop("FBMSBSFQY", &TKjywrInfo::get_FBMSBSFQY, &TKjywrInfo::SetFBMSBSFQY),
        qwt::prop("KJYWRBM_OLD", &TKjywrInfo::get_KJYWRBM_OLD, &TKjywrInfo::SetKJYWRBM_OLD),
        qwt::prop("SWGLM", &TKjywrInfo::get_SWGLM, &TKjywrInfo::SetSWGLM),
        qwt::prop("IsAdminInstitute", &TKjywrInfo::get_IsAdminInstitute, &TKjywrInfo::SetIsAdminInstitute),
        qwt::prop("SFTFDW", &TKjywrInfo::get_SFTFDW, &TKjywrInfo::SetSFTFDW),
        qwt::prop("ZGSWSKFJ_MC", &TKjywrInfo::get_ZGSWSKFJ_MC, &TKjywrInfo::SetZGSWSKFJ_MC),
        qwt::prop("KZZTDJLX_MC", &TKjywrInfo::get_KZZTDJLX_MC, &TKjywrInfo::SetKZZTDJLX_MC),
        qwt::prop("KZZTDJLX_DM", &TKjywrInfo::get_KZZTDJLX_DM, &TKjywrInfo::SetKZZTDJLX_DM),
        qwt::prop("DJRQ", &TKjywrInfo::get_DJRQ, &TKjywrInfo::SetDJRQ),
        qwt::prop("YHM", &TKjywrInfo::get_YHM, &TKjywrInfo::SetYHM),
        qwt::prop("ZCLY", &TKjywrInfo::get_ZCLY, &TKjywrInfo::SetZCLY),
        qwt::prop("JDXZDM", &TKjywrInfo::get_JDXZDM, &TKjywrInfo::SetJDXZDM),
        qwt::prop("GXSJ", &TKjywrInfo::get_GXSJ, &TKjywrInfo::SetGXSJ),
        qwt::prop("RegisteTime", &TKjywrInfo::get_RegisteTime, &TKjywrInfo::setRegisteTime),
        qwt::prop("BTFDWList", &TKjywrInfo::get_BTFDWList, &TKjywrInfo::SetBTFDWList),
        qwt::prop("NSRZTMC", &TKjywrInfo::get_NSRZTMC, &TKjywrInfo::SetNSRZTMC),
        qwt::prop("CINDEX", &TKjywrInfo::get_CINDEX, &TKjywrInfo::SetCINDEX),
        qwt::prop("SFYC", &TKjywrInfo::get_SFYC, &TKjywrInfo::SetSFYC),
        qwt::prop("SFMYBMDBZ", &TKjywrInfo::get_SFMYBMDBZ, &TKjywrInfo::SetSFMYBMDBZ),
        qwt::prop("MDSZRQ", &TKjywrInfo::get_MDSZRQ, &TKjywrInfo::SetMDSZRQ),
        qwt::prop("SFQRPL", &TKjywrInfo::get_SFQRPL, &TKjywrInfo::SetSFQRPL))

public:
    // Permanent unless told otherwise. Explicit, so a bool is never turned into a record by
    // accident.
    explicit TKjywrInfo(bool isTemp = false);

    // Ignores both arguments and reports 0; the constructor has already done all the setting up.
    std::int32_t Init(const std::string&, const std::string&) override { return 0; }

    // IKjywrInfo
    bool GetIsTemp() override { return get_IsTemp(); }
    // The interface getters forward to the get_ accessors, so callers of the interface and readers
    // of the table see the same value.
    bool GetSFTDHY() override { return get_SFTDHY(); }
    Currency GetGSGBZE() override { return get_GSGBZE(); }
    // Text is copied into the caller's string and replaces what was there; an unset property
    // yields an empty string, not an error.
    void GetBSRXM(std::string& out) override { out = get_BSRXM(); }
    // Numbers, flags and dates come back as the result itself; only text uses an out parameter.
    std::int32_t GetKJYWRID() override { return get_KJYWRID(); }
    void GetZGSWJG(std::string& out) override { out = get_ZGSWJG(); }
    void GetCWFZR(std::string& out) override { out = get_CWFZR(); }
    void GetJJLX(std::string& out) override { out = get_JJLX(); }
    void GetFRDB(std::string& out) override { out = get_FRDB(); }
    void GetDZXX(std::string& out) override { out = get_DZXX(); }
    void GetDJXH(std::string& out) override { out = get_DJXH(); }
    void GetLXDZ(std::string& out) override { out = get_LXDZ(); }
    void GetDZBSZH(std::string& out) override { out = get_DZBSZH(); }
    // TKjywrInfos::IndexOfBM reads the code of each record through this method.
    void GetKJYWRBM(std::string& out) override { out = get_KJYWRBM(); }
    void GetSWDJZH(std::string& out) override { out = get_SWDJZH(); }
    void GetYZBM(std::string& out) override { out = get_YZBM(); }
    void GetZGSWJGMC(std::string& out) override { out = get_ZGSWJGMC(); }
    void GetHYMC(std::string& out) override { out = get_HYMC(); }
    void GetLXDH(std::string& out) override { out = get_LXDH(); }
    void GetJJLXMC(std::string& out) override { out = get_JJLXMC(); }
    void GetXSJGDM(std::string& out) override { out = get_XSJGDM(); }
    void GetKJYWRMC(std::string& out) override { out = get_KJYWRMC(); }
    void GetHYDM(std::string& out) override { out = get_HYDM(); }
    bool GetSFSS() override { return get_SFSS(); }
    void GetXZQH(std::string& out) override { out = get_XZQH(); }
    void GetDWLSGX_DM(std::string& out) override { out = get_DWLSGX_DM(); }
    void GetZGSWSKFJ_DM(std::string& out) override { out = get_ZGSWSKFJ_DM(); }
    void GetSSGLY_DM(std::string& out) override { out = get_SSGLY_DM(); }
    void GetXJHZBZ(std::string& out) override { out = get_XJHZBZ(); }
    std::int32_t GetGXBZ() override { return get_GXBZ(); }
    // Has a getter and a setter like the rest, but no entry in the property table.
    bool GetSpareFlag() override { return get_SpareFlag(); }
    std::int32_t GetNJBABZ() override { return get_NJBABZ(); }
    void GetBZ(std::string& out) override { out = get_BZ(); }
    TDateTime GetDLFWDQSJ() override { return get_DLFWDQSJ(); }
    TDateTime GetGSFWDQSJ() override { return get_GSFWDQSJ(); }
    void GetLXR(std::string& out) override { out = get_LXR(); }
    void GetQQHM(std::string& out) override { out = get_QQHM(); }
    bool GetSFZC() override { return get_SFZC(); }
    // The setters are virtual and named in the property table as well. After a call the field may
    // still hold the old value, because on a permanent record the change can go to changeValue
    // instead of the field.
    void SetKJYWRID(std::int32_t value) override;
    void SetCWFZR(const std::string& value) override;
    void SetDJXH(const std::string& value) override;
    void SetDZBSZH(const std::string& value) override;
    void SetDZXX(const std::string& value) override;
    void SetFRDB(const std::string& value) override;
    void SetGSGBZE(Currency value) override;
    void SetBSRXM(const std::string& value) override;
    void SetHYDM(const std::string& value) override;
    void SetHYMC(const std::string& value) override;
    // Decides the answer of IsSCJYCompany; the text of SetJJLXMC is separate and is not derived
    // from it.
    void SetJJLX(const std::string& value) override;
    void SetJJLXMC(const std::string& value) override;
    void SetKJYWRBM(const std::string& value) override;
    void SetKJYWRMC(const std::string& value) override;
    void SetLXDH(const std::string& value) override;
    void SetLXDZ(const std::string& value) override;
    void SetSFTDHY(bool value) override;
    void SetSWDJZH(const std::string& value) override;
    void SetXSJGDM(const std::string& value) override;
    void SetYZBM(const std::string& value) override;
    void SetZGSWJG(const std::string& value) override;
    void SetZGSWJGMC(const std::string& value) override;
    void SetSFSS(bool value) override;
    void SetXZQH(const std::string& value) override;
    void SetDWLSGX_DM(const std::string& value) override;
    void SetZGSWSKFJ_DM(const std::string& value) override;
    void SetSSGLY_DM(const std::string& value) override;
    void SetXJHZBZ(const std::string& value) override;
    void SetGXBZ(std::int32_t value) override;
    // Writes the field directly; no change is passed on.
    void SetSpareFlag(bool value) override;
    void SetNJBABZ(std::int32_t value) override;
    // Switches how the other setters behave, so on a record meant to be temporary call it before
    // filling in the values.
    void SetIsTemp(bool value) override;
    void SetBZ(const std::string& value) override;
    void SetDLFWDQSJ(TDateTime value) override;
    void SetGSFWDQSJ(TDateTime value) override;
    void SetLXR(const std::string& value) override;
    void SetQQHM(const std::string& value) override;
    void SetSFZC(bool value) override;
    // Clears through the base class and then puts the starting values of resetDefaults back, so a
    // cleared record does not have zeros everywhere.
    void Clear() override;
    TDateTime GetDLMKDQSJ() override { return get_DLMKDQSJ(); }
    void SetDLMKDQSJ(TDateTime value) override;
    std::int32_t GetNJLQBABZ() override { return get_NJLQBABZ(); }
    void SetNJLQBABZ(std::int32_t value) override;
    bool GetSFZDGS() override { return get_SFZDGS(); }
    std::int32_t GetSBMS() override { return get_SBMS(); }
    bool GetYXBZ() override { return get_YXBZ(); }
    // True on a new record and again after Clear, until a caller turns it off.
    bool GetNeedDownLoad() override { return get_NeedDownLoad(); }
    void SetSFZDGS(bool value) override;
    void SetSBMS(std::int32_t value) override;
    void SetYXBZ(bool value) override;
    // Direct, unlike SetSFZDGS, SetSBMS and SetYXBZ beside it.
    void SetNeedDownLoad(bool value) override;
    std::int32_t GetDJXHGHBZ() override { return get_DJXHGHBZ(); }
    // Direct as well, although the interface lists it among properties that use changeValue.
    void SetDJXHGHBZ(std::int32_t value) override;
    std::int32_t GetFBMSBBABZ() override { return get_FBMSBBABZ(); }
    void GetBMBH(std::string& out) override { out = get_BMBH(); }
    void GetBMMC(std::string& out) override { out = get_BMMC(); }
    bool GetFBMSBSFQY() override { return get_FBMSBSFQY(); }
    void GetKJYWRBM_OLD(std::string& out) override { out = get_KJYWRBM_OLD(); }
    void SetFBMSBBABZ(std::int32_t value) override;
    void SetBMBH(const std::string& value) override;
    void SetBMMC(const std::string& value) override;
    void SetFBMSBSFQY(bool value) override;
    // The caller supplies the old code; changing KJYWRBM does not fill it.
    void SetKJYWRBM_OLD(const std::string& value) override;
    void GetSWGLM(std::string& out) override { out = get_SWGLM(); }
    // From SWGLM to the end of the interface the setters store at once, except
    // SetIsAdminInstitute, which stores nothing.
    void SetSWGLM(const std::string& value) override;
    // The answer is false whatever was set, since the accessor returns a constant.
    bool GetIsAdminInstitute() override { return get_IsAdminInstitute(); }
    void SetIsAdminInstitute(bool value) override;
    std::int32_t GetSFTFDW() override { return get_SFTFDW(); }
    void SetSFTFDW(std::int32_t value) override;
    void GetZGSWSKFJ_MC(std::string& out) override { out = get_ZGSWSKFJ_MC(); }
    void SetZGSWSKFJ_MC(const std::string& value) override;
    void GetKZZTDJLX_DM(std::string& out) override { out = get_KZZTDJLX_DM(); }
    void SetKZZTDJLX_DM(const std::string& value) override;
    void GetKZZTDJLX_MC(std::string& out) override { out = get_KZZTDJLX_MC(); }
    void SetKZZTDJLX_MC(const std::string& value) override;
    TDateTime GetDJRQ() override { return get_DJRQ(); }
    void SetDJRQ(TDateTime value) override;
    void GetYHM(std::string& out) override { out = get_YHM(); }
    void SetYHM(const std::string& value) override;
    std::int32_t GetZCLY() override { return get_ZCLY(); }
    void SetZCLY(std::int32_t value) override;
    void GetJDXZDM(std::string& out) override { out = get_JDXZDM(); }
    void SetJDXZDM(const std::string& value) override;
    TDateTime GetGXSJ() override { return get_GXSJ(); }
    void SetGXSJ(TDateTime value) override;
    void GetBTFDWList(std::string& out) override { out = get_BTFDWList(); }
    void SetBTFDWList(const std::string& value) override;
    void GetNSRZTMC(std::string& out) override { out = get_NSRZTMC(); }
    void SetNSRZTMC(const std::string& value) override;
    // Worked out from JJLX on each call and not stored, so it follows a new type as soon as the
    // field holds it.
    bool IsSCJYCompany() override;
    std::int32_t GetCINDEX() override { return get_CINDEX(); }
    void SetCINDEX(std::int32_t value) override;
    bool GetSFYC() override { return get_SFYC(); }
    // Starts as false in the constructor; resetDefaults does not include it.
    void SetSFYC(bool value) override;
    void GetSFMYBMDBZ(std::string& out) override { out = get_SFMYBMDBZ(); }
    void SetSFMYBMDBZ(const std::string& value) override;
    void GetMDSZRQ(std::string& out) override { out = get_MDSZRQ(); }
    void GetSFQRPL(std::string& out) override { out = get_SFQRPL(); }
    // Takes the date as text and does not check its form.
    void SetMDSZRQ(const std::string& value) override;
    void SetSFQRPL(const std::string& value) override;

    // Read accessors of the property table.
    std::int32_t get_KJYWRID() const { return f_KJYWRID; }
    // Text accessors return a reference to the field, not a copy. It is valid only as long as the
    // record lives, and a later assignment shows through it; copy the string if it must outlast
    // either.
    const std::string& get_KJYWRBM() const { return f_KJYWRBM; }
    const std::string& get_KJYWRMC() const { return f_KJYWRMC; }
    const std::string& get_DZBSZH() const { return f_DZBSZH; }
    const std::string& get_SWDJZH() const { return f_SWDJZH; }
    const std::string& get_ZGSWJG() const { return f_ZGSWJG; }
    const std::string& get_ZGSWJGMC() const { return f_ZGSWJGMC; }
    const std::string& get_DJXH() const { return f_DJXH; }
    bool get_SFTDHY() const { return f_SFTDHY; }
    const std::string& get_LXDZ() const { return f_LXDZ; }
    const std::string& get_LXDH() const { return f_LXDH; }
    const std::string& get_YZBM() const { return f_YZBM; }
    const std::string& get_DZXX() const { return f_DZXX; }
    const std::string& get_CWFZR() const { return f_CWFZR; }
    const std::string& get_FRDB() const { return f_FRDB; }
    const std::string& get_HYDM() const { return f_HYDM; }
    const std::string& get_HYMC() const { return f_HYMC; }
    const std::string& get_JJLX() const { return f_JJLX; }
    const std::string& get_JJLXMC() const { return f_JJLXMC; }
    // Returned by value, so the caller's amount stays the same when the record changes later.
    Currency get_GSGBZE() const { return f_GSGBZE; }
    const std::string& get_BSRXM() const { return f_BSRXM; }
    const std::string& get_XSJGDM() const { return f_XSJGDM; }
    const std::string& get_DWLSGX_DM() const { return f_DWLSGX_DM; }
    const std::string& get_ZGSWSKFJ_DM() const { return f_ZGSWSKFJ_DM; }
    const std::string& get_SSGLY_DM() const { return f_SSGLY_DM; }
    const std::string& get_XJHZBZ() const { return f_XJHZBZ; }
    bool get_SFSS() const { return f_SFSS; }
    const std::string& get_XZQH() const { return f_XZQH; }
    std::int32_t get_NJBABZ() const { return f_NJBABZ; }
    std::int32_t get_GXBZ() const { return f_GXBZ; }
    // Reads the same flag the setters test when they choose between storing directly and
    // changeValue.
    bool get_IsTemp() const { return isTemp_; }
    bool get_SFZC() const { return f_SFZC; }
    const std::string& get_LXR() const { return f_LXR; }
    const std::string& get_QQHM() const { return f_QQHM; }
    TDateTime get_GSFWDQSJ() const { return f_GSFWDQSJ; }
    TDateTime get_DLFWDQSJ() const { return f_DLFWDQSJ; }
    const std::string& get_BZ() const { return f_BZ; }
    TDateTime get_DLMKDQSJ() const { return f_DLMKDQSJ; }
    std::int32_t get_NJLQBABZ() const { return f_NJLQBABZ; }
    bool get_SFZDGS() const { return f_SFZDGS; }
    std::int32_t get_SBMS() const { return f_SBMS; }
    bool get_NeedDownLoad() const { return f_NeedDownLoad; }
    bool get_YXBZ() const { return f_YXBZ; }
    std::int32_t get_DJXHGHBZ() const { return f_DJXHGHBZ; }
    std::int32_t get_FBMSBBABZ() const { return f_FBMSBBABZ; }
    const std::string& get_BMBH() const { return f_BMBH; }
    const std::string& get_BMMC() const { return f_BMMC; }
    bool get_FBMSBSFQY() const { return f_FBMSBSFQY; }
    const std::string& get_KJYWRBM_OLD() const { return f_KJYWRBM_OLD; }
    const std::string& get_SWGLM() const { return f_SWGLM; }
    // No field stands behind this; together with the setter that drops its argument it keeps the
    // property present in the table with a fixed value.
    bool get_IsAdminInstitute() const { return false; }
    std::int32_t get_SFTFDW() const { return f_SFTFDW; }
    const std::string& get_ZGSWSKFJ_MC() const { return f_ZGSWSKFJ_MC; }
    const std::string& get_KZZTDJLX_MC() const { return f_KZZTDJLX_MC; }
    const std::string& get_KZZTDJLX_DM() const { return f_KZZTDJLX_DM; }
    TDateTime get_DJRQ() const { return f_DJRQ; }
    const std::string& get_YHM() const { return f_YHM; }
    std::int32_t get_ZCLY() const { return f_ZCLY; }
    const std::string& get_JDXZDM() const { return f_JDXZDM; }
    TDateTime get_GXSJ() const { return f_GXSJ; }
    // Has no interface method; it is read through the table or on the class itself.
    TDateTime get_RegisteTime() const { return f_RegisteTime; }
    const std::string& get_BTFDWList() const { return f_BTFDWList; }
    const std::string& get_NSRZTMC() const { return f_NSRZTMC; }
    std::int32_t get_CINDEX() const { return f_CINDEX; }
    bool get_SFYC() const { return f_SFYC; }
    const std::string& get_SFMYBMDBZ() const { return f_SFMYBMDBZ; }
    const std::string& get_MDSZRQ() const { return f_MDSZRQ; }
    const std::string& get_SFQRPL() const { return f_SFQRPL; }
    // Used only by GetSpareFlag, as the table has no such property.
    bool get_SpareFlag() const { return f_SpareFlag; }
    // Public and not virtual because IKjywrInfo has no counterpart; the property table needs it as
    // the writer of RegisteTime.
    void setRegisteTime(TDateTime value);

private:
    // Shared by the constructor and Clear, so that new and cleared records agree on these starting
    // values. Put a new default here if Clear is to restore it, in the constructor if it is not.
    void resetDefaults();

    // Tested by the setters after storeNow(); true makes them write straight to the field.
    bool isTemp_ = false;
    // 0 until an ID is assigned; TKjywrInfos finds records by this number.
    std::int32_t f_KJYWRID = 0;
    // The code TKjywrInfos searches by, without regard to case. It is stored as given, with no
    // trimming or change of case.
    std::string f_KJYWRBM;
    std::string f_KJYWRMC;
    std::string f_DZBSZH;
    std::string f_SWDJZH;
    std::string f_ZGSWJG;
    std::string f_ZGSWJGMC;
    std::string f_DJXH;
    // The in-class initialisers matter for flags and numbers, which would otherwise start
    // undefined; strings begin empty by themselves.
    bool f_SFTDHY = false;
    std::string f_LXDZ;
    std::string f_LXDH;
    std::string f_YZBM;
    std::string f_DZXX;
    std::string f_CWFZR;
    std::string f_FRDB;
    std::string f_HYDM;
    std::string f_HYMC;
    // Expected as one bare code such as "410"; IsSCJYCompany adds the commas itself, so a code
    // stored with spaces around it would not match.
    std::string f_JJLX;
    std::string f_JJLXMC;
    // No initialiser here: the amount starts as Currency's own default constructor leaves it, and
    // the TDateTime fields follow the same rule for their type.
    Currency f_GSGBZE;
    std::string f_BSRXM;
    std::string f_XJHZBZ;
    std::string f_XSJGDM;
    std::string f_DWLSGX_DM;
    std::string f_ZGSWSKFJ_DM;
    std::string f_SSGLY_DM;
    bool f_SFSS = false;
    std::string f_XZQH;
    std::int32_t f_GXBZ = 0;
    // Set to false by the constructor and by Clear.
    bool f_SpareFlag = false;
    // The 0 never lasts: the constructor raises it to 1 through resetDefaults, and Clear sets it
    // to 1 again.
    std::int32_t f_NJBABZ = 0;
    bool f_SFZC = false;
    std::string f_LXR;
    std::string f_QQHM;
    TDateTime f_GSFWDQSJ;
    TDateTime f_DLFWDQSJ;
    std::string f_BZ;
    TDateTime f_DLMKDQSJ;
    // Like f_NJBABZ, it is 1 once the record is built.
    std::int32_t f_NJLQBABZ = 0;
    bool f_SFZDGS = false;
    std::int32_t f_SBMS = 0;
    // Becomes true in the constructor, so a new record has this flag on without any caller setting
    // it.
    bool f_YXBZ = false;
    // Also true after construction, despite the initialiser.
    bool f_NeedDownLoad = false;
    std::int32_t f_DJXHGHBZ = 0;
    std::int32_t f_FBMSBBABZ = 0;
    // Set to 0 in the constructor and not in resetDefaults, as are f_ZCLY and the false of f_SFYC.
    std::int32_t f_SFTFDW = 0;
    std::string f_BMBH;
    std::string f_BMMC;
    bool f_FBMSBSFQY = false;
    // Independent of f_KJYWRBM; the list does not search it.
    std::string f_KJYWRBM_OLD;
    std::string f_SWGLM;
    std::string f_ZGSWSKFJ_MC;
    std::string f_KZZTDJLX_DM;
    std::string f_KZZTDJLX_MC;
    // Written directly by its setter, without a change being passed on, unlike the dates
    // f_GSFWDQSJ, f_DLFWDQSJ and f_DLMKDQSJ.
    TDateTime f_DJRQ;
    std::string f_YHM;
    std::int32_t f_ZCLY = 0;
    std::string f_JDXZDM;
    // Changed by SetGXSJ alone; the other setters do not refresh it when they change a value.
    TDateTime f_GXSJ;
    TDateTime f_RegisteTime;
    // Kept as one text; the record neither splits nor checks it.
    std::string f_BTFDWList;
    std::string f_NSRZTMC;
    std::int32_t f_CINDEX = 0;
    bool f_SFYC = false;
    // Held as text, as are the two fields below, so any string is accepted and an empty one is the
    // starting state.
    std::string f_SFMYBMDBZ;
    std::string f_MDSZRQ;
    std::string f_SFQRPL;
};

// The list: each cell owns one reference to its record.
class TKjywrInfos : public ComImplements<TItems, IKjywrInfos> {
public:
    // IItems / IKjywrInfos
    int GetCount() override { return count(); }
    // Counts by walking the whole list each time, so no stored number has to follow a change of
    // IsTemp on a record.
    int GetTempCount() override;
    // The result is the record itself, not a copy, so changes made through it are seen by other
    // holders.
    void FindByBM(const std::string& code, ComPtr<IKjywrInfo>& out) override;
    void FindByID(std::int32_t id, ComPtr<IKjywrInfo>& out) override;
    void GetItem(int index, ComPtr<IKjywrInfo>& out) override;
    // The untyped twin of the method above. The type of the out argument picks the overload; both
    // are declared because a GetItem in this class would hide an inherited one of the same name.
    void GetItem(int index, ComPtr<IInterface>& out) override { TItems::GetItem(index, out); }
    // Replaces the first match only and does nothing when there is none; the caller gets no result
    // to tell the two apart.
    void ReplaceByBM(const std::string& code, IKjywrInfo* info) override;
    void ReplaceByID(std::int32_t id, IKjywrInfo* info) override;
    void SetItem(int index, IKjywrInfo* info) override;
    // Stores whatever it is given. An object that does not offer IKjywrInfo would occupy a cell,
    // yet the typed searches would pass it over.
    void SetItem(int index, IInterface* item) override { TItems::SetItem(index, item); }
    void First(ComPtr<IKjywrInfo>& out) override;
    // Goes by object identity; use IndexOfBM or IndexOfID to find a record by its content.
    int IndexOf(IKjywrInfo* info) override;
    void Insert(int index, IKjywrInfo* info) override;
    void Last(ComPtr<IKjywrInfo>& out) override;
    int Remove(IKjywrInfo* info) override;
    // The TItems:: prefix is needed: without it the method would call itself without end. The same
    // holds for Delete.
    void Clear() override { TItems::Clear(); }
    void Delete(int index) override { TItems::Delete(index); }
    int Add(IKjywrInfo* info) override;
    // Takes the object as it comes, whereas the typed Add converts the record to its IInterface
    // cell first.
    int Add(IInterface* item) override { return TItems::Add(item); }
    int IndexOfID(std::int32_t id) override;
    // Compares in GBK without regard to case and scans from the front, so the cost grows with the
    // list; keep the index if several steps need it, but only until the list changes.
    int IndexOfBM(const std::string& code) override;

private:
    // The one place where a cell is turned back into a record. It returns a counted reference, and
    // none when the cell holds no IKjywrInfo, so callers test the result before using it.
    ComPtr<IKjywrInfo> at(int index) const;
};

// Creators the global-variables service uses; the owner outlives the objects.
ComPtr<IKjywrInfo> NewKjywrInfoObject(IGlobalVars& owner);
// Returns an empty list; the owner argument is not used by the implementation.
ComPtr<IKjywrInfos> NewKjywrInfosObject(IGlobalVars& owner);

}  // namespace qwt
