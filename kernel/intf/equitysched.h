#pragma once
// The equity-transfer schedule (the individual shareholders' equity-transfer information sheet)
// that two income families carry alike: one schedule record per equity-transfer income record of
// the month with the invested enterprise's data, and under it the detail lines, each pairing the
// transferor's side (CRF_) with one transferee (SRF_). A family names its own interfaces on these
// (kernel/intf/nonressched.h for non-resident income) with its own identities.
//
// Amounts are Currency, dates TDateTime (0 or -657434, the date 0100-01-01, for none).
// Verify takes a key-value text; "CHECK=ALL" runs every rule, otherwise the first failure stops.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// Fill states of a schedule list.
inline constexpr std::int32_t kGQZRStateUnfilled = 1;    // no record has a detail line
inline constexpr std::int32_t kGQZRStateFilled = 2;      // every record has one
inline constexpr std::int32_t kGQZRStateIncomplete = 3;  // some have, some not
inline constexpr std::int32_t kGQZRStateEmpty = 4;       // no records

// The transferee of a detail line (SRF_SRFLX).
inline constexpr std::int32_t kTransfereePerson = 1;
inline constexpr std::int32_t kTransfereeOrganisation = 2;
// The transferee's tie to the transferor (SRF_YGQCRFGX): immediate family, or not.
inline constexpr std::int32_t kTransfereeFamily = 1;
inline constexpr std::int32_t kTransfereeNotFamily = 2;
// Who declares a record's return (GQZRGRSDSSBLX).
inline constexpr std::int32_t kEquityAgentDeclares = 0;
inline constexpr std::int32_t kEquityEnterpriseDeclares = 1;

// A natural-person transferee has no province of its own to choose.
inline bool IsTransfereePerson(std::int32_t srflx) { return srflx == kTransfereePerson; }
// An organisation transferee of a return the agent declares withholds as the agent: the line
// carries the agent's code and name.
inline bool TransfereeIsTheAgent(std::int32_t srflx, std::int32_t sblx) {
    return srflx == kTransfereeOrganisation && sblx == kEquityAgentDeclares;
}

// One detail line; the same identity in every family.
struct IGQZR_MXItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{63CB652E-43A3-479F-AC23-F4703EEA4FEA}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetGQZRWYID(std::string& out) = 0;
    virtual void GetCRF_ZRHTBH(std::string& out) = 0;  // contract number
    virtual Currency GetCRF_GQZRFE() = 0;              // share transferred
    virtual Currency GetCRF_ZRGQZQYZGFBZ() = 0;        // percentage of the enterprise's shares
    virtual Currency GetCRF_GQZRHTXYJG() = 0;          // contract price
    virtual Currency GetCRF_GQYZ() = 0;                // acquisition value
    virtual Currency GetCRF_XGHLSF() = 0;              // reasonable taxes and fees
    virtual bool GetCRF_SFFQDYNS() = 0;                // paid in instalments
    virtual void GetCRF_BABH(std::string& out) = 0;    // filing number of the instalments
    virtual void GetCRF_BZ(std::string& out) = 0;
    virtual void GetSRF_KJYWRBM(std::string& out) = 0;  // transferee's taxpayer number or credit code
    virtual void GetSRF_KJYWRMC(std::string& out) = 0;  // transferee's name
    virtual void GetSRF_BZ(std::string& out) = 0;
    virtual std::int32_t GetSRF_SRFLX() = 0;     // 1 natural person, 2 organisation
    virtual std::int32_t GetSRF_YGQCRFGX() = 0;  // 1 immediate family, else not
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetGQZRWYID(const std::string& v) = 0;
    virtual void SetCRF_ZRHTBH(const std::string& v) = 0;
    virtual void SetCRF_GQZRFE(Currency v) = 0;
    virtual void SetCRF_ZRGQZQYZGFBZ(Currency v) = 0;
    virtual void SetCRF_GQZRHTXYJG(Currency v) = 0;
    virtual void SetCRF_GQYZ(Currency v) = 0;
    virtual void SetCRF_XGHLSF(Currency v) = 0;
    virtual void SetCRF_SFFQDYNS(bool v) = 0;
    virtual void SetCRF_BABH(const std::string& v) = 0;
    virtual void SetCRF_BZ(const std::string& v) = 0;
    virtual void SetSRF_KJYWRBM(const std::string& v) = 0;
    virtual void SetSRF_KJYWRMC(const std::string& v) = 0;
    virtual void SetSRF_BZ(const std::string& v) = 0;
    virtual void SetSRF_SRFLX(std::int32_t v) = 0;
    virtual void SetSRF_YGQCRFGX(std::int32_t v) = 0;
    virtual bool Verify(const std::string& params, std::string& message) = 0;
    virtual bool IsEqual(IGQZR_MXItem* other) = 0;
    virtual void GetSRF_SZSF(std::string& out) = 0;  // transferee's province
    virtual void SetSRF_SZSF(const std::string& v) = 0;

protected:
    ~IGQZR_MXItem() = default;
};

struct IGQZR_MXItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{0224C96D-E73F-436C-8BF8-5679FE09D604}");
    using Parent = IItems;
    using IItems::Add;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IGQZR_MXItem>& out) = 0;
    virtual void SetItem(int index, IGQZR_MXItem* item) = 0;
    virtual int Add(IGQZR_MXItem* item) = 0;
    virtual int IndexOf(IGQZR_MXItem* item) = 0;  // that very object, or -1
    // A new list holding (not copying) the lines whose GQZRWYID equals wyid exactly.
    virtual void SelectByWYID(const std::string& wyid, ComPtr<IGQZR_MXItems>& out) = 0;
    virtual bool IsEqual(IGQZR_MXItems* other) = 0;
    virtual void Assign(IGQZR_MXItems* source) = 0;  // a deep copy; none leaves the list empty

protected:
    ~IGQZR_MXItems() = default;
};

// The transferor's and the transferee's side as records of their own; carried for the views,
// neither loaded nor saved.
struct IGQZR_TransferorItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{7D0E5A61-2C4B-4F8E-9B3A-1E6F2D8C4A01}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetGQZRWYID(std::string& out) = 0;
    virtual void GetZRHTBH(std::string& out) = 0;
    virtual Currency GetGQZRFE() = 0;
    virtual Currency GetZRGQZQYZGFBZ() = 0;
    virtual Currency GetGQZRHTXYJG() = 0;
    virtual Currency GetGQYZ() = 0;
    virtual Currency GetXGHLSF() = 0;
    virtual bool GetSFFQDYNS() = 0;
    virtual void GetBABH(std::string& out) = 0;
    virtual void GetBZ(std::string& out) = 0;
    virtual bool Verify(const std::string& params, std::string& message) = 0;
    virtual bool IsEqual(IGQZR_TransferorItem* other) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetGQZRWYID(const std::string& v) = 0;
    virtual void SetZRHTBH(const std::string& v) = 0;
    virtual void SetGQZRFE(Currency v) = 0;
    virtual void SetZRGQZQYZGFBZ(Currency v) = 0;
    virtual void SetGQZRHTXYJG(Currency v) = 0;
    virtual void SetGQYZ(Currency v) = 0;
    virtual void SetXGHLSF(Currency v) = 0;
    virtual void SetSFFQDYNS(bool v) = 0;
    virtual void SetBABH(const std::string& v) = 0;
    virtual void SetBZ(const std::string& v) = 0;

protected:
    ~IGQZR_TransferorItem() = default;
};

struct IGQZR_TransfereeItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{7D0E5A61-2C4B-4F8E-9B3A-1E6F2D8C4A02}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetGQZRWYID(std::string& out) = 0;
    virtual void GetZRHTBH(std::string& out) = 0;
    virtual std::int32_t GetSRFLX() = 0;
    virtual void GetKJYWRBM(std::string& out) = 0;
    virtual void GetKJYWRMC(std::string& out) = 0;
    virtual std::int32_t GetYGQCRFGX() = 0;
    virtual void GetBZ(std::string& out) = 0;
    virtual bool Verify(const std::string& params, std::string& message) = 0;
    virtual bool IsEqual(IGQZR_TransfereeItem* other) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetGQZRWYID(const std::string& v) = 0;
    virtual void SetZRHTBH(const std::string& v) = 0;
    virtual void SetSRFLX(std::int32_t v) = 0;
    virtual void SetKJYWRBM(const std::string& v) = 0;
    virtual void SetKJYWRMC(const std::string& v) = 0;
    virtual void SetYGQCRFGX(std::int32_t v) = 0;
    virtual void SetBZ(const std::string& v) = 0;

protected:
    ~IGQZR_TransfereeItem() = default;
};

struct IGQZR_TransferorItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{7D0E5A61-2C4B-4F8E-9B3A-1E6F2D8C4A03}");
    using Parent = IItems;
    using IItems::Add;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IGQZR_TransferorItem>& out) = 0;
    virtual int Add(IGQZR_TransferorItem* item) = 0;
    virtual void SelectByWYID(const std::string& wyid, ComPtr<IGQZR_TransferorItems>& out) = 0;
    virtual bool IsEqual(IGQZR_TransferorItems* other) = 0;
    virtual void Assign(IGQZR_TransferorItems* source) = 0;
    virtual void SetItem(int index, IGQZR_TransferorItem* item) = 0;

protected:
    ~IGQZR_TransferorItems() = default;
};

struct IGQZR_TransfereeItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{7D0E5A61-2C4B-4F8E-9B3A-1E6F2D8C4A04}");
    using Parent = IItems;
    using IItems::Add;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IGQZR_TransfereeItem>& out) = 0;
    virtual int Add(IGQZR_TransfereeItem* item) = 0;
    virtual void SelectByWYID(const std::string& wyid, ComPtr<IGQZR_TransfereeItems>& out) = 0;
    virtual bool IsEqual(IGQZR_TransfereeItems* other) = 0;
    virtual void Assign(IGQZR_TransfereeItems* source) = 0;
    virtual void SetItem(int index, IGQZR_TransfereeItem* item) = 0;

protected:
    ~IGQZR_TransfereeItems() = default;
};

// One schedule record. NSRID is kept as a link to the staff register's payee: setting it looks
// the payee up, reading it (and GH, XM, ZZLX, ZZHM, NSRSBH) gives the linked payee's value or empty.
struct IGQZR_Item : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{7D0E5A61-2C4B-4F8E-9B3A-1E6F2D8C4A05}");
    using Parent = IBusinessObject;
    using IBusinessObject::CopyFrom;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetGQZRWYID(std::string& out) = 0;  // WYID of the income record
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void GetGH(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetNSRSBH(std::string& out) = 0;
    virtual std::int32_t GetGQZRGRSDSSBLX() = 0;  // 0 the agent declares, 1 the invested enterprise
    virtual void GetBTZQYKJYWRBM(std::string& out) = 0;
    virtual void GetBTZQYMC(std::string& out) = 0;
    virtual void GetBTZQYDJXH(std::string& out) = 0;
    virtual Currency GetBTZQYZCZB() = 0;
    virtual TDateTime GetGQZRSJ() = 0;
    virtual Currency GetZRSQYZMJZCJE() = 0;
    virtual Currency GetSSZB() = 0;
    virtual Currency GetZBGJ() = 0;
    virtual Currency GetYYGJ() = 0;
    virtual Currency GetWFPLR() = 0;
    virtual Currency GetQTZCJE() = 0;
    virtual Currency GetYYGDZCDQYZRSJZCGYJZ() = 0;
    virtual std::int32_t GetTag() = 0;
    virtual void GetTransferors(ComPtr<IGQZR_TransferorItems>& out) = 0;
    virtual void GetTransferees(ComPtr<IGQZR_TransfereeItems>& out) = 0;
    virtual bool Verify(const std::string& params, std::string& message) = 0;
    virtual void Clone(ComPtr<IGQZR_Item>& out) = 0;
    virtual bool IsEqual(IGQZR_Item* other) = 0;
    // The published properties (NSRID relinks the payee), then a deep copy of the details.
    virtual void CopyFrom(IGQZR_Item* source) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetGQZRWYID(const std::string& v) = 0;
    virtual void SetNsrItem(INsrItem* item) = 0;
    virtual void SetGQZRGRSDSSBLX(std::int32_t v) = 0;
    virtual void SetBTZQYKJYWRBM(const std::string& v) = 0;
    virtual void SetBTZQYMC(const std::string& v) = 0;
    virtual void SetBTZQYDJXH(const std::string& v) = 0;
    virtual void SetBTZQYZCZB(Currency v) = 0;
    virtual void SetGQZRSJ(TDateTime v) = 0;
    virtual void SetZRSQYZMJZCJE(Currency v) = 0;
    virtual void SetSSZB(Currency v) = 0;
    virtual void SetZBGJ(Currency v) = 0;
    virtual void SetYYGJ(Currency v) = 0;
    virtual void SetWFPLR(Currency v) = 0;
    virtual void SetQTZCJE(Currency v) = 0;
    virtual void SetYYGDZCDQYZRSJZCGYJZ(Currency v) = 0;
    virtual void SetTag(std::int32_t v) = 0;
    virtual void SetTransferors(IGQZR_TransferorItems* v) = 0;
    virtual void SetTransferees(IGQZR_TransfereeItems* v) = 0;
    virtual void GetMXItems(ComPtr<IGQZR_MXItems>& out) = 0;  // the held list
    virtual void SetMXItems(IGQZR_MXItems* v) = 0;

protected:
    ~IGQZR_Item() = default;
};

struct IGQZR_Items : virtual IItems {
    static constexpr Guid IID = Guid::parse("{7D0E5A61-2C4B-4F8E-9B3A-1E6F2D8C4A06}");
    using Parent = IItems;
    using IItems::Add;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IGQZR_Item>& out) = 0;
    virtual std::int32_t GetFillState() = 0;
    virtual int Add(IGQZR_Item* item) = 0;
    virtual void FindByWYID(const std::string& wyid, ComPtr<IGQZR_Item>& out) = 0;
    virtual int IndexOfWYID(const std::string& wyid) = 0;
    virtual std::int32_t GetPersonCount() = 0;  // distinct NSRID, ignoring case
    virtual void SetItem(int index, IGQZR_Item* item) = 0;

protected:
    ~IGQZR_Items() = default;
};

// The month's schedule of the current agent. Integer results: 0 done, -1 failed with the reason
// in the error information (code 1 a message, 1000001 a caught exception); SaveObjects answers 1
// when only some records were saved. A null progress view is allowed.
struct IGQZRFB_Manager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{7D0E5A61-2C4B-4F8E-9B3A-1E6F2D8C4A07}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void GetItems(ComPtr<IGQZR_Items>& out) = 0;      // one record per current income record
    virtual void GetLostItems(ComPtr<IGQZR_Items>& out) = 0;  // stored records without one
    virtual std::int32_t GetCanDeclare() = 0;                 // 1; loads an empty schedule first
    virtual bool Init(std::int32_t ignored, IProgressView* progress) = 0;
    virtual void NewItem(ComPtr<IGQZR_Item>& out) = 0;
    virtual void NewItems(ComPtr<IGQZR_Items>& out) = 0;
    virtual void NewTransferorItem(ComPtr<IGQZR_TransferorItem>& out) = 0;
    virtual void NewTransfereeItem(ComPtr<IGQZR_TransfereeItem>& out) = 0;
    // Replaces (or with remove, deletes) the record's row and all its detail lines at once.
    virtual std::int32_t SaveObject(IGQZR_Item* item, bool remove) = 0;
    virtual std::int32_t SaveObjects(IGQZR_Items* items, bool remove, IProgressView* progress) = 0;
    // One information workbook per record of the held schedule into folder (created when missing).
    virtual std::int32_t ExportObjects(IGQZR_Items* ignoredItems, const std::string& folder,
                                       std::int32_t ignored, IProgressView* progress) = 0;
    // Clear (of IBusinessObject) empties the lists: the next use loads the month anew.
    virtual void NewMXItem(ComPtr<IGQZR_MXItem>& out) = 0;

protected:
    ~IGQZRFB_Manager() = default;
};

}  // namespace qwt
