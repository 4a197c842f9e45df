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

protected:
    ~INoticeManager() = default;
};

}  // namespace qwt
