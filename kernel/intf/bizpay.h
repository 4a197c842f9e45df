#pragma once
// The host's business-income payment service and what crosses between it and the business-income
// payment views: payment items with their arrears and agreement accounts, payment records, the
// query condition, and the two outside services the views ask for texts and periods.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// An item's arrears as downloaded: status (kArrearsNothingHere, or a payment status of
// kernel/intf/pay.h: PayUnclear the state unknown), amount owed, late fee and deadline.
inline constexpr std::int32_t kArrearsNothingHere = -1;
struct ISCJYArrears : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A6C1F0D2-3B47-4E58-9C61-7D82E9F0A101}");
    virtual std::int32_t GetStatus() = 0;
    virtual Currency GetYBTYE() = 0;
    virtual Currency GetZNJ() = 0;
    virtual void GetJKQX(std::string& out) = 0;

protected:
    ~ISCJYArrears() = default;
};

// A payee's three-party agreement account: its registration id and two display texts.
struct ISCJYAccount : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A6C1F0D2-3B47-4E58-9C61-7D82E9F0A102}");
    virtual void GetDJUUID(std::string& out) = 0;
    virtual void GetText1(std::string& out) = 0;
    virtual void GetText2(std::string& out) = 0;

protected:
    ~ISCJYAccount() = default;
};

struct ISCJYAccounts : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A6C1F0D2-3B47-4E58-9C61-7D82E9F0A103}");
    virtual std::int32_t GetCount() = 0;
    virtual void GetItem(std::int32_t index, ComPtr<ISCJYAccount>& out) = 0;  // none outside
    virtual void FindByDJUUID(const std::string& id, ComPtr<ISCJYAccount>& out) = 0;  // none when absent

protected:
    ~ISCJYAccounts() = default;
};

// Payment channels of an item.
enum ScjyChannel : std::int32_t { ScjyAgreement = 1, ScjyUnionPay = 2, ScjyBankVoucher = 3, ScjyQRCode = 4 };

struct ISCJYTaxPayItem : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A6C1F0D2-3B47-4E58-9C61-7D82E9F0A104}");
    virtual void GetXM(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual std::int32_t GetBBLB() = 0;  // 1 prepayment return, 2 annual settlement
    virtual std::int32_t GetSBLX() = 0;
    virtual std::int32_t GetJKZT() = 0;  // 0 to pay, 1 paid, 2 failed, 5 result pending, 6 unknown
    virtual void SetJKZT(std::int32_t value) = 0;
    virtual void GetSKSSQQ(std::string& out) = 0;
    virtual void GetSKSSQZ(std::string& out) = 0;
    virtual std::int32_t GetChannel() = 0;
    virtual void SetChannel(std::int32_t value) = 0;
    virtual void GetArrears(ComPtr<ISCJYArrears>& out) = 0;  // none before the download
    virtual void GetAccounts(ComPtr<ISCJYAccounts>& out) = 0;
    virtual void GetSFXYDJUUID(std::string& out) = 0;
    virtual void SetSFXYDJUUID(const std::string& value) = 0;
    virtual void GetVoucherNumber(std::string& out) = 0;  // empty until printed
    virtual std::int32_t GetLockFlag() = 0;
    virtual void GetQRNumber(std::string& out) = 0;   // empty until a code was made
    virtual void GetQRPicture(std::string& out) = 0;  // Base64 of a PNG
    virtual void GetSXSJ(std::string& out) = 0;       // when the code expires

protected:
    ~ISCJYTaxPayItem() = default;
};

struct ISCJYTaxPayItems : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A6C1F0D2-3B47-4E58-9C61-7D82E9F0A105}");
    virtual std::int32_t GetCount() = 0;
    virtual void GetItem(std::int32_t index, ComPtr<ISCJYTaxPayItem>& out) = 0;  // none outside
    virtual void Add(ISCJYTaxPayItem* item) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void Clear() = 0;

protected:
    ~ISCJYTaxPayItems() = default;
};

// A payment made: the payer, period, report type, amounts and date.
struct ISCJYPayRecord : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A6C1F0D2-3B47-4E58-9C61-7D82E9F0A106}");
    virtual void GetXM(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetSKSSQQ(std::string& out) = 0;
    virtual void GetSKSSQZ(std::string& out) = 0;
    virtual std::int32_t GetBBLB() = 0;
    virtual Currency GetZSJE() = 0;
    virtual Currency GetZFJE() = 0;
    virtual Currency GetZNJ() = 0;
    virtual void GetJKRQ(std::string& out) = 0;

protected:
    ~ISCJYPayRecord() = default;
};

struct ISCJYPayRecords : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A6C1F0D2-3B47-4E58-9C61-7D82E9F0A107}");
    virtual std::int32_t GetCount() = 0;
    virtual void GetItem(std::int32_t index, ComPtr<ISCJYPayRecord>& out) = 0;
    virtual void Add(ISCJYPayRecord* record) = 0;
    virtual void Clear() = 0;

protected:
    ~ISCJYPayRecords() = default;
};

// The condition of item and record queries.
struct ISCJYQueryCondition : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A6C1F0D2-3B47-4E58-9C61-7D82E9F0A108}");
    virtual void AddChannel(std::int32_t channel) = 0;
    virtual std::int32_t GetChannelCount() = 0;
    virtual std::int32_t GetChannel(std::int32_t index) = 0;
    virtual void SetBBLB(std::int32_t value) = 0;  // 0 any
    virtual std::int32_t GetBBLB() = 0;
    virtual void AddState(std::int32_t state) = 0;
    virtual std::int32_t GetStateCount() = 0;
    virtual std::int32_t GetState(std::int32_t index) = 0;
    virtual void SetXM(const std::string& value) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void SetZZHM(const std::string& value) = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void SetPeriod(const std::string& from, const std::string& to) = 0;
    virtual void GetPeriod(std::string& from, std::string& to) = 0;
    virtual void SetOption(std::int32_t value) = 0;
    virtual void SetNSRID(const std::string& value) = 0;
    virtual void GetNSRID(std::string& out) = 0;

protected:
    ~ISCJYQueryCondition() = default;
};

// The host's business-income payment service; 0 success, -1 failure with the message in the error
// information, unless said otherwise.
struct ISCJYTaxPayManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{CBEED2B9-B0FB-4C57-9B38-74DB4493E08E}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void CreateQueryCondition(ComPtr<ISCJYQueryCondition>& out) = 0;
    virtual std::int32_t LoadDeclareItems(ComPtr<ISCJYTaxPayItems>& items, ISCJYQueryCondition* condition,
                                          IProgressView* progress) = 0;
    virtual std::int32_t DownLoadDeclareItems(ISCJYTaxPayItems* items, IProgressView* progress) = 0;
    virtual std::int32_t DownLoadSFXY(ISCJYTaxPayItems* items, IProgressView* progress) = 0;
    virtual std::int32_t PayTaxSFXY(ISCJYTaxPayItems* items, IProgressView* progress) = 0;
    virtual std::int32_t FeedBackSFXY(ISCJYTaxPayItems* items, IProgressView* progress) = 0;
    virtual std::int32_t PayTaxYL(ISCJYTaxPayItem* item, std::string& content, IProgressView* progress) = 0;
    virtual std::int32_t PrintJSPZ(ISCJYTaxPayItems* items, IProgressView* progress) = 0;
    virtual std::int32_t CancelJSPZ(ISCJYTaxPayItems* items, IProgressView* progress) = 0;
    virtual std::int32_t QueryItemPayResult(ISCJYTaxPayItem* item, IProgressView* progress) = 0;
    virtual std::int32_t QueryPayResult(ISCJYTaxPayItems* items, IProgressView* progress) = 0;
    virtual std::int32_t SaveYLResult(ISCJYTaxPayItem* item, IProgressView* progress) = 0;
    virtual void GetItemText(std::int32_t state, std::string& out) = 0;
    virtual void CreateItems(ComPtr<ISCJYTaxPayItems>& out) = 0;
    virtual std::int32_t CanPayTax(ISCJYTaxPayItem* item) = 0;  // -1: not by its channel
    virtual std::int32_t LoadPaymentRecords(ComPtr<ISCJYPayRecords>& records, ISCJYQueryCondition* condition,
                                            IProgressView* progress) = 0;
    virtual std::int32_t ExportPaymentRecords(IExportInfo* info, IProgressView* progress) = 0;
    virtual std::int32_t RequestWSZM(ISCJYPayRecords* records, IProgressView* progress) = 0;
    virtual std::int32_t SaveWSZM(IExportInfo* info, IProgressView* progress) = 0;
    virtual void CreateRecordItems(ComPtr<ISCJYPayRecords>& out) = 0;
    virtual std::int32_t CreateQRCode(ISCJYTaxPayItems* items, IProgressView* progress) = 0;

protected:
    ~ISCJYTaxPayManager() = default;
};

// The business-income declaration-feedback service's texts of a report type and a declaration type.
struct IScjyDeclareTexts : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A6C1F0D2-3B47-4E58-9C61-7D82E9F0A109}");
    virtual void GetBBLBText(std::int32_t code, std::string& out) = 0;
    virtual void GetSBLXText(std::int32_t code, std::string& out) = 0;

protected:
    ~IScjyDeclareTexts() = default;
};
// Its registry name, shared with the company list's declaration-state service.
inline constexpr Guid ScjyDeclareFeedbackName = Guid::parse("{886C5BEB-008C-43D5-B5D3-0E7A17B5A6F6}");

}  // namespace qwt
