/*
 * Declares the contracts through which a screen loads what an agent owes, pays it by agreement and
 * follows the result. A query condition goes into the service and a list of batches comes out;
 * that list, with one chosen agreement, goes back in to be paid, and a feedback call later settles
 * what is still in process. Bank vouchers take a second path: a voucher ties a declaration record
 * to a payer account and is then printed, exported or cancelled. The service itself carries the
 * state shared between calls, namely the error information and the payment model. Records and
 * lists are handed round by reference, so a change made by one holder is seen by the others.
 */
#pragma once
// The agreement-deduction payment service and its records: payable declaration batches with their
// arrears lines, the agent's three-party agreements, payer bank accounts, bank-side vouchers and
// the batch filter. Integer results: 0 done, -1 failed with the reason in the service's error
// information, other values as each operation says. A null progress view is allowed everywhere.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// Forward declarations are enough here because the header only names these types in pointers and
// ComPtr references. Code that calls through such a pointer must include the header that defines
// the type, such as paycert.h for the certificates.
struct IQWT_DeclareInfo;
struct ITaxPayK7XYItem;
// Declared ahead because a batch hands out its line list and its agreement before either type is
// defined further down.
struct ITaxPayK7ZSPMItems;
// The tax payment certificate and its list belong to the certificate download.
struct ITaxPayJSPZItem;
struct ITaxPayJSPZItems;

// Payment status of a batch (JKZT) and of a declaration (KKFKBZ).
enum PayStatus : std::int32_t {
    // These numbers are not the certificate's state codes with the zero dropped: 1 means paid
    // here, while the certificate's text "01" means not paid and "02" paid. Never convert one into
    // the other by parsing the digits.
    PayNone = 0,        // 未缴款
    PayDone = 1,        // 缴款成功
    PayFailed = 2,      // 缴款失败
    PayNothing = 3,     // 无需缴款
    PayFrozen = 4,      // 缴款已冻结
    // The enum is unscoped with a 32-bit base, so a constant passes straight into SetJKZT, but the
    // plain integer from GetJKZT needs a cast to become a PayStatus.
    PayPending = 5,     // 处理中
    // The last code that GetJKZTMC can name. A new status 7 would show as empty text until that
    // operation learns it too.
    PayUnclear = 6,     // 状态不明
};

// One payable declaration batch (a row of JKZB) with its arrears lines.
struct ITaxPayK7PCItem : virtual IBusinessObject {
    // The identity by which this interface is asked for at run time. Changing one digit leaves the
    // code compiling, but components built with the old value no longer find the interface.
    static constexpr Guid IID = Guid::parse("{0AF6943D-EA6D-4AD3-AAEF-3CDA04433F25}");
    using Parent = IBusinessObject;
    // Texts come back through an out parameter and numbers and dates as results. The same pattern
    // runs through all the records below.
    virtual void GetBBLB(std::string& out) = 0;
    virtual void GetDZSPHM(std::string& out) = 0;
    virtual TDateTime GetJKQX() = 0;
    virtual void GetKKFHDM(std::string& out) = 0;
    virtual void GetKKFHMC(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual Currency GetSJSE() = 0;
    virtual TDateTime GetSKSSQ_Q() = 0;
    virtual TDateTime GetSKSSQ_Z() = 0;
    // There is no setter for the list. To change the arrears lines, edit the list obtained here;
    // the batch and everyone else holding it then see the change.
    virtual void GetZSPMItems(ComPtr<ITaxPayK7ZSPMItems>& out) = 0;  // the batch's own list, never replaced
    virtual void GetWYSBH(std::string& out) = 0;
    virtual Currency GetYBTSE() = 0;
    // A date value, whereas the certificate's GetJKRQ gives text, so comparing the two needs a
    // conversion first.
    virtual TDateTime GetJKRQ() = 0;
    virtual std::int32_t GetJKZT() = 0;
    virtual void GetJKXX(std::string& out) = 0;
    virtual void GetYZPZXH(std::string& out) = 0;
    virtual Currency GetSJSEHZ() = 0;
    virtual Currency GetYBTSEHZ() = 0;
    virtual std::int32_t GetKKFKTBBZ() = 0;
    // This number is the batch's only link to its agreement. GetSFXY resolves it again at each
    // read, so two reads may give two different objects; keep the first result in a local when
    // several fields must agree.
    virtual void GetSFXYH(std::string& out) = 0;
    // The agent's agreement of the batch's SFXYH, loaded afresh at each read; none when absent.
    virtual void GetSFXY(ComPtr<ITaxPayK7XYItem>& out) = 0;
    virtual void SetBBLB(const std::string& v) = 0;
    virtual void SetDZSPHM(const std::string& v) = 0;
    virtual void SetJKQX(TDateTime v) = 0;
    virtual void SetKKFHDM(const std::string& v) = 0;
    virtual void SetKKFHMC(const std::string& v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetSJSE(Currency v) = 0;
    virtual void SetSKSSQ_Q(TDateTime v) = 0;
    virtual void SetSKSSQ_Z(TDateTime v) = 0;
    virtual void SetWYSBH(const std::string& v) = 0;
    virtual void SetYBTSE(Currency v) = 0;
    virtual void SetJKRQ(TDateTime v) = 0;
    // Takes a plain integer, so the compiler does not stop a value outside PayStatus. With 9, for
    // example, GetJKZTMC has no name and the status shows blank.
    virtual void SetJKZT(std::int32_t v) = 0;
    virtual void SetJKXX(const std::string& v) = 0;
    virtual void SetYZPZXH(const std::string& v) = 0;
    virtual void SetSJSEHZ(Currency v) = 0;
    virtual void SetYBTSEHZ(Currency v) = 0;
    virtual void SetKKFKTBBZ(std::int32_t v) = 0;
    // Setting a new number redirects the next GetSFXY; an agreement object fetched earlier stays
    // the old one.
    virtual void SetSFXYH(const std::string& v) = 0;
    // The name of a status code 0..6; empty text for any other code.
    virtual void GetJKZTMC(std::int32_t status, std::string& out) = 0;
    virtual void GetYBLSH(std::string& out) = 0;
    virtual void SetYBLSH(const std::string& v) = 0;
    virtual void GetSBXH(std::string& out) = 0;
    virtual void SetSBXH(const std::string& v) = 0;
    virtual std::int32_t GetQDSY() = 0;  // always 1
    // The value passed does not come back: after SetQDSY(0), GetQDSY still answers 1.
    virtual void SetQDSY(std::int32_t v) = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile.
    // Lifetime is governed by reference counts, which ComPtr keeps. The other interfaces here
    // close the same way.
    ~ITaxPayK7PCItem() = default;
};

// One arrears line of a batch (a row of JKMX).
struct ITaxPayK7ZSPMItem : virtual IBusinessObject {
    // The base is inherited virtually, so an implementing class that combines several interfaces
    // has a single IBusinessObject. The price is that static_cast cannot go from that base down to
    // this type; ask for the interface by its IID instead.
    static constexpr Guid IID = Guid::parse("{B2E11249-96BC-4126-99C3-E6676F6E7633}");
    using Parent = IBusinessObject;
    virtual TDateTime GetJKQX() = 0;
    virtual Currency GetSJSE() = 0;
    virtual void GetSKGKDM(std::string& out) = 0;
    virtual TDateTime GetSKSSQ_Q() = 0;
    virtual TDateTime GetSKSSQ_Z() = 0;
    virtual Currency GetSL() = 0;
    virtual void GetWYSBH(std::string& out) = 0;
    virtual Currency GetYBTSE() = 0;
    // The integer key that IndexOfYZPZMXXH searches for. Do not confuse it with YZPZXH, which is
    // text and is the key by which a batch is found.
    virtual std::int32_t GetYZPZMXXH() = 0;
    virtual void GetYZPZXH(std::string& out) = 0;
    virtual void GetZSPMDM(std::string& out) = 0;
    virtual void GetZSPMMC(std::string& out) = 0;
    virtual void GetZSSWJGDM(std::string& out) = 0;
    virtual void GetZSXMDM(std::string& out) = 0;
    virtual void GetZSXMMC(std::string& out) = 0;
    virtual void SetJKQX(TDateTime v) = 0;
    virtual void SetSJSE(Currency v) = 0;
    virtual void SetSKGKDM(const std::string& v) = 0;
    virtual void SetSKSSQ_Q(TDateTime v) = 0;
    virtual void SetSKSSQ_Z(TDateTime v) = 0;
    virtual void SetSL(Currency v) = 0;
    virtual void SetWYSBH(const std::string& v) = 0;
    virtual void SetYBTSE(Currency v) = 0;
    virtual void SetYZPZMXXH(std::int32_t v) = 0;
    virtual void SetYZPZXH(const std::string& v) = 0;
    virtual void SetZSPMDM(const std::string& v) = 0;
    virtual void SetZSPMMC(const std::string& v) = 0;
    virtual void SetZSSWJGDM(const std::string& v) = 0;
    virtual void SetZSXMDM(const std::string& v) = 0;
    virtual void SetZSXMMC(const std::string& v) = 0;
    virtual void GetSKSSSWJGDM(std::string& out) = 0;
    virtual void GetSKSSSWJGMC(std::string& out) = 0;
    virtual void SetSKSSSWJGDM(const std::string& v) = 0;
    virtual void SetSKSSSWJGMC(const std::string& v) = 0;
    virtual Currency GetZNJ() = 0;
    virtual Currency GetZNTS() = 0;
    virtual void GetVERSION(std::string& out) = 0;
    virtual void SetZNJ(Currency v) = 0;
    virtual void SetZNTS(Currency v) = 0;
    virtual void SetVERSION(const std::string& v) = 0;
    virtual void GetSKZLDM(std::string& out) = 0;
    virtual void SetSKZLDM(const std::string& v) = 0;
    virtual void GetSBXH(std::string& out) = 0;
    virtual void SetSBXH(const std::string& v) = 0;

protected:
    ~ITaxPayK7ZSPMItem() = default;
};

// One three-party deduction agreement of the agent (a row of SFXY).
struct ITaxPayK7XYItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{1A28C272-4E6C-4AA1-8136-2B29EE55321B}");
    using Parent = IBusinessObject;
    virtual void GetDJXH(std::string& out) = 0;
    virtual void GetJKZH(std::string& out) = 0;
    virtual void GetJKZHMC(std::string& out) = 0;
    virtual void GetKHYHHH(std::string& out) = 0;
    virtual void GetPKBZ(std::string& out) = 0;
    virtual void GetQSYHHH(std::string& out) = 0;
    virtual void GetSFXYDJUUID(std::string& out) = 0;
    virtual void GetSFXYH(std::string& out) = 0;
    // Text, like SJTBSJ below, while GXSJ is a date value; the three cannot be compared directly.
    virtual void GetSFXYYZTGRQ(std::string& out) = 0;
    virtual void GetSFXYYZXX(std::string& out) = 0;
    virtual void GetSFXYZTDM(std::string& out) = 0;
    virtual void GetSJTBSJ(std::string& out) = 0;
    virtual void GetXZQHSZDM(std::string& out) = 0;
    virtual void GetYHHBDM(std::string& out) = 0;
    virtual void GetYHHBMC(std::string& out) = 0;
    virtual void GetYHYYWDDM(std::string& out) = 0;
    virtual void GetSKSSSWJGDM(std::string& out) = 0;
    virtual TDateTime GetGXSJ() = 0;
    // Derived, so it has no setter. The comparison is exact: "02" gives true, while "2", "02 "
    // with a trailing blank and an empty code all give false.
    virtual bool GetSFYX() = 0;  // valid: the status code is exactly "02"
    virtual void SetDJXH(const std::string& v) = 0;
    virtual void SetJKZH(const std::string& v) = 0;
    virtual void SetJKZHMC(const std::string& v) = 0;
    virtual void SetKHYHHH(const std::string& v) = 0;
    virtual void SetPKBZ(const std::string& v) = 0;
    virtual void SetQSYHHH(const std::string& v) = 0;
    virtual void SetSFXYDJUUID(const std::string& v) = 0;
    virtual void SetSFXYH(const std::string& v) = 0;
    virtual void SetSFXYYZTGRQ(const std::string& v) = 0;
    virtual void SetSFXYYZXX(const std::string& v) = 0;
    virtual void SetSFXYZTDM(const std::string& v) = 0;
    virtual void SetSJTBSJ(const std::string& v) = 0;
    virtual void SetSKSSSWJGDM(const std::string& v) = 0;
    virtual void SetXZQHSZDM(const std::string& v) = 0;
    virtual void SetYHHBDM(const std::string& v) = 0;
    virtual void SetYHHBMC(const std::string& v) = 0;
    virtual void SetYHYYWDDM(const std::string& v) = 0;
    virtual void SetGXSJ(TDateTime v) = 0;
    virtual void GetSKSSSWJGMC(std::string& out) = 0;
    virtual void SetSKSSSWJGMC(const std::string& v) = 0;

protected:
    ~ITaxPayK7XYItem() = default;
};

// One payer bank account.
struct ITaxPayK7YHXXItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{C3250084-936D-4B51-91F5-2F8BC45B5E4E}");
    using Parent = IBusinessObject;
    virtual void GetFKRMC(std::string& out) = 0;
    // The key of FindByFKRZH, which compares it exactly, so a blank or separator left inside the
    // stored number prevents a match.
    virtual void GetFKRZH(std::string& out) = 0;
    virtual void GetKHYHMC(std::string& out) = 0;
    virtual void SetFKRMC(const std::string& v) = 0;
    virtual void SetFKRZH(const std::string& v) = 0;
    virtual void SetKHYHMC(const std::string& v) = 0;

protected:
    ~ITaxPayK7YHXXItem() = default;
};

// The bank-side payment voucher of one declaration; it holds references to the declaration record
// and the payer account, not copies.
struct ITaxPayYHDJKPZItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{E75E477A-3F8C-4803-BA5D-2807E19C58A3}");
    using Parent = IBusinessObject;
    // Gives the shared declaration record itself; changing a field through it changes the record
    // for its other holders as well.
    virtual void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) = 0;
    virtual std::int32_t GetDYCS() = 0;
    virtual TDateTime GetDYSJ() = 0;
    virtual Currency GetSJJE() = 0;
    virtual void GetWYSBH(std::string& out) = 0;
    virtual void GetYHDZSPHM(std::string& out) = 0;
    // Takes a plain pointer and does not take over the caller's own reference: the voucher adds
    // one for itself.
    virtual void SetDeclareInfo(IQWT_DeclareInfo* v) = 0;
    virtual void SetDYCS(std::int32_t v) = 0;
    virtual void SetDYSJ(TDateTime v) = 0;
    virtual void SetSJJE(Currency v) = 0;
    virtual void SetWYSBH(const std::string& v) = 0;
    virtual void SetYHDZSPHM(const std::string& v) = 0;
    virtual void GetYHXX(ComPtr<ITaxPayK7YHXXItem>& out) = 0;
    // Several vouchers may share one account object, so editing the account through one voucher
    // shows in all of them. Set a separate object when they must differ.
    virtual void SetYHXX(ITaxPayK7YHXXItem* v) = 0;

protected:
    ~ITaxPayYHDJKPZItem() = default;
};

// The filter batches are loaded with. New: JKZT 0, months empty, SKJNFS empty; ClearCondition: JKZT -1,
// months empty, SKJNFS kept. JKZT 1 selects the paid batches, 5 those in process; other values
// filter nothing.
struct ITaxPayK7PCQueryCondition : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{C0E072C3-43C8-482E-8EC3-1A8604CFC881}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetJKZT() = 0;
    virtual void GetSDYF_Q(std::string& out) = 0;
    virtual void GetSDYF_Z(std::string& out) = 0;
    // A status value here is a filter and not a state. 0 does not select unpaid batches: a
    // condition with 0 loads paid and unpaid ones alike. FeedBack_YB may overwrite the value with
    // 5, so set it again before reusing the condition.
    virtual void SetJKZT(std::int32_t v) = 0;
    virtual void SetSDYF_Q(const std::string& v) = 0;
    virtual void SetSDYF_Z(const std::string& v) = 0;
    // Does not restore a new condition. Starting from JKZT 5 with SKJNFS filled, it leaves JKZT -1
    // and the same SKJNFS. For a fresh start take a new object from CreatePCQueryCondition.
    virtual void ClearCondition() = 0;  // the condition's Clear
    virtual void GetSKJNFS(std::string& out) = 0;
    // The value outlives ClearCondition, so it has to be set to empty text explicitly before an
    // unrelated query.
    virtual void SetSKJNFS(const std::string& v) = 0;

protected:
    ~ITaxPayK7PCQueryCondition() = default;
};

// Lists. IndexOf and Remove compare references; the look-ups compare fields exactly and give the
// first match (-1 or none when nothing matches). GetItem outside the list gives none.
struct ITaxPayK7PCItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{EC7235D5-90A7-49B4-A032-A64B940DD21D}");
    using Parent = IItems;
    using IItems::GetItem;
    // Finds the very object and not an equal one. A batch loaded a second time is a different
    // object and gives -1 even with the same WYSBH; use IndexOfWYSBH for that.
    virtual int IndexOf(ITaxPayK7PCItem* item) = 0;
    virtual int Remove(ITaxPayK7PCItem* item) = 0;
    virtual void AddNew(ComPtr<ITaxPayK7PCItem>& out) = 0;
    virtual int AddItem(ITaxPayK7PCItem* item) = 0;
    virtual void NewItem(ComPtr<ITaxPayK7PCItem>& out) = 0;
    // This overload would hide the untyped GetItem of IItems without the using declaration above.
    // The type of the out argument decides which one is called.
    virtual void GetItem(int index, ComPtr<ITaxPayK7PCItem>& out) = 0;
    // With the values "A", "B", "B", looking for "B" gives 1 and the third batch is never reached.
    // Passing an unchecked -1 on to GetItem yields no object, so test before using the result.
    virtual int IndexOfWYSBH(const std::string& wysbh) = 0;
    virtual int IndexOfYZPZXH(const std::string& yzpzxh) = 0;

protected:
    ~ITaxPayK7PCItems() = default;
};

// A batch hands out its own instance of this list, so adding or removing here alters that batch.
struct ITaxPayK7ZSPMItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{4948138C-505E-4EEC-BA8C-9180EA329B50}");
    using Parent = IItems;
    using IItems::GetItem;
    virtual int IndexOf(ITaxPayK7ZSPMItem* item) = 0;
    virtual int Remove(ITaxPayK7ZSPMItem* item) = 0;
    virtual void AddNew(ComPtr<ITaxPayK7ZSPMItem>& out) = 0;
    virtual int AddItem(ITaxPayK7ZSPMItem* item) = 0;
    virtual void NewItem(ComPtr<ITaxPayK7ZSPMItem>& out) = 0;
    virtual void GetItem(int index, ComPtr<ITaxPayK7ZSPMItem>& out) = 0;
    // The argument is the line's number and not its position: in a list of lines numbered 5 and 7,
    // searching for 7 gives 1.
    virtual int IndexOfYZPZMXXH(std::int32_t yzpzmxxh) = 0;

protected:
    ~ITaxPayK7ZSPMItems() = default;
};

struct ITaxPayK7XYItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{1AD91836-2BE1-4E82-A59D-C83AE4054084}");
    using Parent = IItems;
    using IItems::GetItem;
    virtual int IndexOf(ITaxPayK7XYItem* item) = 0;
    virtual int Remove(ITaxPayK7XYItem* item) = 0;
    virtual void AddNew(ComPtr<ITaxPayK7XYItem>& out) = 0;
    virtual int AddItem(ITaxPayK7XYItem* item) = 0;
    virtual void NewItem(ComPtr<ITaxPayK7XYItem>& out) = 0;
    virtual void GetItem(int index, ComPtr<ITaxPayK7XYItem>& out) = 0;
    virtual int IndexOfSFXYH(const std::string& sfxyh) = 0;
    // Several agreements may carry the same account, in which case only the first is found. Search
    // by SFXYH when one particular agreement is meant.
    virtual int IndexOfJKZH(const std::string& jkzh) = 0;
    // Two agreements with the same account name give the account of the first, so a name does not
    // identify an agreement.
    virtual void GetJKZHByJKZHMC(const std::string& jkzhmc, std::string& out) = 0;  // empty when none

protected:
    ~ITaxPayK7XYItems() = default;
};

// Has no typed operations for adding or removing; those go through the IItems base, where the
// compiler does not check that the object is an account.
struct ITaxPayK7YHXXItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{884709D1-6471-4EC8-99FB-5FFD8DF2F80E}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<ITaxPayK7YHXXItem>& out) = 0;
    virtual void SetItem(int index, ITaxPayK7YHXXItem* item) = 0;
    // Gives the account itself and not an index. The out pointer is empty when nothing matches and
    // must be tested before use.
    virtual void FindByFKRZH(const std::string& fkrzh, ComPtr<ITaxPayK7YHXXItem>& out) = 0;

protected:
    ~ITaxPayK7YHXXItems() = default;
};

// Offers no look-up by field, so finding the voucher of a given declaration means walking the
// list.
struct ITaxPayYHDJKPZItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{8244EF26-0958-4BC8-BC5D-B696601BB0A6}");
    using Parent = IItems;
    using IItems::GetItem;
    virtual void GetItem(int index, ComPtr<ITaxPayYHDJKPZItem>& out) = 0;
    virtual void AddNew(ComPtr<ITaxPayYHDJKPZItem>& out) = 0;
    virtual void NewItem(ComPtr<ITaxPayYHDJKPZItem>& out) = 0;

protected:
    ~ITaxPayYHDJKPZItems() = default;
};

// The agreement-deduction payment service, registered under its GUID by paycore.
struct ITaxPayK7Manager : virtual IBusinessObject {
    // Result codes differ between operations, so testing for -1 alone does not show that the tax
    // is paid: PayTax can answer 2 and PayTax_YB 1. Even 0 from PayTax_YB only says that the
    // senders returned 0; FeedBack_YB tells whether the batches are paid.
    static constexpr Guid IID = Guid::parse("{AC8AA490-78C3-457F-AE75-09C647DC0062}");
    using Parent = IBusinessObject;
    // Belongs to the service and not to a single call, so read it right after the call that
    // failed. The number comments here count the operations in order; a new one goes at the end,
    // because inserting it earlier shifts the virtual table for callers already built.
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;  // 1
    // The list is passed as a reference to the smart pointer, so the service can put another
    // object there. Read the list through this pointer afterwards and not through a copy taken
    // before.
    virtual std::int32_t LoadObjects(ITaxPayK7PCQueryCondition* condition, ComPtr<ITaxPayK7PCItems>& list,
                                     IProgressView* progress) = 0;
    virtual std::int32_t DownLoadXY(ComPtr<ITaxPayK7XYItems>& list, IProgressView* progress) = 0;
    // The agreement condition is not read by any caller of this system; pass none.
    virtual std::int32_t LoadXYObjects(ComPtr<ITaxPayK7XYItems>& list, IInterface* condition,
                                       IProgressView* progress) = 0;
    // Here the list precedes the condition, the reverse of LoadObjects.
    virtual std::int32_t DownLoadMX(ComPtr<ITaxPayK7PCItems>& list, ITaxPayK7PCQueryCondition* condition,
                                    IProgressView* progress) = 0;  // 5
    // 0 every batch paid, 2 some deduction partial, -1 failed or every deduction failed.
    virtual std::int32_t PayTax(ITaxPayK7XYItem* agreement, ComPtr<ITaxPayK7PCItems>& list,
                                IProgressView* progress) = 0;
    virtual std::int32_t FeedBack(ITaxPayK7PCQueryCondition* condition, IProgressView* progress) = 0;
    // A true result is the good answer here, while the integer operations report success with 0,
    // so the two kinds cannot share one style of test.
    virtual bool CanFeedBack() = 0;
    // The name is spelled this way in the contract; an implementation and its callers must use the
    // same spelling.
    virtual std::int32_t ExprotObjects(IExportInfo* info, IProgressView* progress) = 0;
    // The header shows interfaces only and no class to construct, so callers obtain new conditions
    // and lists from these Create operations.
    virtual void CreatePCQueryCondition(ComPtr<ITaxPayK7PCQueryCondition>& out) = 0;  // 10
    virtual void CreateXYItems(ComPtr<ITaxPayK7XYItems>& out) = 0;
    virtual void CreatePCItems(ComPtr<ITaxPayK7PCItems>& out) = 0;
    virtual std::int32_t PrintYHJKPZ(ITaxPayYHDJKPZItems* items, IProgressView* progress) = 0;
    virtual void CreateYHDJKPZItems(ComPtr<ITaxPayYHDJKPZItems>& out) = 0;
    // The condition is an untyped interface, so the compiler accepts any object, including a batch
    // condition; the argument order also differs from LoadXYObjects.
    virtual std::int32_t LoadTaxPayYHDJKPZObject(IInterface* condition, ComPtr<ITaxPayYHDJKPZItems>& list,
                                                 IProgressView* progress) = 0;  // 15
    // The result carries no information, so no caller may take 0 as proof that the amounts agree.
    virtual std::int32_t CompareYkjseWithHisDeclareInfo() = 0;  // always 0
    // payNeeded: whether anything of the period is left to pay.
    virtual std::int32_t AutoFeedBack(ITaxPayK7PCQueryCondition* condition, bool& payNeeded,
                                      IProgressView* progress) = 0;
    virtual std::int32_t ExportYHJKPZ(ITaxPayYHDJKPZItems* items, const std::string& fileName,
                                      IProgressView* progress) = 0;
    virtual std::int32_t CancelYHJKPZ(ITaxPayYHDJKPZItems* items, IProgressView* progress) = 0;
    // 0 every sender that ran returned 0, 1 otherwise, -1 failed before sending.
    virtual std::int32_t PayTax_YB(ITaxPayK7XYItem* agreement, ComPtr<ITaxPayK7PCItems>& list,
                                   IProgressView* progress) = 0;  // 20
    // 0 all paid, 1 some failed or unsettled, -1 every batch failed or nothing to ask. Without a
    // list the batches in process are loaded (the condition's JKZT becomes 5).
    virtual std::int32_t FeedBack_YB(ITaxPayK7PCQueryCondition* condition, ITaxPayK7PCItems* list,
                                     IProgressView* progress) = 0;
    virtual std::int32_t LoadXYObjectsEx(const std::string& kjywrid, ComPtr<ITaxPayK7XYItems>& list,
                                         IProgressView* progress, IInterface* condition) = 0;
    virtual void GetPayTaxModel(std::string& out) = 0;  // "SFXY" (default) or "YHD"
    // Changes the state of the service, so it affects whoever uses the same instance next. There
    // is no result to report an unknown text; pass exactly "SFXY" or "YHD".
    virtual void SetPayTaxModel(const std::string& model) = 0;
    virtual std::int32_t PrintYHJKPZ_Cloud(ITaxPayYHDJKPZItems* items, ITaxPayK7PCItems* batches,
                                           IProgressView* progress) = 0;  // 25
    // Cancels by certificate, one at a time, where CancelYHJKPZ takes a list of vouchers.
    virtual std::int32_t CancelYHJKPZ_Cloud(ITaxPayJSPZItem* certificate, IProgressView* progress) = 0;
    // Shares its name with an operation of the declaration families, which takes the declaration
    // record. Here the voucher is passed, and the declaration is reached through its
    // GetDeclareInfo.
    virtual std::int32_t GetTaxPaymentResult(ITaxPayYHDJKPZItem* voucher, IProgressView* progress) = 0;
    virtual std::int32_t ExportYHJKPZ_Cloud(ITaxPayYHDJKPZItems* items, ITaxPayK7PCItems* batches,
                                            const std::string& fileName, IProgressView* progress) = 0;
    virtual std::int32_t DownLoadYHXX(ComPtr<ITaxPayK7YHXXItems>& list, IProgressView* progress) = 0;
    // The certificates loaded here carry their state as text codes, not as PayStatus numbers.
    virtual std::int32_t DownLoadJSPZItems(ComPtr<ITaxPayJSPZItems>& list, ITaxPayK7PCQueryCondition* condition,
                                           IProgressView* progress) = 0;  // 30
    virtual std::int32_t ReExportYHDJKPZ(ITaxPayJSPZItem* certificate, ITaxPayK7YHXXItem* account,
                                         const std::string& fileName, IProgressView* progress) = 0;

protected:
    ~ITaxPayK7Manager() = default;
};

// The registry names of paycore's other three services (their interfaces: payrefund.h, payunion.h, paythird.h).
inline constexpr Guid HdTfSxfManagerIID = Guid::parse("{D5F51C3A-0AD7-4519-8203-0B7A5BF4B4A1}");
// Names a registration in the service factory, whereas the manager above is registered under its
// own interface IID. Being inline, the constant is one object across all sources that include the
// header.
inline constexpr Guid TaxPayYLManagerIID = Guid::parse("{C757F73E-7AD1-409E-9EAF-12DABE11490D}");
// The name alone can be used without further includes; calling the service needs the header that
// declares its interface.
inline constexpr Guid TaxPayThirdManagerIID = Guid::parse("{96BEF807-41DA-482A-A280-33F760D3BDF4}");

}  // namespace qwt
