#pragma once
// The host's message centre: confirmation invitations that payees must agree to before the
// agent may declare for them. Reached through the factory by its GUID.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// A list of person entries. Each entry is a business object that answers "XM", "ZZLX", "ZZHM",
// "GJDQ", "QRZT" and "YQQRZT" as texts by name.
struct INoticeInfos : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{8B0E3A52-4C7D-4E0B-9D55-2F1C6A7E9B14}");
    virtual std::int32_t GetCount() = 0;
    virtual void GetItem(std::int32_t index, ComPtr<IBusinessObject>& out) = 0;  // none outside the list
    virtual std::int32_t Add(IBusinessObject* item) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void Clear() = 0;
    // Sorts by two fields, each ascending or descending.
    virtual void Sort(const std::string& field1, const std::string& field2, bool ascending1, bool ascending2) = 0;

protected:
    ~INoticeInfos() = default;
};

// A message of the message centre (risk hint, online confirmation, enterprise check, appeal).
struct INoticeItem : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{4E2B7C1A-93D5-4F0E-8A61-7B3C2D9E5F10}");
    virtual std::int32_t GetNumber() = 0;
    virtual void GetTitle(std::string& out) = 0;
    virtual void GetContent(std::string& out) = 0;
    virtual void GetTime(std::string& out) = 0;
    virtual void GetTypeCode(std::string& out) = 0;  // "FXTS", "XSXZ", "QYSDSHC", "ZYSS", ...
    // The business extension, a JSON text; written back when the opener completed it.
    virtual void GetExtension(std::string& out) = 0;
    virtual void SetExtension(const std::string& value) = 0;

protected:
    ~INoticeItem() = default;
};

struct INoticeItems : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{4E2B7C1A-93D5-4F0E-8A61-7B3C2D9E5F11}");
    virtual std::int32_t GetCount() = 0;
    virtual void GetItem(std::int32_t index, ComPtr<INoticeItem>& out) = 0;  // none outside the list
    virtual std::int32_t Add(INoticeItem* item) = 0;
    virtual void Clear() = 0;

protected:
    ~INoticeItems() = default;
};

// What a load of the message centre selects; the values' meaning is the centre's business.
struct INoticeCondition : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{4E2B7C1A-93D5-4F0E-8A61-7B3C2D9E5F12}");
    virtual void SetReadState(const std::string& value) = 0;
    virtual void SetOwnOnly(bool value) = 0;
    virtual void SetScope(const std::string& value) = 0;
    virtual void SetTypes(const std::string& typeList) = 0;  // type codes joined by ";"

protected:
    ~INoticeCondition() = default;
};

struct INoticeManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6D422DDC-B901-442D-B1CA-516E602E8043}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void NewNoticeList(ComPtr<INoticeInfos>& out) = 0;
    // Sends the invitations; the outcome is in the error information.
    virtual bool SendConfirmInvitation(const std::string& code, const std::string& sdyf, INoticeInfos* persons,
                                       TDateTime time, IProgressView* progress) = 0;
    // Fills the list with the payees of the month still to confirm; 0 on success.
    virtual std::int32_t QueryPendingConfirmations(const std::string& sdyf, const std::string& payeeIds,
                                                   IProgressView* progress, TDateTime declareTime,
                                                   INoticeInfos* list) = 0;
    // The message centre. Added last, with defaults, so that centres made elsewhere need not change.
    virtual void NewCondition(ComPtr<INoticeCondition>& out) { out = nullptr; }
    virtual void NewNoticeItems(ComPtr<INoticeItems>& out) { out = nullptr; }
    // Fills the list with the messages the condition selects; 0 on success.
    virtual std::int32_t LoadNotices(INoticeCondition* condition, INoticeItems* list) {
        (void)condition;
        (void)list;
        return -1;
    }
    // Fetches new messages from the servers; returns when done. Called off the UI thread.
    virtual void FetchNotices(std::int32_t flags) { (void)flags; }
    virtual std::int32_t GetMessageCount() { return 0; }

protected:
    ~INoticeManager() = default;
};

// The start-up repair of the message centre's notice table, asked of the centre through
// QueryInterface.
struct INoticeRepairs : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{2BAA98D6-5F6B-47CF-886F-5A926AA38142}");
    // Every notice with both validity bounds whose period, compared as text, does not contain
    // now ("yyyy-MM-dd hh:mm:ss") is marked read. Runs inside the caller's transaction when there
    // is one. 0, or -1 with the reason in the centre's error information and nothing changed.
    virtual std::int32_t MarkExpiredNoticesRead(const std::string& now) = 0;

protected:
    ~INoticeRepairs() = default;
};

}  // namespace qwt
