#pragma once
// The business-income declaration-state service of another library: for each company with
// business income, the state of its prepayment return of the current month. Only what the
// company list needs of it is declared here; the service is had through the service factory
// and may be missing, in which case no company has such a state.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IKjywrInfos;
struct IProgressView;

// One company's state: a code (4 counts as declared) and the text the company list shows.
struct ICompanyDeclareInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3B1E7C52-9A04-4D6E-8F21-6C0D5A9E7B31}");
    virtual std::int32_t GetKJYWRID() = 0;
    virtual std::int32_t GetZTDM() = 0;
    virtual void GetZTMC(std::string& out) = 0;

protected:
    ~ICompanyDeclareInfo() = default;
};

struct ICompanyDeclareInfos : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3B1E7C52-9A04-4D6E-8F21-6C0D5A9E7B32}");
    virtual int GetCount() = 0;
    virtual void GetItem(int index, ComPtr<ICompanyDeclareInfo>& out) = 0;                // none outside
    virtual void FindByKJYWRID(std::int32_t id, ComPtr<ICompanyDeclareInfo>& out) = 0;  // none when absent

protected:
    ~ICompanyDeclareInfos() = default;
};

struct IBizDeclareStateService : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{886C5BEB-008C-43D5-B5D3-0E7A17B5A6F6}");
    // Reads the states of the target companies into a new list; 0 on success.
    virtual std::int32_t Load(IKjywrInfos* targets, IProgressView* progress, ComPtr<ICompanyDeclareInfos>& out) = 0;

protected:
    ~IBizDeclareStateService() = default;
};

}  // namespace qwt
