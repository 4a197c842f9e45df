#pragma once
// Non-resident income: the exemption schedule, the treaty-benefit schedule and their manager;
// the equity-transfer schedule under this family's identities (kernel/intf/equitysched.h).
//
// The exemption lines and payee summaries are the withholding family's records
// (kernel/intf/schedjm.h) under this family's identities: an IQWT_FJM_JMItem is an
// IQWT_JMItem, and so on, so that the code the two families share reads both. JMFS 0 is a
// reduction of tax (the income records' JMSE), 1 exempt income (their MSSD). Fill states are
// those of schedjm.h (1 unfilled, 2 filled, 3 inconsistent, 4 nothing to fill).
//
// A treaty item is one income record with a treaty reduction (XDJM) and the treaty details the
// agent fills for it; its amounts always stay the income record's.
//
// Integer results: 0 done, -1 failed with the reason in the error information (code 1 a message
// for the user, 2 the path of a report file, 1000001 a caught exception). A null progress view is
// allowed everywhere. Operations never throw across the interface.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/equitysched.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/rtl/currency.h"

namespace qwt {

struct IQWT_FJM_JMItem : virtual IQWT_JMItem {
    static constexpr Guid IID = Guid::parse("{F5DA008D-1019-4C53-BCA9-E8EE72955447}");
    using Parent = IQWT_JMItem;

protected:
    ~IQWT_FJM_JMItem() = default;
};

struct IQWT_FJM_JMItems : virtual IQWT_JMItems {
    static constexpr Guid IID = Guid::parse("{590DA4E7-2BD1-416F-BFA2-470151EBD57A}");
    using Parent = IQWT_JMItems;

protected:
    ~IQWT_FJM_JMItems() = default;
};

struct IQWT_FJM_JMSummary : virtual IQWT_JMSummary {
    static constexpr Guid IID = Guid::parse("{5676702C-C3BB-4A34-B798-81E3258C8E8B}");
    using Parent = IQWT_JMSummary;

protected:
    ~IQWT_FJM_JMSummary() = default;
};

struct IQWT_FJM_JMSummarys : virtual IQWT_JMSummarys {
    static constexpr Guid IID = Guid::parse("{24BDEAFD-BC6E-4A53-8A50-FAA481657FAE}");
    using Parent = IQWT_JMSummarys;
    // Clears the list, then appends a deep copy of every source summary.
    virtual void CopyFrom(IQWT_JMSummarys* source) = 0;

protected:
    ~IQWT_FJM_JMSummarys() = default;
};

// The filter of the manager's LoadObjects: GH, XM, ZZHM (substrings), ZZLX (equal) of the payee,
// JMFS (0 the reduction summaries, else the exempt ones) and TXZT (0 any, else that fill state).
struct IQWT_FJM_JMQueryCondition : virtual IQWT_JMQueryCondition {
    static constexpr Guid IID = Guid::parse("{27DFD4BE-A0D0-428C-AAC9-F1109BD49F22}");
    using Parent = IQWT_JMQueryCondition;

protected:
    ~IQWT_FJM_JMQueryCondition() = default;
};

struct IQWT_FJM_SSXDItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{50FEAEDB-2957-4B26-A3FF-F08974B2FEAF}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetFLDBID(std::string& out) = 0;  // WYID of a non-labour income record, else empty
    virtual void GetSDXM(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetXDNR(std::string& out) = 0;       // treaty content code
    virtual void GetXDGJDM(std::string& out) = 0;     // the payee's nationality; empty without a payee
    virtual void GetSSXDMCJTK(std::string& out) = 0;  // the dictionary's name of SSXDDM
    virtual Currency GetJMSE() = 0;                   // the income record's XDJM
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetNsrItem(INsrItem* item) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetFLDBID(const std::string& v) = 0;
    virtual void SetSDXM(const std::string& v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetXDNR(const std::string& v) = 0;
    virtual void SetSSXDMCJTK(const std::string& v) = 0;  // kept, never read back
    virtual void SetJMSE(Currency v) = 0;
    virtual void GetSSXDDM(std::string& out) = 0;
    virtual void GetSSXDTK(std::string& out) = 0;
    virtual void GetSSXDJMSXDM(std::string& out) = 0;
    virtual void GetSSXDJMXZDM(std::string& out) = 0;
    virtual void SetSSXDDM(const std::string& v) = 0;
    virtual void SetSSXDTK(const std::string& v) = 0;
    virtual void SetSSXDJMSXDM(const std::string& v) = 0;
    virtual void SetSSXDJMXZDM(const std::string& v) = 0;
    virtual std::int32_t GetTXZT() = 0;  // 2 when XDNR and SSXDDM are both filled, else 1
    virtual void GetDZYX(std::string& out) = 0;
    virtual void GetJMG_LXDH(std::string& out) = 0;
    virtual void GetJMG_LXDZ(std::string& out) = 0;
    virtual void GetJMG_MC(std::string& out) = 0;
    virtual void GetJMG_NSRSBH(std::string& out) = 0;
    virtual void GetJMG_YZBM(std::string& out) = 0;
    virtual void GetLXDZ_JD(std::string& out) = 0;
    virtual void GetLXDZ_QX(std::string& out) = 0;
    virtual void GetLXDZ_SHENG(std::string& out) = 0;
    virtual void GetLXDZ_SHI(std::string& out) = 0;
    virtual void GetLXDZ_XXDZ(std::string& out) = 0;
    virtual void GetSFQDZM(std::string& out) = 0;
    virtual void GetSM(std::string& out) = 0;
    virtual Currency GetSRE() = 0;
    virtual void GetYZBM(std::string& out) = 0;
    virtual void GetZCBH(std::string& out) = 0;
    virtual void SetZCBH(const std::string& v) = 0;
    virtual void SetDZYX(const std::string& v) = 0;
    virtual void SetJMG_LXDH(const std::string& v) = 0;
    virtual void SetJMG_LXDZ(const std::string& v) = 0;
    virtual void SetJMG_MC(const std::string& v) = 0;
    virtual void SetJMG_NSRSBH(const std::string& v) = 0;
    virtual void SetJMG_YZBM(const std::string& v) = 0;
    virtual void SetLXDZ_JD(const std::string& v) = 0;
    virtual void SetLXDZ_QX(const std::string& v) = 0;
    virtual void SetLXDZ_SHENG(const std::string& v) = 0;
    virtual void SetLXDZ_SHI(const std::string& v) = 0;
    virtual void SetLXDZ_XXDZ(const std::string& v) = 0;
    virtual void SetSFQDZM(const std::string& v) = 0;
    virtual void SetSM(const std::string& v) = 0;
    virtual void SetSRE(Currency v) = 0;
    virtual void SetYZBM(const std::string& v) = 0;
    virtual void GetJMG_DQ(std::string& out) = 0;
    virtual void SetJMG_DQ(const std::string& v) = 0;
    virtual void GetZWMC(std::string& out) = 0;
    virtual void SetZWMC(const std::string& v) = 0;
    virtual void GetLXDH(std::string& out) = 0;
    virtual void SetLXDH(const std::string& v) = 0;

protected:
    ~IQWT_FJM_SSXDItem() = default;
};

// A counted list of treaty items that shares its items (adding one item to two lists puts the
// same object in both).
struct IQWT_FJM_SSXDItems : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{BA743104-1BF6-49F6-AACD-BAAE917748F3}");
    using Parent = IInterface;
    virtual void GetItem(int index, ComPtr<IQWT_FJM_SSXDItem>& out) = 0;  // none outside the list
    virtual void Put(int index, IQWT_FJM_SSXDItem* item) = 0;
    virtual int Add(IQWT_FJM_SSXDItem* item) = 0;
    virtual void AddAll(IQWT_FJM_SSXDItems* source) = 0;
    virtual void Insert(IQWT_FJM_SSXDItem* item, int index) = 0;
    // The first entry of the same payee, agent, item, month and FLDBID; -1 when none.
    virtual int IndexOf(IQWT_FJM_SSXDItem* item) = 0;
    virtual void Delete(int index) = 0;
    virtual void Remove(IQWT_FJM_SSXDItem* item) = 0;
    virtual void Clear() = 0;
    virtual int Count() = 0;
    // Count and JMSE total of the entries whose fields equal the non-empty arguments.
    virtual void SumByTreaty(const std::string& xdnr, const std::string& xdgjdm, const std::string& ssxdmcjtk,
                             int& count, Currency& total) = 0;
    virtual void SumByArticle(const std::string& xdnr, const std::string& ssxddm, const std::string& ssxdtk,
                              const std::string& ssxdjmsxdm, const std::string& ssxdjmxzdm, int& count,
                              Currency& total) = 0;
    virtual std::int32_t GetVerifyState() = 0;  // the fill state of the list, from the items' TXZT

protected:
    ~IQWT_FJM_SSXDItems() = default;
};

// The month's exemption and treaty schedules of the current agent. One instance, made by the
// service factory. The lists handed out are the held objects.
struct IQWT_FJM_JMXXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{AB13F46D-58A5-46F5-877C-AC30164CC0C3}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void GetJSSummarys(ComPtr<IQWT_FJM_JMSummarys>& out) = 0;    // reductions (JMFS 0)
    virtual void GetMSSummarys(ComPtr<IQWT_FJM_JMSummarys>& out) = 0;    // exempt income (JMFS 1)
    virtual void GetSSXDItems(ComPtr<IQWT_FJM_SSXDItems>& out) = 0;      // treaty items
    virtual void GetZeroJMSummarys(ComPtr<IQWT_FJM_JMSummarys>& out) = 0;  // stored lines without an amount
    virtual void GetZeroSSXDItems(ComPtr<IQWT_FJM_SSXDItems>& out) = 0;    // stored details without a record
    // True when the schedules allow declaring the declaration manager's month; false with the
    // reason (code 1), also when that month cannot be loaded.
    virtual bool GetCanDeclare() = 0;
    // Loads the month; the same month and agent are kept unless params is "FORCEUPDATE".
    virtual std::int32_t Init(const std::string& sdyf, const std::string& params) = 0;
    virtual void NewJMItem(ComPtr<IQWT_FJM_JMItem>& out) = 0;
    virtual void NewJMItems(ComPtr<IQWT_FJM_JMItems>& out) = 0;
    virtual void NewJMSummary(ComPtr<IQWT_FJM_JMSummary>& out) = 0;
    virtual void NewJMSummarys(ComPtr<IQWT_FJM_JMSummarys>& out) = 0;
    virtual void NewSSXDItem(ComPtr<IQWT_FJM_SSXDItem>& out) = 0;
    virtual void NewSSXDItems(ComPtr<IQWT_FJM_SSXDItems>& out) = 0;
    virtual void NewJMQueryCondition(ComPtr<IQWT_FJM_JMQueryCondition>& out) = 0;
    // Fills list (made when none) with the held summaries, or treaty items, the condition selects.
    virtual std::int32_t LoadObjects(IQWT_FJM_JMQueryCondition* condition, ComPtr<IQWT_FJM_JMSummarys>& list,
                                     IPageInfo* page) = 0;
    virtual std::int32_t LoadSSXDObjects(IQWT_FJM_JMQueryCondition* condition, ComPtr<IQWT_FJM_SSXDItems>& list,
                                         IPageInfo* page) = 0;
    // Replaces a summary's stored lines and keeps the held list in step.
    virtual std::int32_t SaveObject(IQWT_FJM_JMSummary* summary, std::int32_t flag) = 0;
    // Every summary in one transaction; on success a non-empty message is a notice for the user.
    virtual std::int32_t SaveObjects(IQWT_FJM_JMSummarys* list, std::int32_t flag, IProgressView* progress) = 0;
    virtual std::int32_t SaveSSXDObject(IQWT_FJM_SSXDItem* item) = 0;
    virtual std::int32_t SaveSSXDObjects(IQWT_FJM_SSXDItems* list, std::int32_t flag, IProgressView* progress) = 0;
    // Removes the summaries that fail VerifyJMSummary, appending their messages to message.
    virtual std::int32_t VerifyJMSummarys(IQWT_FJM_JMSummarys* list, std::string& message) = 0;
    virtual std::int32_t VerifyJMSummary(IQWT_FJM_JMSummary* summary) = 0;
    // Reads a filled import workbook into list (made when none); saves nothing. On 0 the error
    // information holds code 2 with the report file's path.
    virtual std::int32_t ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_FJM_JMSummarys>& list,
                                          IProgressView* progress) = 0;
    virtual std::int32_t ExportTemplate(const std::string& fileName, IProgressView* progress) = 0;
    // The printable report form of the three lists.
    virtual std::int32_t ExportObjects(IQWT_FJM_JMSummarys* jsList, IQWT_FJM_JMSummarys* msList,
                                       IQWT_FJM_SSXDItems* treaties, const std::string& fileName) = 0;
    virtual std::int32_t ClearZeroList() = 0;
    // Export kind 1: the report form; any other: the list in the import template's layout.
    virtual std::int32_t ExportObjects(IQWT_FJM_JMSummarys* jsList, IQWT_FJM_JMSummarys* msList,
                                       IQWT_FJM_SSXDItems* treaties, IExportInfo* info, IProgressView* progress) = 0;
    // The exempt-income lines of author's remuneration the system proposes for the month.
    virtual void GetNeedAutoCreateJMItemsForGCSD(const std::string& sdyf, ComPtr<IQWT_FJM_JMItems>& out) = 0;
    virtual std::int32_t SaveAutoCreateJMItemsForGCSD(IQWT_FJM_JMItems* items, IProgressView* progress) = 0;

protected:
    ~IQWT_FJM_JMXXManager() = default;
};

// ---- the equity-transfer schedule ---------------------------------------------------------------
// The shared schedule (kernel/intf/equitysched.h) under the non-resident identities; the two
// side records also carry the stamp duty YHS here.

struct IFJM_GQZR_Item : virtual IGQZR_Item {
    static constexpr Guid IID = Guid::parse("{CB213E66-3F26-4AD0-A074-F6DEDD217917}");
    using Parent = IGQZR_Item;

protected:
    ~IFJM_GQZR_Item() = default;
};

struct IFJM_GQZR_Items : virtual IGQZR_Items {
    static constexpr Guid IID = Guid::parse("{154D8065-5AEE-4139-9642-B002CBF4244C}");
    using Parent = IGQZR_Items;

protected:
    ~IFJM_GQZR_Items() = default;
};

struct IFJM_GQZR_TRANSFEROR_Item : virtual IGQZR_TransferorItem {
    static constexpr Guid IID = Guid::parse("{C506C214-30F6-4A61-80D3-6F0FF5C27578}");
    using Parent = IGQZR_TransferorItem;
    virtual Currency GetYHS() = 0;  // stamp duty
    virtual void SetYHS(Currency v) = 0;

protected:
    ~IFJM_GQZR_TRANSFEROR_Item() = default;
};

struct IFJM_GQZR_TRANSFEROR_Items : virtual IGQZR_TransferorItems {
    static constexpr Guid IID = Guid::parse("{FFC58063-375A-4D12-95D3-1FC9DB1C94EB}");
    using Parent = IGQZR_TransferorItems;

protected:
    ~IFJM_GQZR_TRANSFEROR_Items() = default;
};

struct IFJM_GQZR_TRANSFEREE_Item : virtual IGQZR_TransfereeItem {
    static constexpr Guid IID = Guid::parse("{54642D0C-AEE0-4816-B98C-C27E54736287}");
    using Parent = IGQZR_TransfereeItem;
    virtual Currency GetYHS() = 0;  // stamp duty
    virtual void SetYHS(Currency v) = 0;

protected:
    ~IFJM_GQZR_TRANSFEREE_Item() = default;
};

struct IFJM_GQZR_TRANSFEREE_Items : virtual IGQZR_TransfereeItems {
    static constexpr Guid IID = Guid::parse("{6B4A08E3-2FD0-4A0A-94D2-A505633C7D08}");
    using Parent = IGQZR_TransfereeItems;

protected:
    ~IFJM_GQZR_TRANSFEREE_Items() = default;
};

// The month is the non-resident declaration manager's; the source is the equity-transfer income
// records of QWT_FJM_FLDSDB; tables QWT_FJM_GQZRFB and QWT_FJM_GQZR_MXB.
struct IFJM_GQZRFB_Manager : virtual IGQZRFB_Manager {
    static constexpr Guid IID = Guid::parse("{F8B20374-0CC2-450D-8B65-AC6D7A8DC306}");
    using Parent = IGQZRFB_Manager;

protected:
    ~IFJM_GQZRFB_Manager() = default;
};

}  // namespace qwt
