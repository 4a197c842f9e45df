#pragma once
// The host's schedule manager: the donation-deduction schedule of a month, shared by the
// comprehensive-income, classified-income and non-resident modules. No plug-in registers it; the
// host does, and the plug-ins reach it through the factory by its GUID.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// One donation of a payee in a month.
struct IQWT_JZKCItem : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{9A3F6B21-7C44-4E0A-B5D2-61E8C03A7F15}");
    virtual void GetJZPZH(std::string& out) = 0;       // voucher number
    virtual void GetSZDWMC(std::string& out) = 0;      // receiving organisation's name
    virtual void GetSZDWNSRSBH(std::string& out) = 0;  // receiving organisation's taxpayer number
    virtual void GetJZRQ(std::string& out) = 0;        // donation date, "yyyy/M/d"
    virtual Currency GetJZJE() = 0;                    // amount donated
    virtual std::int32_t GetKCBL() = 0;                // deduction-ratio code (1: 30 %, 2: in full)
    virtual void GetBZ(std::string& out) = 0;          // remark
    virtual void GetSDXM(std::string& out) = 0;        // income item the donation is deducted from
    virtual Currency GetKCJE() = 0;                    // amount deducted
    virtual void SetJZPZH(const std::string& v) = 0;
    virtual void SetSZDWMC(const std::string& v) = 0;
    virtual void SetSZDWNSRSBH(const std::string& v) = 0;
    // Any date text the service reads as a day; it keeps the day as "yyyy/M/d".
    virtual void SetJZRQ(const std::string& v) = 0;
    virtual void SetJZJE(Currency v) = 0;
    virtual void SetKCBL(std::int32_t v) = 0;
    virtual void SetBZ(const std::string& v) = 0;
    virtual void SetSDXM(const std::string& v) = 0;
    virtual void SetKCJE(Currency v) = 0;

protected:
    ~IQWT_JZKCItem() = default;
};

// A payee's donations of one month, in the order they were saved.
struct IQWT_JZKCSummary : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{9A3F6B21-7C44-4E0A-B5D2-61E8C03A7F16}");
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;  // none when the register lacks the payee
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;           // "yyyyMM"
    virtual std::int32_t GetItemCount() = 0;
    virtual void GetItem(std::int32_t index, ComPtr<IQWT_JZKCItem>& out) = 0;  // none outside the list

protected:
    ~IQWT_JZKCSummary() = default;
};

// The entries of a month's schedule, in the order of the payees' ids, with their figures.
struct IQWT_JZKCSummarys : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{9A3F6B21-7C44-4E0A-B5D2-61E8C03A7F17}");
    virtual std::int32_t GetCount() = 0;  // entries
    virtual void GetSummary(std::int32_t index, ComPtr<IQWT_JZKCSummary>& out) = 0;  // none outside
    virtual std::int32_t GetRecordCount() = 0;  // donations of all entries
    // 2 every entry filled, 4 nothing to fill (no entry).
    virtual std::int32_t GetFillState() = 0;
    virtual std::int32_t GetPersonCount() = 0;
    virtual Currency GetAmountTotal() = 0;  // the deducted amounts of all donations

protected:
    ~IQWT_JZKCSummarys() = default;
};

struct IQWT_ScheduleManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{5E910801-BD8B-4DA2-B5CE-63B6417A4D4D}");
    // The reason of the last failure.
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // The current agent's donation schedule of the month (sdyf "yyyyMM") for a module (1
    // comprehensive income, 2 classified income, 3 non-resident income): list holds the entries
    // whose payee the staff register has, invalid those it lacks. filter and flags are reserved
    // (none and 1). 0 on success; else -1 with the reason in the error information.
    virtual std::int32_t LoadSchedules(ComPtr<IQWT_JZKCSummarys>& list, ComPtr<IQWT_JZKCSummarys>& invalid,
                                       IInterface* filter, std::int32_t flags, const std::string& sdyf,
                                       std::int32_t module) = 0;
    // A new donation to fill and pass to SaveDonations.
    virtual void NewDonation(ComPtr<IQWT_JZKCItem>& out) = 0;
    // Replaces the payee's donations of the month and module by the given ones (none: removes
    // them), all or nothing. 0 on success; else -1 with the reason in the error information.
    virtual std::int32_t SaveDonations(const std::string& nsrid, const std::string& sdyf, std::int32_t module,
                                       IQWT_JZKCItem* const* items, std::int32_t count) = 0;
    // Removes the stored donations of the list's entries (as LoadSchedules handed them out) whose
    // payee the staff register lacks, all in one transaction; entries whose payee is there are
    // kept. 0 on success (also for none); else -1 with the reason in the error information.
    virtual std::int32_t ClearInvalidRows(IQWT_JZKCSummarys* list) = 0;
    // True when every entry has its payee and every donation could be stored as it stands;
    // otherwise false with the first reason in the error information.
    virtual bool ValidateSchedules(IQWT_JZKCSummarys* summary) = 0;

protected:
    ~IQWT_ScheduleManager() = default;
};

}  // namespace qwt
