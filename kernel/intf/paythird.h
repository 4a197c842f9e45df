/*
 * Carries arrears from the servers to a platform's payment page and then asks for the outcome.
 * DownloadQsxxThird hands out a list of entries, each with its own nested list of late-fee lines.
 * The caller gathers the chosen entries in a list, which CreateQsxxItems can supply, and passes it
 * to GetPayTaxThirdUrl, which answers with the page's parameters. GetTaxPaymentResult comes last,
 * once the payment has been made on the page. The lists and items are only data holders; the work
 * and its error details belong to the manager.
 */
#pragma once
// Payment through an online payment platform: the agent's arrears with their accompanying late
// fees, the parameters of the platform's payment page for a chosen set of them, and the payment
// result asked of the declarations' families afterwards.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// An accompanying late-fee line of an arrears entry.
struct ITaxPayThirdQsxxSTZNJItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{2A9D59F7-6DDA-4ABD-B04C-0B1246048A78}");
    virtual Currency GetDJZNJSE() = 0;
    // This text and GetZSSBXH are separate values of the same string type, so swapping them
    // compiles without a warning.
    virtual void GetZNJSBXH(std::string& out) = 0;
    virtual void GetZSSBXH(std::string& out) = 0;
    virtual void SetDJZNJSE(Currency value) = 0;
    virtual void SetZNJSBXH(const std::string& value) = 0;
    virtual void SetZSSBXH(const std::string& value) = 0;

protected:
    ~ITaxPayThirdQsxxSTZNJItem() = default;
};

// IItems is a virtual base, so a plain IItems pointer cannot be turned into this type with
// static_cast; ask for the interface by its IID instead.
struct ITaxPayThirdQsxxSTZNJItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{6282C158-6B61-4126-96F5-2427C70D8796}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    // Declaring this typed overload would hide the IItems one of the same name, which is why the
    // using lines above bring it back. The type of the out pointer selects the overload. An index
    // such as -1 gives an empty pointer, so test it before use.
    virtual void GetItem(int index, ComPtr<ITaxPayThirdQsxxSTZNJItem>& out) = 0;  // none outside the list
    virtual void SetItem(int index, ITaxPayThirdQsxxSTZNJItem* item) = 0;

protected:
    ~ITaxPayThirdQsxxSTZNJItems() = default;
};

// One arrears entry of the servers.
struct ITaxPayThirdQsxxItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{78EBE39C-2393-463E-8FFB-B179FD9D3750}");
    virtual void GetDJZCLXDM(std::string& out) = 0;
    virtual void GetDJZCLXMC(std::string& out) = 0;
    virtual void GetJKQX(std::string& out) = 0;
    virtual void GetSKGKDM(std::string& out) = 0;
    virtual void GetSKGKMC(std::string& out) = 0;
    virtual void GetSKSSQQ(std::string& out) = 0;
    virtual void GetSKSSQZ(std::string& out) = 0;
    virtual void GetSKSSSWJGDM(std::string& out) = 0;
    virtual void GetSKSSSWJGMC(std::string& out) = 0;
    // Hands out the nested list as an object of its own, not as a copy of its amounts.
    virtual void GetSTZNJItems(ComPtr<ITaxPayThirdQsxxSTZNJItems>& out) = 0;
    virtual Currency GetXNZNJ() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual Currency GetYBTYE() = 0;
    virtual void GetYZPZZLMC(std::string& out) = 0;
    virtual Currency GetZNJHJ() = 0;
    virtual void GetSBXH(std::string& out) = 0;
    virtual void SetDJZCLXDM(const std::string& value) = 0;
    virtual void SetDJZCLXMC(const std::string& value) = 0;
    virtual void SetJKQX(const std::string& value) = 0;
    virtual void SetSKGKDM(const std::string& value) = 0;
    virtual void SetSKGKMC(const std::string& value) = 0;
    virtual void SetSKSSQQ(const std::string& value) = 0;
    virtual void SetSKSSQZ(const std::string& value) = 0;
    virtual void SetSKSSSWJGDM(const std::string& value) = 0;
    virtual void SetSKSSSWJGMC(const std::string& value) = 0;
    // The amounts have setters of their own, so the interface does not promise that replacing this
    // list updates any of them. Code that changes the lines has to set the matching amounts
    // itself.
    virtual void SetSTZNJItems(ITaxPayThirdQsxxSTZNJItems* value) = 0;
    virtual void SetXNZNJ(Currency value) = 0;
    virtual void SetYBTSE(Currency value) = 0;
    virtual void SetYBTYE(Currency value) = 0;
    virtual void SetYZPZZLMC(const std::string& value) = 0;
    virtual void SetZNJHJ(Currency value) = 0;
    virtual void SetSBXH(const std::string& value) = 0;
    // This pair stands after the setters and not beside GetYZPZZLMC. Moving it up would shift the
    // virtual table positions of the methods after it and break modules built separately against
    // the old order.
    virtual void GetYZPZZLDM(std::string& out) = 0;
    virtual void SetYZPZZLDM(const std::string& value) = 0;

protected:
    ~ITaxPayThirdQsxxItem() = default;
};

struct ITaxPayThirdQsxxItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{80C78490-048E-4A80-923A-907352053516}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<ITaxPayThirdQsxxItem>& out) = 0;  // none outside the list
    virtual void SetItem(int index, ITaxPayThirdQsxxItem* item) = 0;

protected:
    ~ITaxPayThirdQsxxItems() = default;
};

// What the payment view posts to the platform's page.
struct ITaxPayThirdUrlItem : virtual IBusinessObject {
    // The four texts describe one page request, so read them all from the same item and do not mix
    // those of two calls.
    static constexpr Guid IID = Guid::parse("{CB457AE7-1495-43C1-800B-6A19249CF5B3}");
    virtual void GetAPPID(std::string& out) = 0;
    virtual void GetDATAID(std::string& out) = 0;
    virtual void GetSIGN(std::string& out) = 0;
    virtual void GetURL(std::string& out) = 0;
    virtual void SetAPPID(const std::string& value) = 0;
    virtual void SetDATAID(const std::string& value) = 0;
    virtual void SetSIGN(const std::string& value) = 0;
    virtual void SetURL(const std::string& value) = 0;

protected:
    ~ITaxPayThirdUrlItem() = default;
};

struct ITaxPayThirdManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{96BEF807-41DA-482A-A280-33F760D3BDF4}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void CreateQsxxItems(ComPtr<ITaxPayThirdQsxxItems>& out) = 0;
    // The list is a reference to the caller's pointer, so the call can put a new list there. Check
    // the returned code before using it.
    virtual std::int32_t DownloadQsxxThird(ComPtr<ITaxPayThirdQsxxItems>& list, IProgressView* progress) = 0;
    // The chosen list goes in as a raw pointer, so the caller must keep its own reference until
    // the call returns. The page comes back through a ComPtr and should be read only after the
    // code reports success.
    virtual std::int32_t GetPayTaxThirdUrl(ITaxPayThirdQsxxItems* chosen, ComPtr<ITaxPayThirdUrlItem>& page,
                                           IProgressView* progress) = 0;
    // Gives one code for the whole list: with three entries there is still a single integer, which
    // cannot tell by itself which entry it concerns. It takes no progress view, unlike the two
    // calls above.
    virtual std::int32_t GetTaxPaymentResult(ITaxPayThirdQsxxItems* items) = 0;

protected:
    ~ITaxPayThirdManager() = default;
};

}  // namespace qwt
